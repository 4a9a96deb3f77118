#pragma once
// The one watch over a backend's bus that every link on it shares. It alone
// takes the backend's arrival and departure events, so no link takes one
// from another; it lists the bus when it may have changed and hands the
// same listing to every link that asks; and it tells whoever listens which
// interfaces arrived and which left. Plain C++ over the backend interface.
//
// Each caller keeps the generation of the listing it last had and asks
// whether the bus has moved on since: the events are counted, not consumed.

#include "boardlink/usbbackend.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DeviceMonitor
{
public:
    // Generations count from 1; a caller that has listed nothing yet holds this.
    static constexpr uint64_t kNeverListed = 0;

    // The monitor of `backend`, made on first use and shared by all who ask
    // while any of them holds it; null for null. Safe from any thread.
    static std::shared_ptr<DeviceMonitor> of(UsbBackend *backend);

    DeviceMonitor(const DeviceMonitor &) = delete;
    DeviceMonitor &operator=(const DeviceMonitor &) = delete;

    UsbBackend *backend() const { return bus; }
    bool reportsBusChanges() const { return reportsChanges; }

    struct Listing {
        std::vector<UsbListedInterface> interfaces;
        uint64_t generation = kNeverListed;
    };

    // The interfaces present now. A backend that tells of arrivals and
    // departures is listed again only once one has come, and until then
    // every caller gets the last listing; any other is listed at every call,
    // as any call may have missed a change. Safe from any thread.
    Listing listing();
    // Whether a listing now could differ from the one of `generation`:
    // always for a backend without events, else only when an arrival or a
    // departure came since. Never waits; safe from any thread.
    bool changedSince(uint64_t generation);

    // Told, from the thread whose listing saw it, of the interfaces that
    // appeared and those that went since the listing before (the first
    // listing announces everything present). Must not call the monitor.
    using Listener = std::function<void(const std::vector<std::string> &arrived,
                                        const std::vector<std::string> &left)>;
    // A number to stop listening with.
    int listen(Listener listener);
    void stopListening(int id);

private:
    explicit DeviceMonitor(UsbBackend *backend);
    void takeEvents();

    UsbBackend *const bus;
    const bool reportsChanges;
    std::mutex mutex;                 // held while listing, so one listing serves all
    uint64_t generation = kNeverListed;
    Listing last;
    std::mutex listenersMutex;        // taken after `mutex`, never before
    std::map<int, Listener> listeners;
    int nextListener = 1;
};
