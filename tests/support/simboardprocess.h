#pragma once
// A tessalink-simboard process for the tests that run the executables: the
// boards it serves outlive each process a test starts, as a board on a
// desk outlives each command typed at it. Stopped (SIGTERM) at destruction.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

class SimboardProcess
{
public:
    // Serves `boards` (as TESSALINK_SIMULATED_BOARD takes them); started()
    // tells whether it came up within `waitMs`.
    explicit SimboardProcess(const QString &boards = QStringLiteral("210"), int waitMs = 10000)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(
            QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath(QStringLiteral("tessalink-simboard")),
            {QStringLiteral("--dir"), dir.path(), boards});
        QElapsedTimer clock;
        clock.start();
        while (!output.contains("Serving:") && clock.elapsed() < waitMs
               && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput();
        }
    }
    ~SimboardProcess() { stop(); }
    SimboardProcess(const SimboardProcess &) = delete;
    SimboardProcess &operator=(const SimboardProcess &) = delete;

    bool started() const { return output.contains("Serving:"); }
    QString errors() { return QString::fromLocal8Bit(output + process.readAllStandardError()); }
    QString directory() const { return dir.path(); }
    QString socket() const { return dir.filePath(QStringLiteral("board.sock")); }
    // The UART of the board on `port`, under its stable name.
    QString uart(const QString &port = QStringLiteral("usb:1-1")) const
    {
        QString name = port;
        return dir.filePath(QStringLiteral("uart-") + name.replace(QLatin1Char(':'), QLatin1Char('_')));
    }
    QString store() const { return dir.filePath(QStringLiteral("store")); }
    QString setting() const { return QStringLiteral("connect:") + socket(); }
    // The environment of a process that uses these boards.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSALINK_SIMULATED_BOARD"), setting());
        env.remove(QStringLiteral("TESSALINK_SIMULATED_BOARD_STORE"));
        return env;
    }
    // Stops it as a user would; its exit code, or -1 when it had to be killed.
    int stop()
    {
        if (process.state() == QProcess::NotRunning)
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private:
    QTemporaryDir dir;
    QProcess process;
    QByteArray output;
};
