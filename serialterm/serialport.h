#pragma once
// The terminal's serial port: a thin layer over QSerialPort that keeps its
// settings while closed and applies them at once while open, reads either on
// the caller's poll or on its own ready-read signal, and closes itself on the
// first real error instead of repeating it.

#include <QByteArray>
#include <QObject>
#include <QString>

class QIODevice;
class QSerialPort;

class SerialPort : public QObject
{
    Q_OBJECT
public:
    // The numbers are those the terminal's combo boxes carry as item data.
    enum Parity { NoParity = 0, OddParity = 1, EvenParity = 2 };
    enum StopBits { OneStop = 0, TwoStop = 2 };
    enum QueryMode { Polling = 0, EventDriven = 1 };
    // Why the last open() failed, as far as the terminal tells the user.
    enum OpenFailure { NoFailure, NoSuchPort, PermissionDenied, PortBusy, OtherFailure };

    struct Settings {
        int baudRate = 115200;
        int dataBits = 8;
        Parity parity = NoParity;
        StopBits stopBits = OneStop;
        int timeoutMs = 10;
    };

    SerialPort(const QString &name, const Settings &settings, QueryMode mode, QObject *parent = nullptr);
    ~SerialPort() override;

    // The name as it was given, which may be a path or a short name.
    QString portName() const;
    void setPortName(const QString &name);
    void setBaudRate(int baud);
    void setDataBits(int bits);
    void setParity(Parity parity);
    void setStopBits(StopBits stopBits);
    // Kept for the settings record; Qt's port does not block, so nothing
    // waits on it.
    void setTimeout(int ms);
    void setQueryMode(QueryMode mode);
    QueryMode queryMode() const { return mode; }
    Settings settings() const { return current; }

    bool open();
    OpenFailure openFailure() const { return failure; }
    // The port's own description of its last error.
    QString errorString() const;
    // The group that owns the port's device file; empty where there is none.
    QString deviceGroup() const;
    void close();
    bool isOpen() const;

    qint64 bytesAvailable() const;
    QByteArray readAll();
    qint64 write(const QByteArray &data);
    // Bytes accepted by write() that have not reached the device yet.
    qint64 bytesToWrite() const;
    // The port itself, for a transfer protocol that reads and writes it
    // directly while the terminal stays off it.
    QIODevice *device() const;

signals:
    // Data waits; emitted in event-driven mode only.
    void readyRead();
    // The open port failed (the device went away, for instance) and has
    // been closed.
    void lost();

private:
    void onError();
    void applySettings();
    OpenFailure failureOfOpen() const;
    OpenFailure failureOfPermission() const;
    QString devicePath() const;

    QSerialPort *serial;
    // QSerialPort shortens a path under /dev to the device's name.
    QString name;
    OpenFailure failure = NoFailure;
    Settings current;
    QueryMode mode;
    bool closing = false;
};
