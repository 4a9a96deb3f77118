// tessalink-simboard: simulated boards that outlive the processes using
// them. It serves one or more simulated boards in USB download mode on a
// socket, and each board's debug UART on a pseudo-terminal linked under a
// name that stays the same from one start to the next, until it is stopped
// (Ctrl+C, SIGTERM). Every process started with
// TESSALINK_SIMULATED_BOARD=connect:SOCKET reaches the same boards: one
// flashes, the next boots, a third watches the UART.

#include "process/terminationsignals.h"
#include "sim/simboardserver.h"
#include "sim/simulatedbus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const int kExitFailed = 1;
const int kExitUsage = 2;

void say(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

int usage(const QString &text)
{
    std::fputs(QStringLiteral("tessalink-simboard: %1\nTry 'tessalink-simboard --help'.\n")
                   .arg(text)
                   .toLocal8Bit()
                   .constData(),
               stderr);
    return kExitUsage;
}

int failed(const QString &text)
{
    std::fputs(QStringLiteral("tessalink-simboard: %1\n").arg(text).toLocal8Bit().constData(), stderr);
    return kExitFailed;
}

QString defaultDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("tessalink-simboard"));
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("tessalink-simboard-%1").arg(qEnvironmentVariable("USER")));
}

// A link left by an earlier run is replaced; anything else in its place is
// not ours to remove.
bool linkUart(const QString &target, const QString &link, QString *why)
{
    const QFileInfo existing(link);
    if (existing.isSymLink())
        QFile::remove(link);
    else if (existing.exists()) {
        *why = QStringLiteral("%1 exists and is not a link").arg(QDir::toNativeSeparators(link));
        return false;
    }
    if (!QFile::link(target, link)) {
        *why = QStringLiteral("cannot link %1 to %2").arg(QDir::toNativeSeparators(link), target);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessalink-simboard"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSALINK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves simulated boards in USB download mode, each with a debug UART, until stopped.\n"
        "Programs reach them with TESSALINK_SIMULATED_BOARD=connect:DIR/board.sock; each\n"
        "board's UART is DIR/uart-<port> (usb_1-1 for usb:1-1). BOARDS takes the form of\n"
        "TESSALINK_SIMULATED_BOARD (\"210\", \"4412,emmc=16G\", \"210;4412\"), default 210."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dirOption(
        QStringLiteral("dir"), QStringLiteral("Serve in <dir> (default: %1).").arg(defaultDirectory()),
        QStringLiteral("dir"));
    const QCommandLineOption storeOption(
        QStringLiteral("store"),
        QStringLiteral("Keep what the boards receive in <dir> (default: TESSALINK_SIMULATED_BOARD_STORE, "
                       "else the serving directory's store/)."),
        QStringLiteral("dir"));
    parser.addOption(dirOption);
    parser.addOption(storeOption);
    parser.addPositionalArgument(QStringLiteral("boards"), QStringLiteral("The boards to serve."),
                                 QStringLiteral("[boards]"));
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return usage(QStringLiteral("give the boards as one argument, separated by ';'."));
    const QString setting = positional.value(0, QStringLiteral("210"));
    std::vector<SimulatedBoard::Config> configs;
    if (!SimulatedBus::parseSetting(setting, configs))
        return usage(QStringLiteral("boards not understood: \"%1\"").arg(setting));

    const QString dir = QDir::cleanPath(QDir::current().absoluteFilePath(
        parser.isSet(dirOption) ? parser.value(dirOption) : defaultDirectory()));
    const bool existed = QFileInfo::exists(dir);
    if (!QDir().mkpath(dir))
        return failed(QStringLiteral("cannot make %1").arg(QDir::toNativeSeparators(dir)));
    if (!existed)
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The boards write into it: a directory of another user's, or a link
    // put in its place, could send their files anywhere.
    const QFileInfo served(dir);
#ifdef Q_OS_UNIX
    const bool ours = served.ownerId() == uint(::getuid());
#else
    const bool ours = true;
#endif
    if (served.isSymLink() || !served.isDir() || !ours)
        return failed(QStringLiteral("%1 is not a directory of yours").arg(QDir::toNativeSeparators(dir)));
    QString store = parser.value(storeOption);
    if (store.isEmpty())
        store = qEnvironmentVariable("TESSALINK_SIMULATED_BOARD_STORE");
    if (store.isEmpty())
        store = QDir(dir).filePath(QStringLiteral("store"));
    store = QDir::cleanPath(QDir::current().absoluteFilePath(store));

    // One board keeps its files in the store itself, several each in a
    // folder of it, as in a process of their own.
    for (SimulatedBoard::Config &config : configs) {
        config.uart = true;
        config.storeDir =
            configs.size() == 1 ? store : QDir(store).filePath(SimulatedBus::storeNameOf(config.port));
    }
    SimulatedBus bus(configs);

    QList<SimboardWire::Uart> uarts;
    QStringList ptys;
    for (int i = 0; i < bus.count(); ++i) {
        const QString port = configs[size_t(i)].port;
        const QString pty = bus.board(i).uartPath();
        if (pty.isEmpty())
            return failed(QStringLiteral("no pseudo-terminal for the UART of %1").arg(port));
        ptys << pty;
        uarts.append({port, QDir(dir).filePath(QStringLiteral("uart-") + SimulatedBus::storeNameOf(port))});
    }

    // The socket first: a second server on a directory already served is
    // refused before it touches the first one's UART links.
    const QString socket = QDir(dir).filePath(QStringLiteral("board.sock"));
    SimboardServer server(bus, store, uarts);
    QString why;
    if (!server.listen(socket, &why))
        return failed(QStringLiteral("cannot serve at %1: %2").arg(QDir::toNativeSeparators(socket), why));
    QStringList links;
    for (int i = 0; i < uarts.size(); ++i) {
        const QString &link = uarts.at(i).path;
        if (!linkUart(ptys.at(i), link, &why)) {
            server.stop();
            for (const QString &made : std::as_const(links))
                QFile::remove(made);
            return failed(why);
        }
        links << link;
        say(QStringLiteral("%1 %2: UART %3 (%4), keeps what it receives in %5")
                .arg(uarts.at(i).port, configs[size_t(i)].cpuCode, QDir::toNativeSeparators(link), ptys.at(i),
                     QDir::toNativeSeparators(bus.board(i).storeDirectory())));
    }
    say(QStringLiteral("Serving: TESSALINK_SIMULATED_BOARD=connect:%1 (stop with Ctrl+C)")
            .arg(QDir::toNativeSeparators(socket)));

    TerminationSignals stopSignals;
    QObject::connect(&stopSignals, &TerminationSignals::arrived, &app, &QCoreApplication::quit);
    app.exec();
    server.stop();
    for (const QString &link : links)
        QFile::remove(link);
    say(QStringLiteral("Stopped."));
    return 0;
}
