#pragma once
// The terminal's serial port: a thin layer over QSerialPort that keeps its
// settings while closed and applies them at once while open, reads either on
// the caller's poll or on its own ready-read signal, and closes itself on the
// first real error instead of repeating it.

#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

class SerialPort : public QObject
{
    Q_OBJECT
public:
    // The numbers are those the terminal's combo boxes carry as item data.
    enum Parity { NoParity = 0, OddParity = 1, EvenParity = 2 };
    enum StopBits { OneStop = 0, TwoStop = 2 };
    enum QueryMode { Polling = 0, EventDriven = 1 };

    struct Settings {
        int baudRate = 115200;
        int dataBits = 8;
        Parity parity = NoParity;
        StopBits stopBits = OneStop;
        int timeoutMs = 10;
    };

    SerialPort(const QString &name, const Settings &settings, QueryMode mode, QObject *parent = nullptr);
    ~SerialPort() override;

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
    void close();
    bool isOpen() const;

    qint64 bytesAvailable() const;
    QByteArray readAll();
    qint64 write(const QByteArray &data);
    // Bytes accepted by write() that have not reached the device yet.
    qint64 bytesToWrite() const;

signals:
    // Data waits; emitted in event-driven mode only.
    void readyRead();
    // The open port failed (the device went away, for instance) and has
    // been closed.
    void lost();

private:
    void onError();
    void applySettings();

    QSerialPort *serial;
    Settings current;
    QueryMode mode;
    bool closing = false;
};
