#include "process/suspendinhibitor.h"

#ifdef TESSALINK_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#endif

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

SuspendInhibitor::SuspendInhibitor(QObject *parent) : QObject(parent) {}

SuspendInhibitor::~SuspendInhibitor() { closeDescriptor(); }

void SuspendInhibitor::acquire(const QString &why)
{
    wanted = true;
    if (isHeld() || asking)
        return;
#ifndef TESSALINK_DBUS
    Q_UNUSED(why);
    emit unavailable(QStringLiteral("built without D-Bus"));
#else
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        emit unavailable(QStringLiteral("no system bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << what() << who() << why << mode();
    asking = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        asking = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *answer;
        if (reply.isError()) {
            emit unavailable(reply.error().message());
            return;
        }
        // The reply's copy closes with the reply; this one is held.
#ifdef Q_OS_UNIX
        descriptor = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
#endif
        if (!wanted) {
            closeDescriptor();
            return;
        }
        if (isHeld())
            emit held();
    });
#endif
}

void SuspendInhibitor::release()
{
    wanted = false;
    closeDescriptor();
}

void SuspendInhibitor::closeDescriptor()
{
#ifdef Q_OS_UNIX
    if (descriptor >= 0)
        ::close(descriptor);
#endif
    descriptor = -1;
}
