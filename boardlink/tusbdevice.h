#pragma once
// Watches the bus for a board in download mode, keeps the link alive and
// offers the one command/reply exchange the bootloader protocol rests on.

#include <QByteArray>
#include <QObject>
#include <QString>

struct UsbHandle;

class TUsbDevice : public QObject
{
    Q_OBJECT
public:
    explicit TUsbDevice(QObject *parent = nullptr);
    ~TUsbDevice() override;

    void Log(int logCatalog, QString message);
    bool IsConnected() const;
    QByteArray Transfer(QByteArray command, bool reportWriteError);
    virtual bool IsBusy();

signals:
    void Connected(bool);
    void ReportLog(int, QString);

protected:
    void timerEvent(QTimerEvent *event) override;
    // Runs after the greeting of a newly found board and before Connected(true)
    // is emitted; Connected(true) follows only if the board is still held then.
    virtual void boardGreeted() {}

    bool quiet = false;
    int timerId = 0;
    UsbHandle *handle = nullptr;

private:
    void lookForBoard();
    QByteArray loseBoard();
};
