#pragma once
// What a simulated board prints on its debug UART and how it answers what
// is typed there: a Hyperload banner at power-up, a short boot log of what
// the board holds (its kernel's size and SHA-256, its command line) ending
// in a login prompt, then a tiny shell with a line editor that redraws as
// BusyBox's does, and enough of the shell's language (see ShellScript) for
// a board farm's tools to run commands in it. Bytes in, bytes out: it does
// not care who carries them.

#include "sim/shellscript.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class UartShell
{
public:
    // What the boot log tells of the board.
    struct Facts {
        QString cpu;             // "S5PV210 (210)"
        qint64 kernelSize = -1;  // -1: no kernel stored
        QByteArray kernelSha256; // in hex
        QString commandLine;
        // Reads them from a simulated board's store (its files "kern" and
        // "cmdl").
        static Facts fromStore(const QString &storeDirectory, const QString &cpu);
    };

    static constexpr const char *prompt = "root@corvidstone:~# ";
    static constexpr const char *loginPrompt = "corvidstone login: ";

    // The banner; the shell is off until the board boots.
    QByteArray powerUp();
    // The boot log, a line at a time (to be printed with a little time
    // between them), ending in the login prompt.
    QList<QByteArray> boot(const Facts &facts);
    // The answer to bytes typed on the UART.
    QByteArray feed(const QByteArray &typed);

    bool loggedIn() const { return mode == Mode::Shell; }

private:
    enum class Mode { Off, Login, Shell };

    QByteArray key(char c);
    QByteArray escape(const QByteArray &sequence);
    QByteArray enter();
    QByteArray run(const QString &command);
    QByteArray command(const QStringList &words, int &status);
    QByteArray insert(QChar c);
    QByteArray backspace();
    QByteArray deleteAtCursor();
    QByteArray moveTo(int position);
    QByteArray replaceLine(const QString &text);
    QByteArray promptText() const;

    Mode mode = Mode::Off;
    Facts facts;
    ShellScript script{[this](const QStringList &words, int &status) { return command(words, status); }};
    QString line;
    int cursor = 0;
    QByteArray pendingEscape;
    bool lastWasCarriageReturn = false;
    QStringList history;
    int historyAt = 0;
};
