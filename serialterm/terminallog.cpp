#include "serialterm/terminallog.h"

bool TerminalLog::open(const QString &path, Mode mode)
{
    close();
    error.clear();
    current = mode;
    file.setFileName(path);
    // Unbuffered: every write reaches the file at once, so a failure shows
    // where it happens and nothing waits in memory to be lost.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    return true;
}

void TerminalLog::close()
{
    if (file.isOpen())
        file.close();
}

bool TerminalLog::writeRaw(const QByteArray &bytes)
{
    if (!file.isOpen() || current != RawBytes || bytes.isEmpty())
        return true;
    return write(bytes);
}

bool TerminalLog::writeLine(const QString &text, const QDateTime &at)
{
    if (!file.isOpen() || current != TextLines)
        return true;
    return write(formatLine(text, at));
}

QByteArray TerminalLog::formatLine(const QString &text, const QDateTime &at)
{
    return (at.toString(QStringLiteral("[yyyy-MM-dd hh:mm:ss.zzz] ")) + text + QLatin1Char('\n')).toUtf8();
}

bool TerminalLog::write(const QByteArray &bytes)
{
    if (file.write(bytes) == bytes.size())
        return true;
    error = file.errorString();
    file.close();
    return false;
}
