#pragma once
// The terminal's log file: either the received bytes exactly as they came,
// or the received text a line at a time, each line after the time its first
// byte came. A log is always added to the end of its file: an earlier log of
// the same name is kept.

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QString>

class TerminalLog
{
    Q_DECLARE_TR_FUNCTIONS(TerminalLog)
public:
    enum Mode { RawBytes, TextLines };

    bool open(const QString &path, Mode mode);
    void close();
    bool isOpen() const { return file.isOpen(); }
    Mode mode() const { return current; }
    QString fileName() const { return file.fileName(); }
    // Why the last open or write failed; the log is closed after a failed
    // write.
    QString errorString() const { return error; }

    // Each takes effect in its own mode only and is ignored otherwise and
    // while closed, so that the terminal can hand every read and every line
    // to the log. False after a failed write.
    bool writeRaw(const QByteArray &bytes);
    bool writeLine(const QString &text, const QDateTime &at);

    // A line as the text log holds it: "[yyyy-MM-dd hh:mm:ss.zzz] text\n".
    static QByteArray formatLine(const QString &text, const QDateTime &at);

private:
    bool write(const QByteArray &bytes);

    QFile file;
    Mode current = RawBytes;
    QString error;
};
