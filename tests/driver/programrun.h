#pragma once
// Runs the real program under the driver (driver.cpp) for end-to-end tests:
// a private home, configuration, runtime and temporary directory below
// `work`, the offscreen platform, the simulated board, and a script.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

struct ProgramRun {
    QString work;            // scratch directory; the board keeps its files in work/store
    QString program;         // the executable
    QString driverLibrary;   // libtessalink_driver.so, readable by whoever runs the program
    QStringList runAs;       // a command that runs the rest as another user, or empty
    QString board = QStringLiteral("210");

    // Creates the private directories; false when it cannot.
    bool prepare() const
    {
        QDir dir(work);
        for (const char *name : {"home", "config", "runtime", "tmp", "store"}) {
            if (!dir.mkpath(QString::fromLatin1(name)))
                return false;
        }
        return QFile::setPermissions(dir.filePath("runtime"),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString storeDirectory() const { return QDir(work).filePath("store"); }
    QString configDirectory() const { return QDir(work).filePath("config"); }

    // Runs the program with `script`; its exit code, or -1 when it could not
    // be started, crashed or had to be killed after `timeoutMs`.
    int run(const QByteArray &script, int timeoutMs = 180000) const
    {
        const QDir dir(work);
        QFile file(dir.filePath("script.txt"));
        if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
            return -1;
        file.close();
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        // Also keeps the single-instance guard's keys apart from other runs.
        env.insert("TMPDIR", dir.filePath("tmp"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TESSALINK_SIMULATED_BOARD", board);
        env.insert("TESSALINK_SIMULATED_BOARD_STORE", storeDirectory());
        env.insert("TESSALINK_DRIVER_SCRIPT", file.fileName());
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (qEnvironmentVariableIsSet(name))
                env.insert(name, qEnvironmentVariable(name));
        }
        // Preloaded into the program only, through env, not into runAs.
        QStringList command = runAs;
        command << "env" << "LD_PRELOAD=" + driverLibrary << program;
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(command.takeFirst(), command);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};
