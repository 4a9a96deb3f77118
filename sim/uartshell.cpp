#include "sim/uartshell.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

constexpr char Escape = 0x1b;

QByteArray left(int columns)
{
    if (columns <= 0)
        return {};
    return columns == 1 ? QByteArray("\b") : "\x1b[" + QByteArray::number(columns) + 'D';
}

QByteArray right(int columns)
{
    return columns <= 0 ? QByteArray() : "\x1b[" + QByteArray::number(columns) + 'C';
}

// Text the board prints of what the host sent it: without control
// characters, which would act on the terminal.
QString printable(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out.append(c);
    }
    return out.trimmed();
}

} // namespace

UartShell::Facts UartShell::Facts::fromStore(const QString &storeDirectory, const QString &cpu)
{
    Facts facts;
    facts.cpu = cpu;
    QFile kernel(QDir(storeDirectory).filePath(QStringLiteral("kern")));
    if (kernel.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&kernel);
        facts.kernelSize = kernel.size();
        facts.kernelSha256 = hash.result().toHex();
    }
    QFile commandLine(QDir(storeDirectory).filePath(QStringLiteral("cmdl")));
    if (commandLine.open(QIODevice::ReadOnly))
        facts.commandLine = printable(QString::fromUtf8(commandLine.read(4096)));
    return facts;
}

QByteArray UartShell::powerUp()
{
    mode = Mode::Off;
    line.clear();
    cursor = 0;
    return "\r\nHyperload v2.1 (Corvidstone development board)\r\n"
           "USB download mode: waiting for the host.\r\n";
}

QList<QByteArray> UartShell::boot(const Facts &bootFacts)
{
    facts = bootFacts;
    mode = Mode::Login;
    line.clear();
    cursor = 0;
    const QByteArray commandLine = facts.commandLine.toUtf8();
    QList<QByteArray> lines{"\r\nHyperload: booting the system in flash\r\n"};
    if (facts.kernelSize >= 0)
        lines << "Kernel: " + QByteArray::number(facts.kernelSize) + " bytes, SHA-256 " + facts.kernelSha256
                     + "\r\n";
    else
        lines << QByteArray("Kernel: none in flash; starting the simulated system anyway\r\n");
    lines << "Command line: " + (commandLine.isEmpty() ? QByteArray("(none)") : commandLine) + "\r\n"
          << "Starting kernel ...\r\n\r\n"
          << "[    0.000000] Booting Linux on physical CPU 0x0\r\n"
          << "[    0.000000] Linux version 3.0.8-sim (simulated Corvidstone board)\r\n"
          << "[    0.000000] CPU: " + facts.cpu.toUtf8() + "\r\n"
          << "[    0.000000] Kernel command line: " + commandLine + "\r\n"
          << "[    0.412734] Freeing init memory: 216K\r\n"
          << "\r\nCorvidstone GNU/Linux (simulated) ttySAC0\r\n\r\n"
          << QByteArray(loginPrompt);
    return lines;
}

QByteArray UartShell::promptText() const { return mode == Mode::Shell ? prompt : loginPrompt; }

QByteArray UartShell::feed(const QByteArray &typed)
{
    if (mode == Mode::Off)
        return {};
    QByteArray out;
    QByteArray utf8;
    for (const char c : typed) {
        if (!pendingEscape.isEmpty() || c == Escape) {
            pendingEscape.append(c);
            // ESC [ or ESC O, parameters, then a final byte.
            const bool complete = pendingEscape.size() >= 3 && uchar(c) >= 0x40 && uchar(c) <= 0x7e;
            if (complete || pendingEscape.size() > 8 || (pendingEscape.size() == 2 && c != '[' && c != 'O')) {
                out += escape(pendingEscape);
                pendingEscape.clear();
            }
            continue;
        }
        if (uchar(c) >= 0x80) {
            // A character of several bytes is inserted once it is whole.
            utf8.append(c);
            const QString decoded = QString::fromUtf8(utf8);
            if (!decoded.isEmpty() && !decoded.contains(QChar::ReplacementCharacter)) {
                for (const QChar ch : decoded)
                    out += insert(ch);
                utf8.clear();
            }
            continue;
        }
        out += key(c);
    }
    return out;
}

QByteArray UartShell::key(char c)
{
    const bool afterCarriageReturn = lastWasCarriageReturn;
    lastWasCarriageReturn = c == '\r';
    switch (c) {
    case '\r': return enter();
    case '\n': return afterCarriageReturn ? QByteArray() : enter(); // CR LF is one Enter
    case 0x7f:
    case '\b': return backspace();
    case 0x01: return moveTo(0);                // Ctrl+A
    case 0x05: return moveTo(int(line.size())); // Ctrl+E
    case 0x02: return moveTo(cursor - 1);       // Ctrl+B
    case 0x06: return moveTo(cursor + 1);       // Ctrl+F
    case 0x15: return replaceLine(QString());   // Ctrl+U
    case 0x03:                                  // Ctrl+C
        line.clear();
        cursor = 0;
        return "^C\r\n" + promptText();
    case 0x04: // Ctrl+D on an empty line logs out
        if (mode == Mode::Shell && line.isEmpty())
            return "\r\n" + run(QStringLiteral("exit"));
        return deleteAtCursor();
    default: break;
    }
    if (uchar(c) < 0x20)
        return {};
    return insert(QLatin1Char(c));
}

