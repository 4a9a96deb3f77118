#pragma once
// What a serial port is, beyond its name: the USB adapter behind it (its
// vendor, product and serial number), or for a plain TTY the device number
// its name leads to. Reconnecting reopens a port only when the device that
// comes back under the name is the one that was lost.

#include <QString>

struct PortIdentity {
    QString name;             // as the user gave it
    QString devicePath;       // where the name leads now
    quint64 deviceNumber = 0; // the device file's st_rdev; 0 where there is none
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serialNumber; // the USB adapter's, empty when it has none

    bool exists() const { return !devicePath.isEmpty(); }
    bool isUsb() const { return vendorId != 0 || productId != 0; }
    // A name under /dev/serial/by-id/ says the adapter and its serial
    // number in itself.
    bool namedById() const;

    // The device behind `name` now, as the system describes it.
    static PortIdentity of(const QString &name);
    // Where a port's name leads, by Qt's own rule: a name that is not a
    // path names a device under /dev.
    static QString devicePathOf(const QString &name);

    // Whether `now` is the device `before` was: the same USB adapter (by
    // vendor, product and serial number), a by-id name that leads to a
    // device again, or a plain TTY under the same name and device number.
    static bool sameDevice(const PortIdentity &before, const PortIdentity &now);

    // How the terminal names the device in a line: "ttyUSB0 (USB 0403:6001, serial A9X)".
    QString description() const;
};
