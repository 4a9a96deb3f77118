#include "sim/usbbustiming.h"

UsbBusTiming::UsbBusTiming(UsbSpeed speed)
{
    using namespace std::chrono;
    switch (speed) {
    case UsbSpeed::Low:
        maxPacket = 8;
        packetsPerFrame = 1;
        frame = milliseconds(1);
        break;
    case UsbSpeed::Full:
        maxPacket = 64;
        packetsPerFrame = 19;
        frame = milliseconds(1);
        break;
    default:
        maxPacket = 512;
        packetsPerFrame = 13;
        frame = microseconds(125);
        break;
    }
}

std::chrono::nanoseconds UsbBusTiming::transferTime(size_t bytes) const
{
    const size_t packets = bytes == 0 ? 1 : (bytes + maxPacket - 1) / maxPacket;
    return frame + frame * static_cast<long long>(packets) / packetsPerFrame;
}

double UsbBusTiming::exchangeRate(size_t packetBytes) const
{
    const std::chrono::duration<double> each = transferTime(packetBytes) + transferTime(1);
    return double(packetBytes) / each.count();
}
