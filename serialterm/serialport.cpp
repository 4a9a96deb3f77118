#include "serialterm/serialport.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
// What the port holds for its reader; enough for a second at 12 Mbaud, so
// a busy window loses nothing, while a reader that falls behind cannot make
// it grow without bound.
constexpr qint64 readBufferLimit = 1 << 20;
}

SerialPort::SerialPort(const QString &name, const Settings &settings, QueryMode queryMode, QObject *parent)
    : QObject(parent), serial(new QSerialPort(this)), current(settings), mode(queryMode),
      breakTimer(new QTimer(this))
{
    breakTimer->setSingleShot(true);
    connect(breakTimer, &QTimer::timeout, this, &SerialPort::endBreak);
    setPortName(name);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    serial->setReadBufferSize(readBufferLimit);
    applySettings();
    connect(serial, &QSerialPort::readyRead, this, [this] {
        if (mode == EventDriven)
            emit readyRead();
    });
    connect(serial, &QSerialPort::errorOccurred, this, &SerialPort::onError);
}

SerialPort::~SerialPort() { close(); }

QString SerialPort::portName() const { return name; }

void SerialPort::setPortName(const QString &newName)
{
    name = newName;
    serial->setPortName(newName);
}

bool SerialPort::setBaudRate(int baud)
{
    if (!control([this, baud] { return serial->setBaudRate(baud); }))
        return false;
    current.baudRate = baud;
    return true;
}

bool SerialPort::setDataBits(int bits)
{
    if (!control([this, bits] { return serial->setDataBits(QSerialPort::DataBits(bits)); }))
        return false;
    current.dataBits = bits;
    return true;
}

bool SerialPort::setParity(Parity parity)
{
    const QSerialPort::Parity qtParity = parity == OddParity    ? QSerialPort::OddParity
                                         : parity == EvenParity ? QSerialPort::EvenParity
                                                                : QSerialPort::NoParity;
    if (!control([this, qtParity] { return serial->setParity(qtParity); }))
        return false;
    current.parity = parity;
    return true;
}

bool SerialPort::setStopBits(StopBits stopBits)
{
    const QSerialPort::StopBits qtStopBits =
        stopBits == TwoStop ? QSerialPort::TwoStop : QSerialPort::OneStop;
    if (!control([this, qtStopBits] { return serial->setStopBits(qtStopBits); }))
        return false;
    current.stopBits = stopBits;
    return true;
}

void SerialPort::setTimeout(int ms) { current.timeoutMs = ms; }

void SerialPort::setQueryMode(QueryMode queryMode) { mode = queryMode; }

// What the device refuses (a pseudo-terminal has no parity and always 8
// data bits) is noted and left as the device has it; the port stays open.
void SerialPort::applySettings()
{
    const Settings chosen = current;
    refused.clear();
    const auto note = [this](bool taken, Setting setting) {
        if (!taken)
            refused.append({setting, controlFailure});
    };
    note(setBaudRate(chosen.baudRate), Speed);
    note(setDataBits(chosen.dataBits), DataBits);
    note(setParity(chosen.parity), ParitySetting);
    note(setStopBits(chosen.stopBits), StopBitsSetting);
}

bool SerialPort::open()
{
    if (serial->isOpen())
        return true;
    failure = NoFailure;
    heldBy = {};
    opened = PortIdentity::of(name);
    // Another program's lock is checked before the port is opened: opening
    // sets the line's speed, which would disturb that program's reading.
    if (!lock.acquire(devicePath())) {
        failure = PortBusy;
        heldBy = lock.holder();
        return false;
    }
    if (!serial->open(QIODevice::ReadWrite)) {
        failure = failureOfOpen();
        lock.release();
        if (failure == PortBusy)
            heldBy = PortLock::holderOf(devicePath());
        return false;
    }
    // Opening configures the device from the stored settings; make sure
    // they are the ones the user chose.
    applySettings();
    applyModemLines(dtrChoice, rtsChoice);
    noteModemLines();
    return true;
}

bool SerialPort::reopen()
{
    const std::optional<bool> dtr = dtrChoice ? dtrChoice : dtrSeen;
    const std::optional<bool> rts = rtsChoice ? rtsChoice : rtsSeen;
    if (!open())
        return false;
    applyModemLines(dtr, rts);
    noteModemLines();
    return true;
}

// A line the port cannot set is shown as unknown by the terminal; opening
// goes on without it.
void SerialPort::applyModemLines(std::optional<bool> dtr, std::optional<bool> rts)
{
    if (dtr)
        control([this, dtr] { return serial->setDataTerminalReady(*dtr); });
    if (rts)
        control([this, rts] { return serial->setRequestToSend(*rts); });
}

void SerialPort::noteModemLines()
{
    if (const std::optional<bool> dtr = dataTerminalReady())
        dtrSeen = dtr;
    if (const std::optional<bool> rts = requestToSend())
        rtsSeen = rts;
}