QByteArray UartShell::escape(const QByteArray &sequence)
{
    const QByteArray body = sequence.mid(2);
    if (body == "A" || body == "B") {
        if (mode != Mode::Shell || history.isEmpty())
            return {};
        historyAt = qBound(0, historyAt + (body == "A" ? -1 : 1), int(history.size()));
        return replaceLine(historyAt < history.size() ? history.at(historyAt) : QString());
    }
    if (body == "C")
        return moveTo(cursor + 1);
    if (body == "D")
        return moveTo(cursor - 1);
    if (body == "H" || body == "1~" || body == "7~")
        return moveTo(0);
    if (body == "F" || body == "4~" || body == "8~")
        return moveTo(int(line.size()));
    if (body == "3~")
        return deleteAtCursor();
    return {};
}

// Written from the cursor on, then back: the rest of the line moves one
// to the right.
QByteArray UartShell::insert(QChar c)
{
    line.insert(cursor, c);
    ++cursor;
    const QString tail = line.mid(cursor);
    return QString(c).toUtf8() + tail.toUtf8() + left(int(tail.size()));
}

QByteArray UartShell::backspace()
{
    if (cursor == 0)
        return {};
    line.remove(cursor - 1, 1);
    --cursor;
    const QString tail = line.mid(cursor);
    return "\b" + tail.toUtf8() + ' ' + left(int(tail.size()) + 1);
}

QByteArray UartShell::deleteAtCursor()
{
    if (cursor >= line.size())
        return {};
    line.remove(cursor, 1);
    const QString tail = line.mid(cursor);
    return tail.toUtf8() + ' ' + left(int(tail.size()) + 1);
}

QByteArray UartShell::moveTo(int position)
{
    position = qBound(0, position, int(line.size()));
    const int delta = position - cursor;
    cursor = position;
    return delta < 0 ? left(-delta) : right(delta);
}

QByteArray UartShell::replaceLine(const QString &text)
{
    QByteArray out = moveTo(0);
    line = text;
    cursor = int(text.size());
    return out + text.toUtf8() + "\x1b[K";
}

QByteArray UartShell::enter()
{
    const QString typed = line.trimmed();
    line.clear();
    cursor = 0;
    if (mode == Mode::Login) {
        if (typed.isEmpty())
            return "\r\n" + QByteArray(loginPrompt);
        mode = Mode::Shell;
        return "\r\nWelcome to the simulated Corvidstone board. Type help for the commands.\r\n"
               + QByteArray(prompt);
    }
    if (!typed.isEmpty()) {
        history.append(typed);
        historyAt = int(history.size());
    }
    QByteArray out = "\r\n" + run(typed);
    if (mode == Mode::Shell)
        out += prompt;
    return out;
}

QByteArray UartShell::run(const QString &command) { return script.run(command); }

// One command of the board, its words as the shell made them.
QByteArray UartShell::command(const QStringList &words, int &status)
{
    const QString name = words.value(0);
    const QString rest = words.mid(1).join(QLatin1Char(' '));
    status = 0;
    if (name.isEmpty())
        return {};
    if (name == QLatin1String("help"))
        return "Commands: help, echo, uname [-a], cat /proc/cmdline, sha256sum /boot/zImage, ls /boot, "
               "clear, exit\r\n";
    if (name == QLatin1String("echo")) {
        if (words.value(1) == QLatin1String("-n"))
            return words.mid(2).join(QLatin1Char(' ')).toUtf8();
        return rest.toUtf8() + "\r\n";
    }
    if (name == QLatin1String("uname"))
        return rest == QLatin1String("-a") ? "Linux corvidstone 3.0.8-sim #1 SMP PREEMPT armv7l GNU/Linux\r\n"
                                           : "Linux\r\n";
    if (words == QStringList{QStringLiteral("cat"), QStringLiteral("/proc/cmdline")})
        return facts.commandLine.toUtf8() + "\r\n";
    if (words == QStringList{QStringLiteral("sha256sum"), QStringLiteral("/boot/zImage")}) {
        status = facts.kernelSize >= 0 ? 0 : 1;
        return facts.kernelSize >= 0 ? facts.kernelSha256 + "  /boot/zImage\r\n"
                                     : "sha256sum: /boot/zImage: No such file or directory\r\n";
    }
    if (name == QLatin1String("ls"))
        return facts.kernelSize >= 0 ? "zImage\r\n" : "\r\n";
    // The console's kernel messages: there are no more to quiet.
    if (name == QLatin1String("dmesg"))
        return {};
    if (name == QLatin1String("clear"))
        return "\x1b[H\x1b[2J";
    if (name == QLatin1String("exit") || name == QLatin1String("logout")) {
        mode = Mode::Login;
        return "logout\r\n\r\n" + QByteArray(loginPrompt);
    }
    status = 127;
    return "-sh: " + name.toUtf8() + ": not found\r\n";
}
