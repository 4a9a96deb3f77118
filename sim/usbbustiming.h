#pragma once
// How long a bulk transfer takes on a USB link of a given speed, for a
// simulated board that is to be as slow as a real one: the transfer's
// packets at the most the speed fits in a (micro-)frame, plus one
// (micro-)frame for the host to schedule it.
//
//   high: 512-byte packets, 13 per 125 us micro-frame (about 53 MB/s on the
//         wire; 64 KiB transfers reach about 44 MB/s, 512-byte ones 1.9 MB/s
//         once each waits for its answer)
//   full: 64-byte packets, 19 per 1 ms frame (at most about 1.2 MB/s)
//   low:  8-byte packets, one per 1 ms frame (a low-speed link has no bulk
//         transfers at all; this is what its one small packet per frame allows)

#include "boardlink/usbbackend.h"

#include <chrono>
#include <cstddef>

class UsbBusTiming
{
public:
    explicit UsbBusTiming(UsbSpeed speed);

    // A transfer of `bytes` (an empty one still takes a packet).
    std::chrono::nanoseconds transferTime(size_t bytes) const;
    // Bytes a second sent as the board link sends files: `packetBytes` out,
    // then a one-byte answer in, over and over.
    double exchangeRate(size_t packetBytes) const;

    size_t packetSize() const { return maxPacket; }

private:
    size_t maxPacket;
    int packetsPerFrame;
    std::chrono::nanoseconds frame;
};
