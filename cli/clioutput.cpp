#include "cli/clioutput.h"

#include "settings/sessionlog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {
const qint64 kBlockRedrawMs = 100;
const char kToolName[] = "tessalink-cli";

QString timeStamp() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }
}

QString printableText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
            shown += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

CliOutput::CliOutput(Style style, bool stderrOnTerminal, QObject *parent)
    : QObject(parent), outputStyle(style), errorsOnTerminal(stderrOnTerminal)
{}

CliOutput::~CliOutput() = default;

void CliOutput::start(const QString &command)
{
    QJsonObject fields{{QStringLiteral("tool"), QString::fromLatin1(kToolName)},
                       {QStringLiteral("version"), QCoreApplication::applicationVersion()},
                       {QStringLiteral("schema"), schemaVersion}};
    fields.insert(QStringLiteral("command"), command.isEmpty() ? QJsonValue() : QJsonValue(command));
    event(QStringLiteral("start"), fields);
}

void CliOutput::finishRun(const CliOutcome &outcome)
{
    if (runFinished)
        return;
    runFinished = true;
    event(QStringLiteral("finished"), {{QStringLiteral("scope"), QStringLiteral("run")},
                                       {QStringLiteral("code"), outcome.code},
                                       {QStringLiteral("ok"), outcome.ok()},
                                       {QStringLiteral("outcome"), outcome.word},
                                       {QStringLiteral("reason"), outcome.reason}});
    record(QString(), outcome.ok() ? QStringLiteral("finished: exit code 0")
                                   : QStringLiteral("finished: exit code %1 (%2): %3")
                                         .arg(outcome.code)
                                         .arg(outcome.word, outcome.reason));
}

void CliOutput::event(const QString &name, QJsonObject fields)
{
    if (!json())
        return;
    fields.insert(QStringLiteral("event"), name);
    fields.insert(QStringLiteral("time"), timeStamp());
    // JSON is UTF-8 whatever the locale.
    writeBytes(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
}

void CliOutput::print(const QString &text, const QString &port, bool showPort)
{
    record(port, text);
    if (json())
        return;
    const QString line =
        (port.isEmpty() || !showPort ? QString() : port + QStringLiteral(": ")) + printableText(text);
    if (!usesStatusBlock() || blockLines == 0) {
        writeOut(line + QLatin1Char('\n'));
        return;
    }
    clearBlock();
    writeOut(line + QLatin1Char('\n'));
    drawBlock();
}

void CliOutput::printFields(const QStringList &fields)
{
    QStringList shown;
    for (const QString &field : fields)
        shown << printableText(field);
    record(QString(), fields.join(QLatin1Char(' ')));
    const QString line = shown.join(QLatin1Char('\t')) + QLatin1Char('\n');
    if (json()) {
        writeErr(line);
        return;
    }
    clearBlock();
    writeOut(line);
    drawBlock();
}

void CliOutput::printError(const QString &text, const QString &port, bool showPort)
{
    record(port, text);
    const QString line =
        (port.isEmpty() || !showPort ? QString() : port + QStringLiteral(": ")) + printableText(text);
    // On the terminal the block is drawn on, the message goes above it.
    const bool besideBlock = usesStatusBlock() && blockLines > 0 && errorsOnTerminal;
    if (besideBlock)
        clearBlock();
    writeErr(line + QLatin1Char('\n'));
    if (besideBlock)
        drawBlock();
}

void CliOutput::writeRaw(const QString &text)
{
    if (!json())
        writeOut(text);
}

void CliOutput::setStatus(const QString &port, const QString &text, bool force)
{
    if (!usesStatusBlock())
        return;
    if (!blockPorts.contains(port))
        blockPorts.append(port);
    blockText.insert(port, printableText(text));
    if (!force && sinceDraw.isValid() && sinceDraw.elapsed() < kBlockRedrawMs
        && blockLines == blockPorts.size())
        return;
    clearBlock();
    drawBlock();
}

// Up to the block's first line, and everything below it cleared.
void CliOutput::clearBlock()
{
    if (blockLines > 0)
        writeOut(QStringLiteral("\033[%1A\r\033[J").arg(blockLines));
    blockLines = 0;
}

void CliOutput::drawBlock()
{
    if (!usesStatusBlock() || blockPorts.isEmpty())
        return;
    // A line wider than the terminal would wrap and throw the count off.
    const int width = std::max(20, terminalWidth() - 1);
    QString block;
    for (const QString &port : std::as_const(blockPorts))
        block +=
            (port + QStringLiteral("  ") + blockText.value(port)).left(width) + QStringLiteral("\033[K\n");
    writeOut(block);
    blockLines = int(blockPorts.size());
    sinceDraw.start();
}

int CliOutput::terminalWidth() const
{
#ifdef Q_OS_UNIX
    winsize size{};
    if (::ioctl(fileno(stdout), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    return 80;
}

bool CliOutput::writeOut(const QString &text) { return writeBytes(text.toLocal8Bit()); }

bool CliOutput::writeBytes(const QByteArray &bytes)
{
    if (outputClosed)
        return false;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
        && std::fflush(stdout) == 0)
        return true;
    // Whoever read the output is gone: going on would flash a board no one
    // hears of. The run ends as if interrupted and releases the board.
    outputClosed = true;
    emit closedUnderRun();
    return false;
}

void CliOutput::writeErr(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

bool CliOutput::openLogFile(const QString &path, QString *why)
{
    logFile.setFileName(path);
    if (QFileInfo(path).isDir()
        || !logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        *why = QFileInfo(path).isDir() ? QStringLiteral("it is a directory") : logFile.errorString();
        return false;
    }
    return true;
}

void CliOutput::record(const QString &port, const QString &text)
{
    const QString shown = printableText(text);
    if (logFile.isOpen()) {
        const QString line =
            QDateTime::currentDateTime().toString(QStringLiteral("[yyyy-MM-dd hh:mm:ss.zzz] "))
            + (port.isEmpty() ? QString() : port + QStringLiteral(": ")) + shown + QLatin1Char('\n');
        logFile.write(line.toUtf8());
        logFile.flush();
    }
    if (!sessionLog || sessionLogOff)
        return;
    const QString view =
        QString::fromLatin1(kToolName) + (port.isEmpty() ? QString() : QLatin1Char(' ') + port);
    if (sessionLog->write(view, shown))
        return;
    // Said once; the run goes on without it, as the window's does.
    sessionLogOff = true;
    writeErr(QStringLiteral("The session log is off: %1 cannot be written.\n")
                 .arg(QDir::toNativeSeparators(sessionLog->directory())));
}
