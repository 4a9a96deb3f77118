#pragma once
// What a simulated board served by tessalink-simboard and the processes
// using it say to each other over a local stream socket: frames of a 32-bit
// length (little-endian, counting what follows), a one-byte code and a body
// written with QDataStream. A connection starts as the control connection
// (Hello, List); an Open that succeeds makes it the connection of that one
// interface, whose transfers it carries until it is closed, which releases
// the interface. Unix only: elsewhere no frame goes anywhere.

#include "boardlink/usbbackend.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QString>

class SimboardWire
{
public:
    // The first word of a Hello's answer; a server speaking another version
    // is refused, so a program and a server of different builds never
    // misread each other's frames.
    static constexpr quint32 version = 1;
    // No frame is longer: a transfer moves at most 1 MiB at a time, and a
    // length past this is junk, not something to allocate for.
    static constexpr quint32 largestFrame = (1u << 20) + 4096;
    static constexpr quint32 largestTransfer = 1u << 20;

    enum Code : quint8 {
        // Requests.
        Hello = 1, // -> version, store directory, uarts
        List = 2,  // -> the interfaces present with their descriptors
        Open = 3,  // name -> result; then the connection is the interface's
        DeviceDescriptor = 4,
        InterfaceDescriptor = 5,
        SerialNumber = 6,
        Read = 7,  // length, time-out -> result, bytes
        Write = 8, // bytes, time-out -> result, bytes moved
        // Answers.
        Answer = 100,
        Refused = 101, // a request the connection does not take now
    };

    // A debug UART as the server serves it: the board's port and the stable
    // name of its pseudo-terminal.
    struct Uart {
        QString port;
        QString path;
    };

    // Stable numbers on the wire for the results, whatever the enum's order.
    static quint8 resultCode(UsbResult result);
    static UsbResult resultOf(quint8 code);

    static void put(QDataStream &out, const UsbDeviceDescriptor &device);
    static void put(QDataStream &out, const UsbInterfaceDescriptor &interface);
    static bool take(QDataStream &in, UsbDeviceDescriptor &device);
    static bool take(QDataStream &in, UsbInterfaceDescriptor &interface);

    // One whole frame for `code` and `body`.
    static QByteArray frame(quint8 code, const QByteArray &body);

    // Blocking I/O on a connected socket. sendFrame() never raises SIGPIPE;
    // receiveFrame() waits at most `timeoutMs` (-1: as long as it takes) for
    // the whole frame. False when the connection broke, timed out or sent
    // junk: the connection is of no further use.
    static bool sendFrame(int fd, quint8 code, const QByteArray &body);
    static bool receiveFrame(int fd, int timeoutMs, quint8 &code, QByteArray &body);

    // Connects to the server at `path`; -1 with the reason in `why`.
    static int connectTo(const QString &path, QString *why = nullptr);
};
