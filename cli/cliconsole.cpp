#include "cli/cliconsole.h"

#include "cli/clisession.h"
#include "process/terminationsignals.h"
#include "serialterm/serialport.h"
#include "serialterm/shownlines.h"
#include "serialterm/terminallog.h"
#include "serialterm/terminalparser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#include <cctype>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Ctrl+], as telnet has it: no board's console uses it.
constexpr char quitKey = 0x1d;
// How much of the board's output an --expect looks back on.
constexpr qsizetype expectWindow = 1 << 20;

void printErr(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

void writeOut(const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
#else
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
#endif
}

int consoleUsageError(const QString &text)
{
    printErr(QStringLiteral("tessalink-cli: %1\nTry 'tessalink-cli console --help'.").arg(text));
    return ExitUsage;
}

// The value of "--name VALUE" or "--name=VALUE" at `i`, which moves past it.
std::optional<QString> valueOf(const QStringList &arguments, qsizetype &i, const QString &name)
{
    const QString argument = arguments.at(i);
    if (argument.startsWith(name + QLatin1Char('=')))
        return argument.mid(name.size() + 1);
    if (argument != name)
        return std::nullopt;
    if (i + 1 >= arguments.size())
        return QString(); // reported as missing
    return arguments.at(++i);
}

// The lines as the board shows them, escape sequences left out, for an
// --expect to match.
class ShownText
{
public:
    void feed(const QByteArray &bytes)
    {
        const QString decoded = decoder.decode(bytes);
        for (const TerminalPiece &piece : parser.feed(decoded)) {
            if (piece.kind == TerminalPiece::Text)
                text += piece.text;
            else if (piece.kind == TerminalPiece::LineFeed)
                text += QLatin1Char('\n');
        }
        if (text.size() > expectWindow)
            text = text.right(expectWindow);
    }
    QString text;

private:
    QStringDecoder decoder{QStringConverter::Utf8};
    TerminalParser parser;
};

#ifdef Q_OS_UNIX
// The user's terminal in raw mode while the console runs.
class RawTerminal
{
public:
    RawTerminal()
    {
        if (::tcgetattr(STDIN_FILENO, &saved) != 0)
            return;
        termios raw = saved;
        ::cfmakeraw(&raw);
        active = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawTerminal()
    {
        if (active)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    RawTerminal(const RawTerminal &) = delete;
    RawTerminal &operator=(const RawTerminal &) = delete;

private:
    termios saved{};
    bool active = false;
};
#endif

int reportOpenFailure(const SerialPort &port)
{
    QString reason;
    int code = ExitBoardFailed;
    switch (port.openFailure()) {
    case SerialPort::NoSuchPort:
        reason = QStringLiteral("there is no such port");
        code = ExitNoBoard;
        break;
    case SerialPort::PermissionDenied:
        reason =
            QStringLiteral("permission denied (the device belongs to the group %1)").arg(port.deviceGroup());
        code = ExitAccessDenied;
        break;
    case SerialPort::PortBusy:
        reason = port.holder().known() ? QStringLiteral("the port is busy; %1 (process %2) is using it")
                                             .arg(escapedConsoleText(port.holder().program.toUtf8()))
                                             .arg(port.holder().pid)
                                       : QStringLiteral("the port is busy; another program is using it");
        code = ExitAccessDenied;
        break;
    default: reason = port.errorString(); break;
    }
    printErr(QStringLiteral("tessalink-cli: the port %1 cannot be opened: %2.").arg(port.portName(), reason));
    return code;
}

} // namespace

QString consoleHelp()
{
    return QStringLiteral(
        "Usage: tessalink-cli console PORT [--baud N] [--log FILE] [--log-lines FILE]\n"
        "                            [[--timeout S] --expect REGEX | --send TEXT]...\n"
        "The board's serial console on PORT (a name such as ttyUSB0, or a path).\n\n"
        "Without --expect or --send, an interactive terminal: keys go to the board as typed,\n"
        "what the board prints comes to this terminal, and Ctrl+] quits.\n\n"
        "With them, a script, step by step in the order given:\n"
        "  --expect REGEX   wait until the board's output (escape sequences left out) matches\n"
        "                   the regular expression; the next one looks at what came after the\n"
        "                   match, or after the last --send\n"
        "  --timeout S      how long each --expect after it waits, in seconds (default 10)\n"
        "  --send TEXT      type TEXT, then Enter (a carriage return); \\r \\n \\t \\e \\\\ and\n"
        "                   \\xHH stand for those bytes, and a TEXT ending in \\c is sent\n"
        "                   without the Enter\n"
        "The board's output is printed as it comes, with its control characters escaped.\n\n"
        "  --baud N         the speed (default 115200), 8 data bits, no parity, 1 stop bit\n"
        "  --log FILE       add every byte received to FILE\n"
        "  --log-lines FILE add the received lines to FILE, each after its time\n\n"
        "Exit codes:\n"
        "  0    every --expect matched (or the interactive console was quit)\n"
        "  124  an --expect did not match within its time-out\n"
        "  1    the port failed or went away\n"
        "  2    usage error\n"
        "  3    there is no such port\n"
        "  4    access denied, or the port is busy (held by another program, which is named\n"
        "       where it can be told)\n"
        "  130  interrupted (SIGINT, SIGTERM)\n");
}

QByteArray unescapeConsoleText(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '\\' || i + 1 >= in.size()) {
            out.append(c);
            continue;
        }
        const char next = in.at(++i);
        switch (next) {
        case 'r': out.append('\r'); break;
        case 'n': out.append('\n'); break;
        case 't': out.append('\t'); break;
        case 'e': out.append('\x1b'); break;
        case '\\': out.append('\\'); break;
        case 'x': {
            // Two hexadecimal digits exactly: a number parser would also
            // take a sign or a blank there, and send a byte not written.
            const QByteArray digits = in.mid(i + 1, 2);
            if (digits.size() == 2 && std::isxdigit(uchar(digits[0])) && std::isxdigit(uchar(digits[1]))) {
                out.append(char(digits.toInt(nullptr, 16)));
                i += 2;
            } else {
                out.append("\\x");
            }
            break;
        }
        default: out.append('\\').append(next); break;
        }
    }
    return out;
}

