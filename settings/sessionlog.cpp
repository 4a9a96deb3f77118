#include "settings/sessionlog.h"

#include <QDir>
#include <QStandardPaths>

SessionLog *sessionLog = nullptr;

namespace {
const char kFilePrefix[] = "tessalink-";
const char kFileSuffix[] = ".log";
const char kDateFormat[] = "yyyy-MM-dd";
}

SessionLog::SessionLog(const QString &directory, const QDate &today) : dir(directory)
{
    QDir().mkpath(dir);
    prune(today);
}

QString SessionLog::defaultDirectory()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/log");
#else
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tessalink");
#endif
}

QString SessionLog::fileNameFor(const QDate &day)
{
    return QLatin1String(kFilePrefix) + day.toString(QLatin1String(kDateFormat)) + QLatin1String(kFileSuffix);
}

void SessionLog::prune(const QDate &today)
{
    const QDate oldestKept = today.addDays(-keepDays);
    const QString pattern = QLatin1String(kFilePrefix) + QLatin1Char('*') + QLatin1String(kFileSuffix);
    QDir logs(dir);
    const QStringList names = logs.entryList({pattern}, QDir::Files);
    for (const QString &name : names) {
        const QString datePart = name.mid(int(qstrlen(kFilePrefix)), int(qstrlen(kDateFormat)));
        const QDate day = QDate::fromString(datePart, QLatin1String(kDateFormat));
        // Only files this log could have written are ever removed.
        if (day.isValid() && name == fileNameFor(day) && day < oldestKept)
            logs.remove(name);
    }
}

bool SessionLog::openFor(const QDate &day)
{
    if (file.isOpen() && fileDay == day)
        return true;
    file.close();
    fileDay = day;
    file.setFileName(QDir(dir).filePath(fileNameFor(day)));
    return file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

bool SessionLog::write(const QString &view, const QString &text, const QDateTime &when)
{
    if (!openFor(when.date()))
        return false;
    const QString line = QLatin1Char('[') + when.time().toString(QStringLiteral("hh:mm:ss.zzz"))
                         + QStringLiteral("] ") + view + QStringLiteral(": ") + text + QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}
