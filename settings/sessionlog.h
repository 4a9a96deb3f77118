#pragma once
// The session log: every line the configuration views show also goes to a
// file of the day in the user's state directory, with the time, so what a
// run said is still there after the window (or the program) is gone.

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>

class SessionLog
{
public:
    // Files of days more than this far back are removed when a log opens.
    static constexpr int keepDays = 14;

    // Logs into `directory`, made when missing; prunes the files of days
    // before `today` - keepDays.
    explicit SessionLog(const QString &directory, const QDate &today = QDate::currentDate());

    // "$XDG_STATE_HOME/tessalink" (by default "~/.local/state/tessalink");
    // on Windows the application's local data directory plus "/log".
    static QString defaultDirectory();
    // "tessalink-YYYY-MM-DD.log"
    static QString fileNameFor(const QDate &day);

    QString directory() const { return dir; }
    // Appends "[hh:mm:ss.zzz] view: text" to the file of `when`'s day and
    // hands it to the system at once, so a crash loses no line. False when
    // the file cannot be written.
    bool write(const QString &view, const QString &text,
               const QDateTime &when = QDateTime::currentDateTime());

private:
    void prune(const QDate &today);
    bool openFor(const QDate &day);

    QString dir;
    QFile file;
    QDate fileDay;
};

// The program's session log, set once at start-up; null when lines are not
// logged (tests, the command line).
extern SessionLog *sessionLog;
