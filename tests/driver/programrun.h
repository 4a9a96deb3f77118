#pragma once
// Runs the real program under the driver (driver.cpp) for end-to-end tests:
// a private home, configuration, runtime and temporary directory below
// `work`, the offscreen platform with one screen of a given size and scale,
// the simulated board, and a script.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QStringList>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define PROGRAMRUN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PROGRAMRUN_ASAN 1
#endif
#endif
#ifdef PROGRAMRUN_ASAN
#include <dlfcn.h>
#include <sanitizer/asan_interface.h>
#endif

struct ProgramRun {
    QString work;            // scratch directory; the board keeps its files in work/store
    QString program;         // the executable
    QString driverLibrary;   // libtessalink_driver.so, readable by whoever runs the program
    QStringList runAs;       // a command that runs the rest as another user, or empty
    QString board = QStringLiteral("210");   // empty: no simulated board
    QByteArray output;       // what the driver printed in the last run
    QStringList extraEnvironment;   // "NAME=value" entries the program also gets
    // The screen, in pixels, and the desktop's scale; a screen the main
    // window fits on unless a test says otherwise.
    QSize screen = QSize(1920, 1080);
    QString scale = QStringLiteral("1");
    bool runtimeDirectory = true; // XDG_RUNTIME_DIR given, as a desktop does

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
    QString runtimeDirectoryPath() const { return QDir(work).filePath("runtime"); }

    // The offscreen platform's description of the screen, written into `work`.
    QString screenConfiguration() const
    {
        const QString path = QDir(work).filePath("screen.json");
        QFile file(path);
        const QByteArray json = QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, )"
                                               R"("width": %1, "height": %2, "logicalDpi": 96, )"
                                               R"("logicalBaseDpi": 96, "dpr": 1}]})")
                                    .arg(screen.width())
                                    .arg(screen.height())
                                    .toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
            return QString();
        return path;
    }
    QString configDirectory() const { return QDir(work).filePath("config"); }

    // What LD_PRELOAD must hold. An address-sanitized driver needs the
    // sanitizer's runtime loaded before anything else in the program, and
    // an instrumented program refuses to start otherwise; this process is
    // built the same way, so it names the runtime it runs with.
    QString preload() const
    {
#ifdef PROGRAMRUN_ASAN
        Dl_info info{};
        if (dladdr(reinterpret_cast<void *>(&__asan_address_is_poisoned), &info) == 0
            || !info.dli_fname || !QFile::exists(QFile::decodeName(info.dli_fname))) {
            qWarning("the address sanitizer's runtime library cannot be found");
            return QString();
        }
        return QFile::decodeName(info.dli_fname) + QLatin1Char(':') + driverLibrary;
#else
        return driverLibrary;
#endif
    }

    // The program's environment with `scriptFile` as its script.
    QProcessEnvironment environment(const QString &scriptFile) const
    {
        const QDir dir(work);
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        if (runtimeDirectory)
            env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        // Where the single-instance guard goes without a runtime directory.
        env.insert("TMPDIR", dir.filePath("tmp"));
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screenConfiguration());
        env.insert("QT_SCALE_FACTOR", scale);
        if (!board.isEmpty()) {
            env.insert("TESSALINK_SIMULATED_BOARD", board);
            env.insert("TESSALINK_SIMULATED_BOARD_STORE", storeDirectory());
        }
        env.insert("TESSALINK_DRIVER_SCRIPT", scriptFile);
        for (const QString &entry : extraEnvironment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (qEnvironmentVariableIsSet(name))
                env.insert(name, qEnvironmentVariable(name));
        }
        return env;
    }

    // Starts the program with `script` (not waiting for it); false when it
    // could not.
    bool start(QProcess &process, const QByteArray &script) const
    {
        QFile file(QDir(work).filePath("script.txt"));
        const QString libraries = preload();
        if (libraries.isEmpty() || !file.open(QIODevice::WriteOnly)
            || file.write(script) != script.size())
            return false;
        file.close();
        // Preloaded into the program only, through env, not into runAs.
        QStringList command = runAs;
        command << "env" << "LD_PRELOAD=" + libraries << program;
        process.setProcessEnvironment(environment(file.fileName()));
        process.start(command.takeFirst(), command);
        return process.waitForStarted();
    }

    // Runs the program with `script`; its exit code, or -1 when it could not
    // be started, crashed or had to be killed after `timeoutMs`. What the
    // driver printed is kept in `output`; the program's log passes through.
    int run(const QByteArray &script, int timeoutMs = 180000)
    {
        output.clear();
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!start(process, script))
            return -1;
        const bool finished = process.waitForFinished(timeoutMs);
        if (!finished) {
            process.kill();
            process.waitForFinished();
        }
        output = process.readAllStandardOutput();
        std::fputs(output.constData(), stderr);
        if (!finished)
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // What the last run's `show NAME` steps printed, in order.
    QStringList shown(const QString &name) const { return printed("show " + name + ": "); }

    // "TITLE|TEXT" of every message box the last run came across, in order.
    QStringList boxes() const { return printed(QStringLiteral("box: ")); }

    // The rest of every line the last run printed that starts with `prefix`.
    QStringList printed(const QString &prefix) const
    {
        QStringList values;
        for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
            if (line.startsWith(prefix))
                values << line.mid(prefix.size());
        }
        return values;
    }
};
