#pragma once
// Everything tessalink-cli writes goes through here: JSON Lines on stdout
// with --json (and nothing else there), otherwise text lines for a person;
// messages on stderr; the lines of every board, with the time and the port,
// in the session log and a --log file. Text from outside (a board, a file
// name) is written with its control characters escaped, so it cannot move
// the cursor or retitle the terminal. A stdout that was closed ends the
// run as an interruption would.

#include "cli/clioutcome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class SessionLog;

// `text` with every control character (C0, DEL, C1) written as \xHH, so
// that it prints as text on a terminal.
QString printableText(const QString &text);

class CliOutput : public QObject
{
    Q_OBJECT
public:
    enum Style { Terminal, Plain, Json };
    // The version of the JSON Lines schema the README and the manual page
    // document; it changes only when an event or member changes meaning
    // or goes away, not when one is added.
    static constexpr int schemaVersion = 1;

    CliOutput(Style style, bool stderrOnTerminal, QObject *parent = nullptr);
    ~CliOutput() override;

    Style style() const { return outputStyle; }
    bool json() const { return outputStyle == Json; }

    // The first event: the tool, its version, the schema and the command.
    void start(const QString &command);
    // The last event: the run's outcome; said once, later calls do nothing.
    void finishRun(const CliOutcome &outcome);

    // One JSON object with "event" and "time" added (--json only).
    void event(const QString &name, QJsonObject fields);
    // A line on stdout for a person (not with --json), after "port: " when
    // a port is given and `showPort`; recorded in the logs with the port.
    void print(const QString &text, const QString &port = QString(), bool showPort = true);
    // A line of tab-separated fields (a summary line): on stdout, or on
    // stderr with --json; recorded.
    void printFields(const QStringList &fields);
    // A line on stderr, whatever the style; recorded likewise.
    void printError(const QString &text, const QString &port = QString(), bool showPort = true);
    // Text as it is, on stdout, for a progress line that draws itself.
    void writeRaw(const QString &text);

    // On a terminal with several boards: the block of one line per board,
    // redrawn in place below the other lines. `force` draws at once,
    // otherwise at most every tenth of a second.
    void setStatus(const QString &port, const QString &text, bool force = false);
    bool usesStatusBlock() const { return outputStyle == Terminal && blockWanted; }
    void useStatusBlock(bool on) { blockWanted = on; }

    // The session log the window writes too, and a file of the user's own.
    void setSessionLog(SessionLog *log) { sessionLog = log; }
    bool openLogFile(const QString &path, QString *why);
    void record(const QString &port, const QString &text);

    // Whether stdout was closed under the run (a pipe whose reader left).
    bool closed() const { return outputClosed; }

signals:
    // stdout was closed: the run is to end as interrupted.
    void closedUnderRun();

private:
    bool writeOut(const QString &text);
    bool writeBytes(const QByteArray &bytes);
    void writeErr(const QString &text);
    void clearBlock();
    void drawBlock();
    int terminalWidth() const;

    Style outputStyle;
    bool errorsOnTerminal;
    bool outputClosed = false;
    bool runFinished = false;
    bool blockWanted = false;
    QStringList blockPorts;
    QMap<QString, QString> blockText;
    int blockLines = 0;
    QElapsedTimer sinceDraw;
    SessionLog *sessionLog = nullptr;
    bool sessionLogOff = false;
    QFile logFile;
};
