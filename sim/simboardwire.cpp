#include "sim/simboardwire.h"

#include <QDeadlineTimer>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {
struct ResultName {
    UsbResult result;
    quint8 code;
};
const ResultName kResults[] = {
    {UsbResult::Ok, 0},           {UsbResult::Timeout, 1}, {UsbResult::NoDevice, 2},
    {UsbResult::AccessDenied, 3}, {UsbResult::Error, 4},   {UsbResult::Busy, 5},
};
} // namespace

quint8 SimboardWire::resultCode(UsbResult result)
{
    for (const ResultName &entry : kResults) {
        if (entry.result == result)
            return entry.code;
    }
    return 4;
}

UsbResult SimboardWire::resultOf(quint8 code)
{
    for (const ResultName &entry : kResults) {
        if (entry.code == code)
            return entry.result;
    }
    return UsbResult::Error;
}

void SimboardWire::put(QDataStream &out, const UsbDeviceDescriptor &device)
{
    out << device.idVendor << device.idProduct << device.bDeviceClass << device.bDeviceSubClass
        << device.bDeviceProtocol << quint8(device.speed);
}

void SimboardWire::put(QDataStream &out, const UsbInterfaceDescriptor &interface)
{
    out << interface.bInterfaceNumber << interface.bNumEndpoints << interface.bInterfaceClass
        << interface.bInterfaceSubClass << interface.bInterfaceProtocol;
}

bool SimboardWire::take(QDataStream &in, UsbDeviceDescriptor &device)
{
    quint8 speed = 0;
    in >> device.idVendor >> device.idProduct >> device.bDeviceClass >> device.bDeviceSubClass
        >> device.bDeviceProtocol >> speed;
    device.speed = speed <= quint8(UsbSpeed::Super) ? UsbSpeed(speed) : UsbSpeed::Unknown;
    return in.status() == QDataStream::Ok;
}

bool SimboardWire::take(QDataStream &in, UsbInterfaceDescriptor &interface)
{
    in >> interface.bInterfaceNumber >> interface.bNumEndpoints >> interface.bInterfaceClass
        >> interface.bInterfaceSubClass >> interface.bInterfaceProtocol;
    return in.status() == QDataStream::Ok;
}

QByteArray SimboardWire::frame(quint8 code, const QByteArray &body)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(body.size() + 1), bytes.data());
    bytes.append(char(code));
    bytes.append(body);
    return bytes;
}

#ifdef Q_OS_UNIX

namespace {
// Reads exactly `length` bytes by the deadline.
bool readExactly(int fd, char *data, size_t length, const QDeadlineTimer &deadline)
{
    size_t done = 0;
    while (done < length) {
        pollfd ready{fd, POLLIN, 0};
        const qint64 left = deadline.remainingTime();
        const int waited = ::poll(&ready, 1, left < 0 ? -1 : int(std::min<qint64>(left, 1 << 30)));
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited <= 0)
            return false;
        const ssize_t n = ::recv(fd, data + done, length - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}
} // namespace

bool SimboardWire::sendFrame(int fd, quint8 code, const QByteArray &body)
{
    const QByteArray bytes = frame(code, body);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool SimboardWire::receiveFrame(int fd, int timeoutMs, quint8 &code, QByteArray &body)
{
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    char head[5];
    if (!readExactly(fd, head, sizeof head, deadline))
        return false;
    const quint32 length = qFromLittleEndian<quint32>(head);
    if (length == 0 || length > largestFrame)
        return false;
    code = quint8(head[4]);
    body = QByteArray(qsizetype(length) - 1, Qt::Uninitialized);
    return readExactly(fd, body.data(), size_t(body.size()), deadline);
}

int SimboardWire::connectTo(const QString &path, QString *why)
{
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path) {
        if (why)
            *why = QStringLiteral("the socket's path is empty or too long");
        return -1;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

#else

bool SimboardWire::sendFrame(int, quint8, const QByteArray &) { return false; }

bool SimboardWire::receiveFrame(int, int, quint8 &, QByteArray &) { return false; }

int SimboardWire::connectTo(const QString &, QString *why)
{
    if (why)
        *why = QStringLiteral("a served simulated board is reached over a Unix socket, not here");
    return -1;
}

#endif
