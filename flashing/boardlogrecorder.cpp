#include "flashing/boardlogrecorder.h"

#include "boardlink/boardlink.h"
#include "settings/sessionlog.h"

BoardLogRecorder::BoardLogRecorder(BoardLink *link, QObject *parent, SessionLog *log)
    : QObject(parent), givenLog(log)
{
    if (link)
        connect(link, &BoardLink::ReportLog, this, [this](int, const QString &text) { record(text); });
}

void BoardLogRecorder::record(const QString &text)
{
    SessionLog *log = givenLog ? givenLog : sessionLog;
    if (!log || off)
        return;
    // The board's text is plain; one line of the file per line reported.
    QString line = text;
    line.replace(QChar::LineSeparator, QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!log->write(tag(), line))
        off = true;
}
