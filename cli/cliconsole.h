#pragma once
// tessalink-cli console: the board's serial console from a shell or a
// script. On a terminal it is an interactive terminal (raw keys, Ctrl+]
// quits); with --expect it waits for the board's output to match, with
// --send it types, steps in the order given, so a CI job can flash, boot
// and wait for "login:".

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// Exit codes of the console beyond the command line's own.
enum ConsoleExitCode {
    ConsoleTimedOut = 124, // an --expect was not met in time
};

// One step of a scripted console: text to wait for, or bytes to send.
struct ConsoleStep {
    enum Kind { Expect, Send } kind = Expect;
    QRegularExpression pattern; // Expect
    int timeoutMs = 10000;      // Expect
    QByteArray bytes;           // Send
};

struct ConsoleOptions {
    QString port;
    int baud = 115200;
    QList<ConsoleStep> steps;
    QString rawLog;  // every byte received
    QString textLog; // the lines received, each after its time
    bool help = false;
};

// Parses the arguments after "console"; an error text when they are wrong.
std::variant<ConsoleOptions, QString> parseConsoleArguments(const QStringList &arguments);

// "\r", "\n", "\t", "\e", "\\" and "\xHH" in a --send text, as bytes.
QByteArray unescapeConsoleText(const QString &text);

// The board's output as a script's log shows it: control characters
// escaped (\r before \n dropped, \e, \xHH), valid UTF-8 kept.
QString escapedConsoleText(const QByteArray &bytes);

// What the console's interactive mode writes to the user's terminal: the
// board's bytes without the control strings (OSC, DCS, APC, PM, SOS) that
// would retitle the terminal, set its clipboard or make it answer.
class ConsoleOutputFilter
{
public:
    QByteArray filter(const QByteArray &bytes);

private:
    enum class State { Text, Escape, String, StringEscape };
    State state = State::Text;
};

QString consoleHelp();

// Runs the console; the exit code.
int runConsole(const QStringList &arguments);
