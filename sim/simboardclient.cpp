#include "sim/simboardclient.h"

#include "settings/providedports.h"

#include <QDebug>
#include <QDir>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// A control request is answered at once; a server that takes longer is stuck.
const int kControlWaitMs = 5000;
// A transfer is answered within its own time-out; past that and this much
// more the server is taken to be stuck, and the board lost.
const int kTransferGraceMs = 5000;

void closeSocket(int fd)
{
#ifdef Q_OS_UNIX
    if (fd >= 0)
        ::close(fd);
#else
    Q_UNUSED(fd);
#endif
}

QByteArray body(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    write(out);
    return bytes;
}

// Sends a request and waits for its answer; false when the connection is
// of no further use.
bool exchange(int fd, quint8 code, const QByteArray &request, int waitMs, QByteArray &reply)
{
    quint8 answerCode = 0;
    return fd >= 0 && SimboardWire::sendFrame(fd, code, request)
           && SimboardWire::receiveFrame(fd, waitMs, answerCode, reply) && answerCode == SimboardWire::Answer;
}

class ServedInterface : public UsbInterface
{
public:
    ServedInterface(int connection, std::string interfaceName)
        : fd(connection), ifName(std::move(interfaceName))
    {}
    ~ServedInterface() override { closeSocket(fd); }

    std::string name() const override { return ifName; }

    bool deviceDescriptor(UsbDeviceDescriptor &out) override
    {
        return askDescriptor(SimboardWire::DeviceDescriptor, out);
    }
    bool interfaceDescriptor(UsbInterfaceDescriptor &out) override
    {
        return askDescriptor(SimboardWire::InterfaceDescriptor, out);
    }
    bool serialNumber(std::string &out) override
    {
        QByteArray reply;
        if (!request(SimboardWire::SerialNumber, QByteArray(), kControlWaitMs, reply))
            return false;
        QDataStream in(reply);
        in.setVersion(QDataStream::Qt_6_0);
        bool ok = false;
        QByteArray serial;
        in >> ok >> serial;
        if (in.status() != QDataStream::Ok || !ok)
            return false;
        out = serial.toStdString();
        return true;
    }

    // A transfer larger than the wire takes is cut to what it takes: a
    // write then reports fewer bytes moved, as the interface allows.
    UsbResult bulkRead(uint8_t *buffer, size_t length, unsigned timeoutMs, size_t &transferred) override
    {
        transferred = 0;
        if (isCancelled())
            return UsbResult::Cancelled;
        const quint32 asked = quint32(std::min<size_t>(length, SimboardWire::largestTransfer));
        QByteArray reply;
        if (!request(SimboardWire::Read, body([&](QDataStream &out) { out << asked << quint32(timeoutMs); }),
                     waitFor(timeoutMs), reply))
            return isCancelled() ? UsbResult::Cancelled : UsbResult::NoDevice;
        QDataStream in(reply);
        in.setVersion(QDataStream::Qt_6_0);
        quint8 result = 0;
        QByteArray bytes;
        in >> result >> bytes;
        if (in.status() != QDataStream::Ok || quint64(bytes.size()) > asked)
            return lose();
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        transferred = size_t(bytes.size());
        return SimboardWire::resultOf(result);
    }
    UsbResult bulkWrite(const uint8_t *data, size_t length, unsigned timeoutMs, size_t &transferred) override
    {
        transferred = 0;
        if (isCancelled())
            return UsbResult::Cancelled;
        const size_t sent = std::min<size_t>(length, SimboardWire::largestTransfer);
        const QByteArray bytes =
            QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(sent));
        QByteArray reply;
        if (!request(SimboardWire::Write, body([&](QDataStream &out) { out << bytes << quint32(timeoutMs); }),
                     waitFor(timeoutMs), reply))
            return isCancelled() ? UsbResult::Cancelled : UsbResult::NoDevice;
        QDataStream in(reply);
        in.setVersion(QDataStream::Qt_6_0);
        quint8 result = 0;
        quint64 moved = 0;
        in >> result >> moved;
        if (in.status() != QDataStream::Ok || moved > sent)
            return lose();
        transferred = size_t(moved);
        return SimboardWire::resultOf(result);
    }

    // The wait for the server's answer is ended by shutting the connection
    // down, which leaves it of no further use: after resumeTransfers() the
    // board is as after an unplug, until it is found and opened again.
    void cancelTransfers() override
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        cancelled = true;
#ifdef Q_OS_UNIX
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
#endif
    }
    void resumeTransfers() override
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        cancelled = false;
    }

private:
    bool isCancelled()
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        return cancelled;
    }
    static int waitFor(unsigned timeoutMs)
    {
        return int(std::min<quint64>(quint64(timeoutMs) + kTransferGraceMs, 1u << 30));
    }
    bool request(quint8 code, const QByteArray &request, int waitMs, QByteArray &reply)
    {
        if (exchange(fd, code, request, waitMs, reply))
            return true;
        lose();
        return false;
    }
    // A descriptor the server reads from the board it serves: the answer
    // leads with whether the board gave one.
    template <typename Descriptor>
    bool askDescriptor(quint8 code, Descriptor &out)
    {
        QByteArray reply;
        if (!request(code, QByteArray(), kControlWaitMs, reply))
            return false;
        QDataStream in(reply);
        in.setVersion(QDataStream::Qt_6_0);
        bool ok = false;
        in >> ok;
        return SimboardWire::take(in, out) && ok;
    }
    // A connection that failed once is out of step with the server: the
    // interface is dead, as after an unplug.
    UsbResult lose()
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        closeSocket(fd);
        fd = -1;
        return UsbResult::NoDevice;
    }

    int fd;   // closed and changed only under stateMutex, read by this thread alone
    std::string ifName;
    std::mutex stateMutex;   // with cancelTransfers() on another thread
    bool cancelled = false;
};

} // namespace

