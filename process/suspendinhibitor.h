#pragma once
// Asks the system not to suspend (or act on idleness) while something that
// must not be cut short runs, through logind's inhibitor lock on the system
// bus: the lock is the file descriptor logind hands back, held until it is
// closed. Where there is no system bus or no logind, nothing changes. The
// request never blocks the caller: the answer comes later, and an answer
// that comes after release() is dropped at once.

#include <QObject>
#include <QString>

class SuspendInhibitor : public QObject
{
    Q_OBJECT
public:
    explicit SuspendInhibitor(QObject *parent = nullptr);
    // Releases a lock still held.
    ~SuspendInhibitor() override;

    // Asks for the lock, saying `why`; nothing when it is held or asked for.
    void acquire(const QString &why);
    // Gives the lock back, or drops the request still under way.
    void release();

    bool isHeld() const { return descriptor >= 0; }

    // What logind is told: what is inhibited, by whom, and how.
    static QString what() { return QStringLiteral("sleep:idle"); }
    static QString who() { return QStringLiteral("Tessalink"); }
    static QString mode() { return QStringLiteral("block"); }

signals:
    // The lock was granted, or logind could not be asked (no bus, no logind,
    // a refusal); for tests and the log.
    void held();
    void unavailable(const QString &reason);

private:
    void closeDescriptor();

    int descriptor = -1;
    bool wanted = false;
    bool asking = false;
};
