#include "sim/simboardserver.h"

#include <QFileInfo>
#include <QIODevice>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

QByteArray answer(const std::function<void(QDataStream &)> &write)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    write(out);
    return body;
}

} // namespace

SimboardServer::SimboardServer(UsbBackend &served, const QString &storeDirectory,
                               const QList<SimboardWire::Uart> &uarts)
    : backend(served), store(storeDirectory), uartList(uarts)
{}

SimboardServer::~SimboardServer() { stop(); }

#ifdef Q_OS_UNIX

bool SimboardServer::listen(const QString &socketPath, QString *why)
{
    const QByteArray name = socketPath.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path) {
        *why = QStringLiteral("the socket's path is empty or longer than %1 bytes")
                   .arg(sizeof address.sun_path - 1);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    struct stat existing;
    if (::lstat(name.constData(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            *why = QStringLiteral("%1 exists and is not a socket").arg(socketPath);
            return false;
        }
        const int probe = SimboardWire::connectTo(socketPath);
        if (probe >= 0) {
            ::close(probe);
            *why = QStringLiteral("another server answers at %1").arg(socketPath);
            return false;
        }
        ::unlink(name.constData());
    }
    listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 16) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        if (listener >= 0)
            ::close(listener);
        listener = -1;
        return false;
    }
    path = socketPath;
    acceptor = std::thread(&SimboardServer::acceptLoop, this);
    return true;
}

void SimboardServer::stop()
{
    if (stopping.exchange(true))
        return;
    if (listener >= 0)
        ::shutdown(listener, SHUT_RDWR);
    if (acceptor.joinable())
        acceptor.join();
    if (listener >= 0) {
        ::close(listener);
        ::unlink(path.toLocal8Bit().constData());
    }
    std::lock_guard<std::mutex> lock(connectionsMutex);
    for (Connection &connection : connections)
        ::shutdown(connection.fd, SHUT_RDWR);
    for (Connection &connection : connections) {
        connection.thread.join();
        ::close(connection.fd);
    }
    connections.clear();
}

void SimboardServer::acceptLoop()
{
    while (!stopping) {
        pollfd ready{listener, POLLIN, 0};
        const int waited = ::poll(&ready, 1, 500);
        joinFinished();
        if (waited <= 0)
            continue;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(connectionsMutex);
        if (stopping) {
            ::close(fd);
            break;
        }
        connections.emplace_back();
        Connection &connection = connections.back();
        connection.fd = fd;
        connection.thread = std::thread(&SimboardServer::serve, this, std::ref(connection));
    }
}

void SimboardServer::joinFinished()
{
    std::lock_guard<std::mutex> lock(connectionsMutex);
    for (auto it = connections.begin(); it != connections.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        it->thread.join();
        ::close(it->fd);
        it = connections.erase(it);
    }
}

#else

bool SimboardServer::listen(const QString &, QString *why)
{
    *why = QStringLiteral("a simulated board is served on a Unix socket, not here");
    return false;
}

void SimboardServer::stop() {}
void SimboardServer::acceptLoop() {}
void SimboardServer::joinFinished() {}

#endif

// Until the peer leaves: control requests, then, once an Open went
// through, the requests of that interface.
void SimboardServer::serve(Connection &connection)
{
    std::unique_ptr<UsbInterface> opened;
    quint8 code = 0;
    QByteArray body;
    while (!stopping && SimboardWire::receiveFrame(connection.fd, -1, code, body)) {
        QDataStream in(body);
        in.setVersion(QDataStream::Qt_6_0);
        const bool ok = opened ? answerInterface(connection.fd, *opened, code, in)
                               : answerControl(connection, code, in, opened);
        if (!ok)
            break;
    }
    opened.reset();
    connection.done = true;
}

