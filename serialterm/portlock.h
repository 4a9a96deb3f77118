#pragma once
// Keeps two programs off one serial port the ways Unix terminals agree on:
// an exclusive flock() on the device, as picocom and tio take, and the
// UUCP lock files (LCK..ttyUSB0 in /var/lock) that minicom writes. A lock
// file whose process is gone is stale and is removed, as those programs do.
// Where another program holds the port, it tells which, as far as this
// process may look (/proc).

#include <QString>

struct PortHolder {
    qint64 pid = 0;
    QString program; // its command name, as the system has it
    bool known() const { return pid > 0; }
};

class PortLock
{
public:
    PortLock() = default;
    ~PortLock();
    PortLock(const PortLock &) = delete;
    PortLock &operator=(const PortLock &) = delete;

    // Locks the device for this process until release(); false, with
    // holder() set where it can be told, when another program has it. A
    // device that cannot be opened at all is no one's: true, and opening
    // the port itself says why.
    bool acquire(const QString &devicePath);
    void release();
    bool isHeld() const { return fd >= 0; }
    PortHolder holder() const { return who; }

    // Who has the device open or locked, other than this process.
    static PortHolder holderOf(const QString &devicePath);
    // The live process named in a UUCP lock file for the device.
    static PortHolder uucpHolder(const QString &devicePath);
    // The lock files a program may hold for the device.
    static QStringList lockFilePaths(const QString &devicePath);

private:
    int fd = -1;
    PortHolder who;
};
