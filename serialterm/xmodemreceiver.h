#pragma once
// Receives files over XMODEM or YMODEM (CRC-16, blocks of 128 or 1024
// bytes) through any open QIODevice into a folder: it asks the sender with
// 'C' until the first block comes, acknowledges each sound block and asks
// again for a damaged one. A YMODEM file keeps the name the sender gives,
// reduced to a plain file name; an XMODEM file gets a name of its own. No
// file that exists is ever written over: a taken name gets a number.

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QIODevice;

class XmodemReceiver : public QObject
{
    Q_OBJECT
public:
    enum class Protocol { Xmodem, Ymodem };

    explicit XmodemReceiver(QIODevice *device, QObject *parent = nullptr);

    void start(Protocol protocol, const QString &folder);
    // Stops and tells the sender so (CAN CAN); a file begun is kept as far
    // as it came, and said so.
    void cancel();
    bool isRunning() const { return state != State::Idle; }

    // How long the sender may take to send its first block, how often it
    // is asked meanwhile, and how long it may stay silent later on.
    void setTimeouts(int startMs, int askMs, int idleMs);

    // The files written, as paths, in the order they came.
    QStringList savedFiles() const { return saved; }

    // The name a file the sender calls `offered` gets in `folder`: no
    // folders, no control characters, nothing that leads out of it, and a
    // number added while the name is taken.
    static QString fileNameFor(const QString &offered, const QString &folder);

signals:
    // Bytes of the current file so far, of `total` (-1 when unknown).
    void progress(qint64 received, qint64 total);
    void fileStarted(const QString &path, qint64 size);
    void fileSaved(const QString &path, qint64 size);
    void finished(bool ok, const QString &reason);
    // What the sender sent, for whoever keeps a record of the port's bytes.
    void received(const QByteArray &bytes);

private:
    enum class State { Idle, WaitFirst, WaitHeader, WaitData };

    void readBytes();
    bool handleNext();
    void onBlock(int number, const QByteArray &data);
    void onHeader(const QByteArray &data);
    void onData(int number, const QByteArray &data);
    void onEndOfFile();
    bool openFile(const QString &offered);
    void closeFile();
    void ask();
    void refuse();
    void timedOut();
    void finish(bool ok, const QString &reason);
    void send(char c);

    QIODevice *device;
    QTimer askTimer;
    QTimer idleTimer;
    State state = State::Idle;
    Protocol protocol = Protocol::Xmodem;
    QString folder;
    QByteArray buffer;
    QFile file;
    qint64 fileSize = -1;
    qint64 written = 0;
    int expected = 1;
    int retries = 0;
    bool cancelSeen = false;
    int startMs = 60000;
    int askMs = 3000;
    int idleMs = 30000;
    QStringList saved;
};
