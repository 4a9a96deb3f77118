#include "serialterm/serialport.h"

#include <QFileInfo>
#include <QSerialPort>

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
    : QObject(parent), serial(new QSerialPort(this)), current(settings), mode(queryMode)
{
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

void SerialPort::setBaudRate(int baud)
{
    current.baudRate = baud;
    serial->setBaudRate(baud);
}

void SerialPort::setDataBits(int bits)
{
    current.dataBits = bits;
    serial->setDataBits(QSerialPort::DataBits(bits));
}

void SerialPort::setParity(Parity parity)
{
    current.parity = parity;
    serial->setParity(parity == OddParity    ? QSerialPort::OddParity
                      : parity == EvenParity ? QSerialPort::EvenParity
                                             : QSerialPort::NoParity);
}

void SerialPort::setStopBits(StopBits stopBits)
{
    current.stopBits = stopBits;
    serial->setStopBits(stopBits == TwoStop ? QSerialPort::TwoStop : QSerialPort::OneStop);
}

void SerialPort::setTimeout(int ms) { current.timeoutMs = ms; }

void SerialPort::setQueryMode(QueryMode queryMode) { mode = queryMode; }

void SerialPort::applySettings()
{
    setBaudRate(current.baudRate);
    setDataBits(current.dataBits);
    setParity(current.parity);
    setStopBits(current.stopBits);
}

bool SerialPort::open()
{
    if (serial->isOpen())
        return true;
    failure = NoFailure;
    if (!serial->open(QIODevice::ReadWrite)) {
        failure = failureOfOpen();
        return false;
    }
    // Opening configures the device from the stored settings; make sure
    // they are the ones the user chose.
    applySettings();
    return true;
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

QString SerialPort::devicePath() const
{
#ifdef Q_OS_UNIX
    // Qt's own rule: a name that is not a path names a device under /dev.
    for (const char *start : {"/", "./", "../"}) {
        if (name.startsWith(QLatin1String(start)))
            return name;
    }
    return QStringLiteral("/dev/") + name;
#else
    return name;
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
    if (serial->isOpen())
        serial->close();
}

bool SerialPort::isOpen() const { return serial->isOpen(); }

qint64 SerialPort::bytesAvailable() const { return serial->isOpen() ? serial->bytesAvailable() : 0; }

QByteArray SerialPort::readAll() { return serial->isOpen() ? serial->readAll() : QByteArray(); }

qint64 SerialPort::write(const QByteArray &data) { return serial->isOpen() ? serial->write(data) : -1; }

qint64 SerialPort::bytesToWrite() const { return serial->isOpen() ? serial->bytesToWrite() : 0; }

void SerialPort::onError()
{
    const QSerialPort::SerialPortError error = serial->error();
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !serial->isOpen() || closing)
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
        emit lost();
    }, Qt::QueuedConnection);
}

QIODevice *SerialPort::device() const { return serial; }