SimboardClient::SimboardClient(const QString &socketPath) : path(socketPath)
{
    std::lock_guard<std::mutex> lock(mutex);
    connectLocked();
}

std::unique_ptr<SimboardClient> SimboardClient::announced(const QString &socketPath)
{
    auto client = std::make_unique<SimboardClient>(socketPath);
    QString why;
    if (!client->reachable(&why)) {
        qWarning().noquote() << "No simulated board answers at" << QDir::toNativeSeparators(socketPath)
                             << "(" + why + "); is tessalink-simboard running?";
        return client;
    }
    qInfo().noquote() << "Simulated boards served at" << QDir::toNativeSeparators(socketPath)
                      << "keep what they receive in" << QDir::toNativeSeparators(client->storeDirectory());
    for (const SimboardWire::Uart &uart : client->uarts()) {
        qInfo().noquote() << "Simulated board" << uart.port << "debug UART:" << uart.path;
        addProvidedPort(uart.path);
    }
    return client;
}

SimboardClient::~SimboardClient()
{
    std::lock_guard<std::mutex> lock(mutex);
    dropLocked();
}

bool SimboardClient::reachable(QString *why)
{
    std::lock_guard<std::mutex> lock(mutex);
    const bool ok = connectLocked();
    if (!ok && why)
        *why = lastProblem;
    return ok;
}

QString SimboardClient::storeDirectory()
{
    std::lock_guard<std::mutex> lock(mutex);
    connectLocked();
    return store;
}

QList<SimboardWire::Uart> SimboardClient::uarts()
{
    std::lock_guard<std::mutex> lock(mutex);
    connectLocked();
    return uartList;
}

bool SimboardClient::connectLocked()
{
    if (control >= 0)
        return true;
    control = SimboardWire::connectTo(path, &lastProblem);
    if (control < 0)
        return false;
    QByteArray reply;
    if (!exchange(control, SimboardWire::Hello, QByteArray(), kControlWaitMs, reply)) {
        lastProblem = QStringLiteral("the server did not answer its greeting");
        dropLocked();
        return false;
    }
    QDataStream in(reply);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 serverVersion = 0;
    quint32 count = 0;
    QString serverStore;
    in >> serverVersion;
    if (serverVersion != SimboardWire::version) {
        lastProblem = QStringLiteral("the server speaks version %1, this program %2")
                          .arg(serverVersion)
                          .arg(SimboardWire::version);
        dropLocked();
        return false;
    }
    in >> serverStore >> count;
    QList<SimboardWire::Uart> served;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        SimboardWire::Uart uart;
        in >> uart.port >> uart.path;
        served << uart;
    }
    if (in.status() != QDataStream::Ok) {
        lastProblem = QStringLiteral("the server's greeting was not understood");
        dropLocked();
        return false;
    }
    store = serverStore;
    uartList = served;
    lastProblem.clear();
    return true;
}

void SimboardClient::dropLocked()
{
    closeSocket(control);
    control = -1;
}

bool SimboardClient::requestLocked(quint8 code, const QByteArray &request, QByteArray &answer)
{
    if (!connectLocked())
        return false;
    if (exchange(control, code, request, kControlWaitMs, answer))
        return true;
    lastProblem = QStringLiteral("the server went away");
    dropLocked();
    return false;
}

std::vector<UsbListedInterface> SimboardClient::listInterfaces()
{
    std::lock_guard<std::mutex> lock(mutex);
    QByteArray reply;
    if (!requestLocked(SimboardWire::List, QByteArray(), reply))
        return {};
    QDataStream in(reply);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    in >> count;
    std::vector<UsbListedInterface> listed;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        UsbListedInterface entry;
        QByteArray name;
        in >> name;
        if (!SimboardWire::take(in, entry.device) || !SimboardWire::take(in, entry.interface))
            break;
        entry.name = name.toStdString();
        listed.push_back(std::move(entry));
    }
    if (in.status() != QDataStream::Ok) {
        dropLocked();
        return {};
    }
    return listed;
}

std::vector<std::string> SimboardClient::enumerateInterfaces()
{
    std::vector<std::string> names;
    for (UsbListedInterface &entry : listInterfaces())
        names.push_back(std::move(entry.name));
    return names;
}

bool SimboardClient::describe(const std::string &name, UsbDeviceDescriptor &device,
                              UsbInterfaceDescriptor &interface)
{
    for (const UsbListedInterface &entry : listInterfaces()) {
        if (entry.name == name) {
            device = entry.device;
            interface = entry.interface;
            return true;
        }
    }
    return false;
}

std::unique_ptr<UsbInterface> SimboardClient::open(const std::string &name, UsbResult *why)
{
    if (why)
        *why = UsbResult::NoDevice;
    const int fd = SimboardWire::connectTo(path);
    QByteArray reply;
    if (!exchange(fd, SimboardWire::Open,
                  body([&name](QDataStream &out) { out << QByteArray::fromStdString(name); }), kControlWaitMs,
                  reply)) {
        closeSocket(fd);
        return nullptr;
    }
    QDataStream in(reply);
    in.setVersion(QDataStream::Qt_6_0);
    quint8 result = 0;
    in >> result;
    const UsbResult opened =
        in.status() == QDataStream::Ok ? SimboardWire::resultOf(result) : UsbResult::Error;
    if (why)
        *why = opened;
    if (opened != UsbResult::Ok) {
        closeSocket(fd);
        return nullptr;
    }
    return std::make_unique<ServedInterface>(fd, name);
}
