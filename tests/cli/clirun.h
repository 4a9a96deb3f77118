#pragma once
// Running tessalink-cli as a user runs it, against simulated boards: its
// output, its exit code, what the boards stored, and its JSON Lines read
// strictly.

#include "tests/support/patternbytes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>

struct CliResult {
    int code = -1;
    QString out;
    QString err;
};

inline QString cliPath()
{
    return QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath(QStringLiteral("tessalink-cli"));
}

// The session log goes to a directory of the test's, never the user's.
inline QString cliStateHome()
{
    static QTemporaryDir state;
    return state.path();
}

// The environment for a run on the simulated boards of `setting` (none:
// empty, the real USB stack) that stores into `store`.
inline QProcessEnvironment boardEnvironment(const QString &setting, const QString &store)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TESSALINK_SIMULATED_BOARD"));
    if (!setting.isEmpty())
        env.insert(QStringLiteral("TESSALINK_SIMULATED_BOARD"), setting);
    env.insert(QStringLiteral("TESSALINK_SIMULATED_BOARD_STORE"), store);
    env.insert(QStringLiteral("XDG_STATE_HOME"), cliStateHome());
    return env;
}

// A board setting as the tests use it: quick to report idle, back at once.
inline QString boardSetting(const QString &cpu, const QString &emmc = QString(),
                            const QString &extra = QString())
{
    QString setting = cpu;
    if (!emmc.isEmpty())
        setting += QStringLiteral(",emmc=") + emmc;
    return setting + QStringLiteral(",busy=1,reset=0") + extra;
}

// A simulated bus with no board on it for the length of any test.
inline QString noBoardSetting() { return QStringLiteral("210,arrive=3600000"); }

inline void startCli(QProcess &process, const QStringList &args, const QProcessEnvironment &env)
{
    process.setProcessEnvironment(env);
    process.start(cliPath(), args);
}

inline CliResult runCli(const QStringList &args, const QProcessEnvironment &env, int timeoutMs = 60000)
{
    QProcess process;
    startCli(process, args, env);
    CliResult result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// Sends `signal` to the program, and to nothing else should it have ended.
inline bool signalCli(const QProcess &process, int signal)
{
    const qint64 pid = process.processId();
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

// A Linux images directory with a root file system of `rootFsSize`, and
// `extraLines` in its configuration file.
inline void writeLinuxImages(const QString &dir, int rootFsSize, const QByteArray &extraLines = QByteArray())
{
    writeFile(dir + QStringLiteral("/Corvidstone.ini"),
              extraLines
                  + "Linux-BootLoader = u-boot.bin\r\n"
                    "Linux-Kernel = linux\\zImage\r\n"
                    "Linux-CommandLine = console=ttySAC0\r\n"
                    "Linux-RootFs-InstallImage = linux\\rootfs.img\r\n");
    writeFile(dir + QStringLiteral("/u-boot.bin"), patternBytes(3000, 1));
    writeFile(dir + QStringLiteral("/linux/zImage"), patternBytes(70000, 2));
    writeFile(dir + QStringLiteral("/linux/rootfs.img"), patternBytes(rootFsSize, 3));
}

// What a board keeps of a run: every stored file, and the operations in
// the order it took them.
inline std::map<QString, QByteArray> storeContents(const QString &dir)
{
    std::map<QString, QByteArray> contents;
    for (const QString &name : QDir(dir).entryList(QDir::Files)) {
        QFile file(QDir(dir).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray data = file.readAll();
        if (name == QLatin1String("commands.log")) {
            QByteArrayList operations;
            for (const QByteArray &line : data.split('\n')) {
                if (line.startsWith("CRVS "))
                    operations << line;
            }
            data = operations.join('\n');
        }
        contents[name] = data;
    }
    return contents;
}

// The operations a board took ("CRVS kern 11170" as "kern"), in order.
inline QStringList operationTags(const QString &storeDir)
{
    QStringList tags;
    QFile log(QDir(storeDir).filePath(QStringLiteral("commands.log")));
    if (!log.open(QIODevice::ReadOnly))
        return tags;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (line.startsWith("CRVS "))
            tags << QString::fromLatin1(line.mid(5, 4));
    }
    return tags;
}

// `out` read as JSON Lines, strictly: every line one JSON object, no blank
// line, the last line ended. Empty, with `why` set, at the first fault.
inline QList<QJsonObject> jsonLines(const QString &out, QString *why)
{
    QList<QJsonObject> events;
    if (!out.endsWith(QLatin1Char('\n'))) {
        *why = QStringLiteral("the output does not end with a line end: ") + out.right(200);
        return {};
    }
    const QStringList lines = out.left(out.size() - 1).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            *why = QStringLiteral("not a JSON object: \"%1\"").arg(line);
            return {};
        }
        events << doc.object();
    }
    return events;
}
