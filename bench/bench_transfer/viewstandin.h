#pragma once
// Stands in for a view that follows the board link: the seven receiver
// slots, doing what a view does with progress (a configuration view moves its
// progress bar) and noticing the end of the transfer.

#include <QObject>
#include <QProgressBar>
#include <QString>

class ViewStandIn : public QObject
{
    Q_OBJECT
public:
    explicit ViewStandIn(QProgressBar *bar = nullptr, QObject *parent = nullptr)
        : QObject(parent), bar(bar) {}

    bool finished = false;
    bool result = false;
    int maxSize = 0;
    int lastPos = 0;
    int lowestPos = 0;
    long long messages = 0;

public slots:
    void USBConnected(bool) {}
    void USBReportLog(int, QString) { ++messages; }
    void USBSendFinished(bool ok)
    {
        finished = true;
        result = ok;
    }
    void USBSendMaxSize(int MaxSize)
    {
        maxSize = MaxSize;
        if (bar) {
            bar->setMaximum(MaxSize);
            bar->setValue(0);
        }
    }
    void USBSendCurrentPos(int Pos)
    {
        lastPos = Pos;
        lowestPos = qMin(lowestPos, Pos);
        if (bar)
            bar->setValue(Pos);
    }
    void USBNewDeviceAttached(QString) {}
    void CpuRecognized() {}

private:
    QProgressBar *bar;
};