QString escapedConsoleText(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (u == '\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue;
        if (u == '\n' || u == '\t' || (u >= 0x20 && u != 0x7f && !(u >= 0x80 && u < 0xa0)))
            out.append(c);
        else if (u == 0x1b)
            out.append(QLatin1String("\\e"));
        else if (u == '\r')
            out.append(QLatin1String("\\r"));
        else
            out.append(QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0')));
    }
    return out;
}

QByteArray ConsoleOutputFilter::filter(const QByteArray &bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        switch (state) {
        case State::Text:
            if (c == '\x1b')
                state = State::Escape;
            else
                out.append(c);
            break;
        case State::Escape:
            // ESC ] (OSC), P (DCS), _ (APC), ^ (PM), X (SOS) open a string
            // that runs to BEL or ESC backslash.
            if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
                state = State::String;
            } else {
                out.append('\x1b').append(c);
                state = State::Text;
            }
            break;
        case State::String:
            if (c == '\x07')
                state = State::Text;
            else if (c == '\x1b')
                state = State::StringEscape;
            break;
        case State::StringEscape: state = c == '\\' ? State::Text : State::String; break;
        }
    }
    return out;
}

std::variant<ConsoleOptions, QString> parseConsoleArguments(const QStringList &arguments)
{
    ConsoleOptions options;
    int timeoutMs = 10000;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            return options;
        }
        if (const auto value = valueOf(arguments, i, QStringLiteral("--baud"))) {
            bool ok = false;
            options.baud = value->toInt(&ok);
            if (!ok || options.baud <= 0)
                return QStringLiteral("--baud needs a speed in baud.");
        } else if (const auto timeout = valueOf(arguments, i, QStringLiteral("--timeout"))) {
            bool ok = false;
            const double seconds = timeout->toDouble(&ok);
            if (!ok || seconds <= 0 || seconds > 24 * 3600)
                return QStringLiteral("--timeout needs a number of seconds.");
            timeoutMs = int(seconds * 1000);
        } else if (const auto expect = valueOf(arguments, i, QStringLiteral("--expect"))) {
            ConsoleStep step;
            step.pattern = QRegularExpression(*expect);
            step.timeoutMs = timeoutMs;
            if (expect->isEmpty() || !step.pattern.isValid())
                return QStringLiteral("--expect needs a regular expression: %1")
                    .arg(step.pattern.errorString());
            options.steps.append(step);
        } else if (const auto send = valueOf(arguments, i, QStringLiteral("--send"))) {
            ConsoleStep step;
            step.kind = ConsoleStep::Send;
            QString text = *send;
            const bool noEnter = text.endsWith(QLatin1String("\\c"));
            if (noEnter)
                text.chop(2);
            step.bytes = unescapeConsoleText(text) + (noEnter ? QByteArray() : QByteArray("\r"));
            options.steps.append(step);
        } else if (const auto raw = valueOf(arguments, i, QStringLiteral("--log"))) {
            if (raw->isEmpty())
                return QStringLiteral("--log needs a file.");
            options.rawLog = *raw;
        } else if (const auto lines = valueOf(arguments, i, QStringLiteral("--log-lines"))) {
            if (lines->isEmpty())
                return QStringLiteral("--log-lines needs a file.");
            options.textLog = *lines;
        } else if (argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
            return QStringLiteral("unknown option \"%1\" for console.").arg(argument);
        } else if (options.port.isEmpty()) {
            options.port = argument;
        } else {
            return QStringLiteral("console takes one port; \"%1\" is one too many.").arg(argument);
        }
    }
    if (options.port.isEmpty())
        return QStringLiteral("console needs a port, such as ttyUSB0.");
    return options;
}