bool SimboardServer::answerControl(Connection &connection, quint8 code, QDataStream &in,
                                   std::unique_ptr<UsbInterface> &opened)
{
    switch (code) {
    case SimboardWire::Hello:
        return SimboardWire::sendFrame(connection.fd, SimboardWire::Answer, answer([this](QDataStream &out) {
                                           out << SimboardWire::version << store << quint32(uartList.size());
                                           for (const SimboardWire::Uart &uart : uartList)
                                               out << uart.port << uart.path;
                                       }));
    case SimboardWire::List: {
        std::vector<UsbListedInterface> listed;
        {
            std::lock_guard<std::mutex> lock(backendMutex);
            listed = backend.listInterfaces();
        }
        return SimboardWire::sendFrame(connection.fd, SimboardWire::Answer,
                                       answer([&listed](QDataStream &out) {
                                           out << quint32(listed.size());
                                           for (const UsbListedInterface &entry : listed) {
                                               out << QByteArray::fromStdString(entry.name);
                                               SimboardWire::put(out, entry.device);
                                               SimboardWire::put(out, entry.interface);
                                           }
                                       }));
    }
    case SimboardWire::Open: {
        QByteArray name;
        in >> name;
        if (in.status() != QDataStream::Ok)
            return false;
        UsbResult why = UsbResult::Error;
        {
            std::lock_guard<std::mutex> lock(backendMutex);
            opened = backend.open(name.toStdString(), &why);
        }
        if (opened)
            why = UsbResult::Ok;
        return SimboardWire::sendFrame(connection.fd, SimboardWire::Answer, answer([why](QDataStream &out) {
                                           out << SimboardWire::resultCode(why);
                                       }));
    }
    default: return SimboardWire::sendFrame(connection.fd, SimboardWire::Refused, QByteArray());
    }
}

bool SimboardServer::answerInterface(int fd, UsbInterface &interface, quint8 code, QDataStream &in)
{
    switch (code) {
    case SimboardWire::DeviceDescriptor: {
        UsbDeviceDescriptor device;
        const bool ok = interface.deviceDescriptor(device);
        return SimboardWire::sendFrame(fd, SimboardWire::Answer, answer([&](QDataStream &out) {
                                           out << ok;
                                           SimboardWire::put(out, device);
                                       }));
    }
    case SimboardWire::InterfaceDescriptor: {
        UsbInterfaceDescriptor descriptor;
        const bool ok = interface.interfaceDescriptor(descriptor);
        return SimboardWire::sendFrame(fd, SimboardWire::Answer, answer([&](QDataStream &out) {
                                           out << ok;
                                           SimboardWire::put(out, descriptor);
                                       }));
    }
    case SimboardWire::SerialNumber: {
        std::string serial;
        const bool ok = interface.serialNumber(serial);
        return SimboardWire::sendFrame(fd, SimboardWire::Answer, answer([&](QDataStream &out) {
                                           out << ok << QByteArray::fromStdString(serial);
                                       }));
    }
    case SimboardWire::Read: {
        quint32 length = 0;
        quint32 timeoutMs = 0;
        in >> length >> timeoutMs;
        if (in.status() != QDataStream::Ok || length > SimboardWire::largestTransfer)
            return false;
        QByteArray bytes(qsizetype(length), Qt::Uninitialized);
        size_t transferred = 0;
        const UsbResult result =
            interface.bulkRead(reinterpret_cast<uint8_t *>(bytes.data()), length, timeoutMs, transferred);
        bytes.truncate(qsizetype(std::min<size_t>(transferred, length)));
        return SimboardWire::sendFrame(fd, SimboardWire::Answer, answer([&](QDataStream &out) {
                                           out << SimboardWire::resultCode(result) << bytes;
                                       }));
    }
    case SimboardWire::Write: {
        QByteArray bytes;
        quint32 timeoutMs = 0;
        in >> bytes >> timeoutMs;
        if (in.status() != QDataStream::Ok || quint64(bytes.size()) > SimboardWire::largestTransfer)
            return false;
        size_t transferred = 0;
        const UsbResult result = interface.bulkWrite(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                     size_t(bytes.size()), timeoutMs, transferred);
        return SimboardWire::sendFrame(fd, SimboardWire::Answer, answer([&](QDataStream &out) {
                                           out << SimboardWire::resultCode(result) << quint64(transferred);
                                       }));
    }
    default: return SimboardWire::sendFrame(fd, SimboardWire::Refused, QByteArray());
    }
}
