#include "boardlink/portwatch.h"

#include "boardlink/linkresources.h"
#include "boardlink/usbtransport.h"

#include <QThread>
#include <QTimer>

#include <memory>

namespace {
QStringList boardPorts(UsbTransport &transport)
{
    QStringList ports;
    for (const UsbListedInterface &listed : transport.listInterfaces()) {
        const QString port = QString::fromStdString(usbPortName(listed.name));
        if (usbInterfaceQualifies(listed, isBootloaderInterface) && !ports.contains(port))
            ports.append(port);
    }
    return ports;
}
} // namespace

PortWatch::PortWatch(QObject *parent) : QObject(parent)
{
    failure = linkResourcesMissing();
    if (!failure.isEmpty())
        return;
    thread = new QThread;
    thread->setObjectName(QStringLiteral("port watch"));
    timer = new QTimer;
    timer->setInterval(intervalMs);
    timer->moveToThread(thread);
    // Touched on the watch's thread only.
    auto transport = std::make_shared<UsbTransport>();
    auto seen = std::make_shared<QStringList>();
    auto listed = std::make_shared<bool>(false);
    const auto look = [this, transport, seen, listed] {
        if (*listed && !transport->busMayHaveChanged())
            return;
        *listed = true;
        const QStringList ports = boardPorts(*transport);
        if (ports == *seen)
            return;
        *seen = ports;
        // This object outlives the thread (see the destructor), so the call
        // finds it.
        QMetaObject::invokeMethod(
            this, [this, ports] { take(ports); }, Qt::QueuedConnection);
    };
    connect(timer, &QTimer::timeout, timer, look);
    connect(thread, &QThread::started, timer, [this, look] {
        timer->start();
        look();
    });
    thread->start();
    if (!thread->isRunning()) {
        failure = tr("The bus could not be watched for further boards: no thread could be made");
        delete timer;
        timer = nullptr;
        delete thread;
        thread = nullptr;
    }
}

PortWatch::~PortWatch()
{
    if (!thread)
        return;
    // The timer goes on its own thread, which then ends.
    QMetaObject::invokeMethod(
        timer,
        [shown = timer] {
            delete shown;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // A listing takes no board's time; only a stuck backend holds it up,
    // and the thread is then left to it rather than the caller.
    if (!thread->wait(5000)) {
        qWarning("The watch of the bus did not stop");
        return;
    }
    delete thread;
}

void PortWatch::take(const QStringList &ports)
{
    last = ports;
    emit portsChanged(ports);
}