int runConsole(const QStringList &arguments)
{
    const auto parsed = parseConsoleArguments(arguments);
    if (const QString *error = std::get_if<QString>(&parsed))
        return consoleUsageError(*error);
    const ConsoleOptions options = std::get<ConsoleOptions>(parsed);
    if (options.help) {
        std::fputs(consoleHelp().toLocal8Bit().constData(), stdout);
        return ExitOk;
    }
    const bool interactive = options.steps.isEmpty();
#ifdef Q_OS_UNIX
    if (interactive && !::isatty(STDIN_FILENO))
        return consoleUsageError(
            QStringLiteral("console needs a terminal to type on, or --expect and --send steps."));
#endif

    TerminalLog rawLog;
    TerminalLog textLog;
    if (!options.rawLog.isEmpty() && !rawLog.open(options.rawLog, TerminalLog::RawBytes)) {
        printErr(QStringLiteral("tessalink-cli: %1").arg(rawLog.errorString()));
        return ExitFileProblem;
    }
    if (!options.textLog.isEmpty() && !textLog.open(options.textLog, TerminalLog::TextLines)) {
        printErr(QStringLiteral("tessalink-cli: %1").arg(textLog.errorString()));
        return ExitFileProblem;
    }
    ShownLines lines([&textLog](const QString &text, const QDateTime &at) { textLog.writeLine(text, at); });

    SerialPort::Settings settings;
    settings.baudRate = options.baud;
    SerialPort port(options.port, settings, SerialPort::EventDriven);
    if (!port.open())
        return reportOpenFailure(port);

    TerminationSignals stop;
    QEventLoop loop;
    int exitCode = ExitOk;
    const auto end = [&](int code) {
        exitCode = code;
        loop.quit();
    };
    QObject::connect(&stop, &TerminationSignals::arrived, &loop, [&] { end(ExitInterrupted); });
    QObject::connect(&port, &SerialPort::lost, &loop, [&] {
        printErr(
            QStringLiteral("\r\ntessalink-cli: the port %1 is no longer available.").arg(port.portName()));
        end(ExitBoardFailed);
    });

    ShownText shown;
    ConsoleOutputFilter screen;
    qsizetype next = 0;
    QTimer expectTimer;
    expectTimer.setSingleShot(true);
    // Runs the sends up to the next --expect, which is then checked against
    // what came already; the console ends after the last step.
    const std::function<void()> advance = [&] {
        while (next < options.steps.size()) {
            const ConsoleStep &step = options.steps.at(next);
            if (step.kind == ConsoleStep::Send) {
                // What an --expect after it looks at is the answer to it.
                port.write(step.bytes);
                shown.text.clear();
                ++next;
                continue;
            }
            const QRegularExpressionMatch match = step.pattern.match(shown.text);
            if (!match.hasMatch()) {
                if (!expectTimer.isActive())
                    expectTimer.start(step.timeoutMs);
                return;
            }
            expectTimer.stop();
            shown.text = shown.text.mid(match.capturedEnd());
            ++next;
        }
        end(ExitOk);
    };
    QObject::connect(&expectTimer, &QTimer::timeout, &loop, [&] {
        printErr(QStringLiteral("\ntessalink-cli: no match for \"%1\" within %2 s.")
                     .arg(options.steps.at(next).pattern.pattern())
                     .arg(options.steps.at(next).timeoutMs / 1000.0));
        end(ConsoleTimedOut);
    });
    QObject::connect(&port, &SerialPort::readyRead, &loop, [&] {
        const QByteArray bytes = port.readAll();
        rawLog.writeRaw(bytes);
        if (textLog.isOpen())
            lines.feed(bytes);
        if (interactive) {
            writeOut(screen.filter(bytes));
            return;
        }
        writeOut(escapedConsoleText(bytes).toUtf8());
        shown.feed(bytes);
        advance();
    });

#ifdef Q_OS_UNIX
    std::unique_ptr<RawTerminal> raw;
    std::unique_ptr<QSocketNotifier> keys;
    if (interactive) {
        printErr(QStringLiteral("Connected to %1 at %2 baud. Ctrl+] quits.")
                     .arg(port.portName())
                     .arg(options.baud));
        raw = std::make_unique<RawTerminal>();
        keys = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(keys.get(), &QSocketNotifier::activated, &loop, [&] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                end(ExitOk);
                return;
            }
            QByteArray typed(buffer, qsizetype(n));
            const qsizetype quit = typed.indexOf(quitKey);
            if (quit >= 0)
                typed.truncate(quit);
            if (!typed.isEmpty())
                port.write(typed);
            if (quit >= 0)
                end(ExitOk);
        });
    } else {
        QTimer::singleShot(0, &loop, advance);
    }
#else
    if (!interactive)
        QTimer::singleShot(0, &loop, advance);
#endif
    loop.exec();
#ifdef Q_OS_UNIX
    raw.reset();
    if (interactive)
        printErr(QStringLiteral("\nDisconnected from %1.").arg(port.portName()));
#endif
    // What was typed last reaches the board before the port closes.
    port.device()->waitForBytesWritten(1000);
    port.close();
    return exitCode;
}
