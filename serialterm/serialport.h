#pragma once
// The terminal's serial port: a thin layer over QSerialPort that keeps its
// settings while closed and applies them at once while open, reads either on
// the caller's poll or on its own ready-read signal, and closes itself on the
// first real error instead of repeating it. It opens a port only when no
// other program holds it (see PortLock), and holds it against them while open.

#include "serialterm/portidentity.h"
#include "serialterm/portlock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;
class QSerialPort;
class QTimer;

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
    enum Setting { Speed, DataBits, ParitySetting, StopBitsSetting };
    struct Refusal {
        Setting setting;
        QString reason;
    };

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
    // False where the open port refuses the speed; it keeps the one before.
    bool setBaudRate(int baud);
    // False where the open port refuses the framing (a pseudo-terminal
    // takes neither parity nor fewer data bits); it keeps the one before.
    bool setDataBits(int bits);
    bool setParity(Parity parity);
    bool setStopBits(StopBits stopBits);
    // Kept for the settings record; Qt's port does not block, so nothing
    // waits on it.
    void setTimeout(int ms);
    void setQueryMode(QueryMode mode);
    QueryMode queryMode() const { return mode; }
    Settings settings() const { return current; }

    bool open();
    // Opens the port again after it was lost, with DTR and RTS set as they
    // were before.
    bool reopen();
    OpenFailure openFailure() const { return failure; }
    // The settings the device did not take at the last opening: it is open
    // with its own instead, and settings() still holds the ones chosen.
    QList<Refusal> refusedSettings() const { return refused; }
    // The program that holds a busy port, where it can be told.
    PortHolder holder() const { return heldBy; }
    // The device last opened (or being opened).
    PortIdentity identity() const { return opened; }
    // The port's own description of its last error.
    QString errorString() const;
    // The group that owns the port's device file; empty where there is none.
    QString deviceGroup() const;
    void close();
    bool isOpen() const;

    // The modem lines. The user's choice is kept while closed and applied
    // at each opening; without one, the lines stay as opening leaves them.
    // False where the open port cannot set the line (a pseudo-terminal has
    // none).
    bool setDataTerminalReady(bool on);
    bool setRequestToSend(bool on);
    // The lines as the open port reports them; none while closed or where
    // the port cannot tell.
    std::optional<bool> dataTerminalReady();
    std::optional<bool> requestToSend();
    // Holds the line in the break condition for `ms` milliseconds without
    // blocking, then emits breakEnded(). False while closed or in a break.
    bool sendBreak(int ms = 250);
    bool isSendingBreak() const;
    // Why the last speed, line or break request failed.
    QString controlError() const { return controlFailure; }

    // Whether a device of that name is there to be opened.
    static bool isPresent(const QString &name);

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
    void breakEnded();

private:
    void onError();
    void applySettings();
    OpenFailure failureOfOpen() const;
    OpenFailure failureOfPermission() const;
    QString devicePath() const;
    static QString devicePathOf(const QString &name);
    bool control(const std::function<bool()> &request);
    void applyModemLines(std::optional<bool> dtr, std::optional<bool> rts);
    void noteModemLines();
    std::optional<bool> readLine(int line);
    void endBreak();

    QSerialPort *serial;
    // QSerialPort shortens a path under /dev to the device's name.
    QString name;
    OpenFailure failure = NoFailure;
    Settings current;
    QList<Refusal> refused;
    QueryMode mode;
    bool closing = false;
    // Set while a speed, line or break request runs: the port reports its
    // refusal as an error, which says nothing about the device being gone.
    bool controlling = false;
    QString controlFailure;
    std::optional<bool> dtrChoice;
    std::optional<bool> rtsChoice;
    // The lines as last seen on the open port, for reopening it.
    std::optional<bool> dtrSeen;
    std::optional<bool> rtsSeen;
    PortLock lock;
    PortHolder heldBy;
    PortIdentity opened;
    QTimer *breakTimer;
};
