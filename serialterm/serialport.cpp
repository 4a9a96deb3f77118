#include "serialterm/serialport.h"

#include <QSerialPort>

namespace {
// What the port holds for its reader; enough for a second at 12 Mbaud, so
// a busy window loses nothing, while a reader that falls behind cannot make
// it grow without bound.
constexpr qint64 readBufferLimit = 1 << 20;
}

SerialPort::SerialPort(const QString &name, const Settings &settings, QueryMode queryMode, QObject *parent)
    : QObject(parent), serial(new QSerialPort(this)), current(settings), mode(queryMode)
{
    serial->setPortName(name);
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

QString SerialPort::portName() const { return serial->portName(); }

void SerialPort::setPortName(const QString &name) { serial->setPortName(name); }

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
    if (!serial->open(QIODevice::ReadWrite))
        return false;
    // Opening configures the device from the stored settings; make sure
    // they are the ones the user chose.
    applySettings();
    return true;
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
