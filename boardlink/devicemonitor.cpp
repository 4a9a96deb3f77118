#include "boardlink/devicemonitor.h"

#include <algorithm>

namespace {

std::vector<std::string> namesOf(const std::vector<UsbListedInterface> &listed)
{
    std::vector<std::string> names;
    for (const UsbListedInterface &entry : listed)
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// What is in `a` and not in `b`, both sorted.
std::vector<std::string> without(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    std::vector<std::string> rest;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(rest));
    return rest;
}

} // namespace

std::shared_ptr<DeviceMonitor> DeviceMonitor::of(UsbBackend *backend)
{
    if (!backend)
        return nullptr;
    // Never destroyed: a link thread may still ask as the program ends.
    static std::mutex *const registryMutex = new std::mutex;
    static auto *const registryMap = new std::map<UsbBackend *, std::weak_ptr<DeviceMonitor>>;
    std::map<UsbBackend *, std::weak_ptr<DeviceMonitor>> &registry = *registryMap;
    std::lock_guard<std::mutex> lock(*registryMutex);
    for (auto it = registry.begin(); it != registry.end();)
        it = it->second.expired() ? registry.erase(it) : std::next(it);
    std::weak_ptr<DeviceMonitor> &entry = registry[backend];
    std::shared_ptr<DeviceMonitor> monitor = entry.lock();
    if (!monitor) {
        monitor.reset(new DeviceMonitor(backend));
        entry = monitor;
    }
    return monitor;
}

DeviceMonitor::DeviceMonitor(UsbBackend *backend)
    : bus(backend), reportsChanges(backend->reportsBusChanges())
{
}

// With the lock held. A backend without events could have changed at any
// time, so each of its listings is a generation of its own.
void DeviceMonitor::takeEvents()
{
    if (reportsChanges && bus->busChanged())
        ++generation;
}

bool DeviceMonitor::changedSince(uint64_t seen)
{
    if (!reportsChanges || seen == kNeverListed)
        return true;
    std::lock_guard<std::mutex> lock(mutex);
    takeEvents();
    return generation != seen;
}

// The listeners are told under the lock, so that what they hear comes in
// the order the listings were made.
DeviceMonitor::Listing DeviceMonitor::listing()
{
    std::lock_guard<std::mutex> lock(mutex);
    takeEvents();
    if (reportsChanges && last.generation != kNeverListed && last.generation == generation)
        return last;
    if (!reportsChanges || generation == kNeverListed)
        ++generation;
    const std::vector<std::string> before = namesOf(last.interfaces);
    last.interfaces = bus->listInterfaces();
    last.generation = generation;
    const std::vector<std::string> now = namesOf(last.interfaces);
    const std::vector<std::string> arrived = without(now, before);
    const std::vector<std::string> left = without(before, now);
    if (!arrived.empty() || !left.empty()) {
        std::lock_guard<std::mutex> listenersLock(listenersMutex);
        for (const auto &entry : listeners)
            entry.second(arrived, left);
    }
    return last;
}

int DeviceMonitor::listen(Listener listener)
{
    std::lock_guard<std::mutex> lock(listenersMutex);
    const int id = nextListener++;
    listeners[id] = std::move(listener);
    return id;
}

void DeviceMonitor::stopListening(int id)
{
    std::lock_guard<std::mutex> lock(listenersMutex);
    listeners.erase(id);
}