bool SerialPort::control(const std::function<bool()> &request)
{
    const QScopedValueRollback<bool> guard(controlling, true);
    const bool done = request() && serial->error() == QSerialPort::NoError;
    if (!done)
        controlFailure = serial->errorString();
    serial->clearError();
    return done;
}

bool SerialPort::setDataTerminalReady(bool on)
{
    dtrChoice = on;
    dtrSeen = on;
    return !serial->isOpen() || control([this, on] { return serial->setDataTerminalReady(on); });
}

bool SerialPort::setRequestToSend(bool on)
{
    rtsChoice = on;
    rtsSeen = on;
    return !serial->isOpen() || control([this, on] { return serial->setRequestToSend(on); });
}

std::optional<bool> SerialPort::dataTerminalReady() { return readLine(QSerialPort::DataTerminalReadySignal); }

std::optional<bool> SerialPort::requestToSend() { return readLine(QSerialPort::RequestToSendSignal); }

std::optional<bool> SerialPort::readLine(int line)
{
    if (!serial->isOpen())
        return std::nullopt;
    QSerialPort::PinoutSignals lines;
    if (!control([this, &lines] {
            lines = serial->pinoutSignals();
            return true;
        }))
        return std::nullopt;
    return lines.testFlag(QSerialPort::PinoutSignal(line));
}

bool SerialPort::sendBreak(int ms)
{
    if (!serial->isOpen() || breakTimer->isActive())
        return false;
    if (!control([this] { return serial->setBreakEnabled(true); }))
        return false;
    breakTimer->start(ms);
    return true;
}

bool SerialPort::isSendingBreak() const { return breakTimer->isActive(); }

void SerialPort::endBreak()
{
    breakTimer->stop();
    if (serial->isOpen())
        control([this] { return serial->setBreakEnabled(false); });
    emit breakEnded();
}

SerialPort::OpenFailure SerialPort::failureOfOpen() const
{
    switch (serial->error()) {
    case QSerialPort::DeviceNotFoundError:
        return NoSuchPort;
    case QSerialPort::PermissionError:
        return failureOfPermission();
    default:
        return OtherFailure;
    }
}

// Qt reports a port locked or held exclusively by another program as a
// permission error too, and it takes the lock before it looks for the device.
SerialPort::OpenFailure SerialPort::failureOfPermission() const
{
#ifdef Q_OS_UNIX
    const QString path = devicePath();
    if (!QFileInfo::exists(path))
        return NoSuchPort;
    // If the rights on the device let this process in, another one holds it.
    const bool allowed = faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK | W_OK, AT_EACCESS) == 0;
    return allowed ? PortBusy : PermissionDenied;
#else
    return PortBusy; // Windows refuses a port in use with "access denied"
#endif
}

QString SerialPort::errorString() const { return serial->errorString(); }

QString SerialPort::devicePath() const { return devicePathOf(name); }

QString SerialPort::devicePathOf(const QString &name) { return PortIdentity::devicePathOf(name); }

bool SerialPort::isPresent(const QString &name)
{
#ifdef Q_OS_UNIX
    // The system's port list leaves out pseudo-terminals and links to ports.
    return QFileInfo::exists(devicePathOf(name));
#else
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    return std::any_of(ports.cbegin(), ports.cend(),
                       [&name](const QSerialPortInfo &port) { return port.portName() == name; });
#endif
}

QString SerialPort::deviceGroup() const
{
#ifdef Q_OS_UNIX
    return QFileInfo(devicePath()).group();
#else
    return QString();
#endif
}

void SerialPort::close()
{
    if (breakTimer->isActive())
        endBreak();
    if (serial->isOpen())
        serial->close();
    lock.release();
}

bool SerialPort::isOpen() const { return serial->isOpen(); }

qint64 SerialPort::bytesAvailable() const { return serial->isOpen() ? serial->bytesAvailable() : 0; }

QByteArray SerialPort::readAll() { return serial->isOpen() ? serial->readAll() : QByteArray(); }

qint64 SerialPort::write(const QByteArray &data) { return serial->isOpen() ? serial->write(data) : -1; }

qint64 SerialPort::bytesToWrite() const { return serial->isOpen() ? serial->bytesToWrite() : 0; }

void SerialPort::onError()
{
    const QSerialPort::SerialPortError error = serial->error();
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !serial->isOpen() || closing
        || controlling)
        return;
    // A port whose device has gone keeps reporting read errors in a tight
    // loop while it stays open. Close it once, outside the port's own
    // notification, and say so.
    closing = true;
    QMetaObject::invokeMethod(this, [this] {
        closing = false;
        if (!serial->isOpen())
            return;
        serial->close();
        serial->clearError();
        lock.release();
        emit lost();
    }, Qt::QueuedConnection);
}

QIODevice *SerialPort::device() const { return serial; }
