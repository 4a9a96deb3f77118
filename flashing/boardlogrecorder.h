#pragma once
// Writes each line the board link reports to the session log once, tagged
// "board", however many views show it. The views record only their own
// lines, tagged with their view.

#include <QObject>
#include <QString>

class BoardLink;
class SessionLog;

class BoardLogRecorder : public QObject
{
    Q_OBJECT
public:
    // Records the lines of `link` into `log` (the program's sessionLog when
    // not given); nothing is recorded while there is no log.
    explicit BoardLogRecorder(BoardLink *link, QObject *parent = nullptr, SessionLog *log = nullptr);

    static QString tag() { return QStringLiteral("board"); }

private:
    void record(const QString &text);

    SessionLog *givenLog = nullptr;
    // Set once the log could not take a line, which then stops trying.
    bool off = false;
};
