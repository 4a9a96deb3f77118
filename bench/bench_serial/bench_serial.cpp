// Streams 20 MB through a pseudo-terminal into the serial terminal (offscreen)
// and, for reference, into a plain reader of the same kind of pseudo-terminal
// and into picocom (Debian's), which shows it on a terminal of its own. The
// terminal is measured in its line view and in terminal mode's screen.
// Each case runs in its own process so that its peak memory is its own.
//   bench_serial            all cases, the lowest rate last
//   bench_serial <case>     one case (bench_serial --help lists them)
#include "serialterm/screenview.h"
#include "serialterm/serialportdialog.h"
#include "serialterm/serialtext.h"
#include "serialterm/terminalscreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <thread>

namespace {
// Runs one process per case: main starts this same executable again with a case name, and the
// child opens a pseudo-terminal, feeds it from a writer thread and prints three figures on one
// line, which the parent reads back by position. The receiving end is either a bare read loop or
// the serial dialog driven through its own widgets. Both stop when the end marker turns up, so the
// stream has to finish with it and the filler must not contain it.
constexpr qint64 totalBytes = 20 * 1000 * 1000;
// Fed at 12 Mbaud (1.2 MB/s): how much of a core keeping up costs.
constexpr qint64 pacedBytes = 6 * 1000 * 1000;
const QByteArray endMarker = "#END-OF-STREAM#";

// 80-byte lines ended by `lineEnd`, or one endless line when it is 0.
QByteArray pattern(char lineEnd)
{
    // 64 lines of 80 bytes. Filler runs from '!' to 'z', so it holds no blanks; i / 80 shifts each
    // line by one character against the one before.
    QByteArray block;
    for (int i = 0; i < 80 * 64; ++i) {
        if (lineEnd && i % 80 == 79)
            block += lineEnd;
        else
            block += char('!' + (i * 7 + i / 80) % 90);
    }
    return block;
}

// Lines as a booting board writes them: colour codes and UTF-8 text, about
// 100 bytes each, ended by `lineEnd` or not at all.
QByteArray colouredPattern(char lineEnd)
{
    QByteArray block;
    for (int i = 0; i < 64; ++i) {
        QByteArray line;
        switch (i % 4) {
        case 0:
            line = "[\x1b[0;32m  OK  \x1b[0m] Started unit " + QByteArray::number(i) + " \xe2\x9c\x93";
            break;
        case 1: line = "\x1b[1;31mFAILED\x1b[0m to mount /d\xc3\xa9v/mmcblk0p" + QByteArray::number(i); break;
        case 2:
            line = "\x1b[38;5;208mwarn\x1b[39m: temp\xc3\xa9rature 71\xc2\xb0"
                   "C \x1b[2mfaint\x1b[22m";
            break;
        default:
            line = "\x1b[38;2;10;120;200mU-Boot\x1b[m \xe6\x97\xa5\xe6\x9c\xac \x1b[7m inv \x1b[27m";
            break;
        }
        while (line.size() < 99)
            line += char('a' + (line.size() + i) % 26);
        block += line;
        if (lineEnd)
            block += lineEnd;
    }
    return block;
}

// Writes `total` bytes as fast as the reader takes them, or at `paceMBps`;
// with `crlf`, lines end as a board's terminal line sends them.
void writeAll(int fd, char lineEnd, bool coloured, qint64 total, double paceMBps, bool crlf = false)
{
    QByteArray block = coloured ? colouredPattern(lineEnd) : pattern(lineEnd);
    if (crlf)
        block.replace("\n", "\r\n");
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    while (sent < total) {
        const qint64 n = ::write(fd, block.constData(), size_t(block.size()));
        if (n <= 0)
            return;
        sent += n;
        if (paceMBps > 0) {
            const qint64 due = qint64(sent / paceMBps); // bytes / (MB/s) = microseconds
            const qint64 now = clock.nsecsElapsed() / 1000;
            if (due > now)
                usleep(useconds_t(due - now));
        }
    }
    // On a line of its own, so that no carriage return before it lets it
    // overwrite part of a line.
    const QByteArray last = "\x1b[0m\r\n" + endMarker;
    if (::write(fd, last.constData(), size_t(last.size())) != last.size())
        std::fprintf(stderr, "bench_serial: the end marker was not written whole\n");
}

void wait(int ms)
{
    // A nested event loop instead of a sleep, because the dialog lives in this thread and needs
    // its events handled while the bench waits.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line reads like "VmHWM:   51234 kB"; dropping the six characters of the key and
        // trimming leaves the number first.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

struct Pty {
    int master = -1;
    int slave = -1;
    QString slavePath;
    bool open()
    {
        char name[256];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        // Raw mode keeps the bytes as sent: no echo back to the master, no translation of line
        // ends, and no holding back of input until a line is complete, which would matter for the
        // stream without breaks.
        termios raw;
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        slavePath = QString::fromLocal8Bit(name);
        return true;
    }
};

double plainReader(Pty &pty)
{
    QElapsedTimer clock;
    clock.start();
    std::thread writer(writeAll, pty.master, '\n', false, totalBytes, 0.0, false);
    QByteArray buffer(65536, 0);
    QByteArray tail;
    qint64 received = 0;
    while (!tail.endsWith(endMarker)) {
        const ssize_t n = ::read(pty.slave, buffer.data(), size_t(buffer.size()));
        if (n <= 0)
            break;
        received += n;
        tail = (tail + buffer.left(int(n))).right(endMarker.size());
    }
    writer.join();
    return received / 1e6 / (clock.nsecsElapsed() / 1e9);
}

double cpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Returns MB/s; `load` receives the share of one core the process used.
// The end of the box's text without blanks or line breaks, which the
// terminal may add.
QString shownTail(QPlainTextEdit *recvEdit)
{
    // Looks at the last two blocks only, as a line break may cut the marker in two and copying the
    // whole text at each look would weigh on the measurement.
    const QTextBlock last = recvEdit->document()->lastBlock();
    QString tail = last.previous().text() + last.text();
    return tail.remove(QLatin1Char(' '));
}

// The last lines of terminal mode's screen, as shownTail() gives the box's.
QString screenTail(TerminalScreen *screen)
{
    QString tail;
    for (int i = qMax(0, screen->lineCount() - 3); i < screen->lineCount(); ++i)
        tail += screen->lineText(i);
    return tail.remove(QLatin1Char(' '));
}

double terminal(Pty &pty, char lineEnd, bool coloured, qint64 total, double paceMBps, bool hex, double &load,
                bool screen = false)
{
    ::close(pty.slave); // the terminal opens the slave by its path
    SerialPortDialog dialog;
    dialog.show();
    auto *portBox = dialog.findChild<QComboBox *>(QStringLiteral("portBox"));
    auto *recvEdit = dialog.findChild<QPlainTextEdit *>(QStringLiteral("recvEdit"));
    TerminalScreen *terminalScreen = dialog.findChild<ScreenView *>(QStringLiteral("screenView"))->screen();
    portBox->setEditText(pty.slavePath);
    dialog.findChild<QCheckBox *>(QStringLiteral("displayHEXCheckBox"))->setChecked(hex);
    dialog.findChild<QCheckBox *>(QStringLiteral("terminalModeCheckBox"))->setChecked(screen);
    dialog.findChild<QPushButton *>(QStringLiteral("openCloseButton"))->click();
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    std::thread writer(writeAll, pty.master, lineEnd, coloured, total, paceMBps, screen);
    const QString marker = (hex ? textToHex(QString::fromLatin1(endMarker)) : QString::fromLatin1(endMarker))
                               .remove(QLatin1Char(' '));
    const auto shown = [&] { return screen ? screenTail(terminalScreen) : shownTail(recvEdit); };
    while (!shown().endsWith(marker) && clock.elapsed() < 600000)
        wait(20);
    const double seconds = clock.nsecsElapsed() / 1e9;
    load = (cpuSeconds() - cpuBefore) / seconds;
    writer.join();
    return total / 1e6 / seconds;
}

// picocom on the pseudo-terminal, showing what comes on a terminal of its
// own that is read as fast as it writes; 0 where picocom is not installed.
double picocomReader(Pty &pty)
{
    const QString picocom = QStandardPaths::findExecutable(QStringLiteral("picocom"));
    Pty console;
    if (picocom.isEmpty() || !console.open())
        return 0;
    ::close(pty.slave);
    QProcess process;
    process.setStandardInputFile(console.slavePath);
    process.setStandardOutputFile(console.slavePath);
    process.start(picocom, {"-q", "--noreset", "-b", "115200", pty.slavePath});
    if (!process.waitForStarted())
        return 0;
    // Ready once it has set up its own terminal and drawn nothing yet.
    wait(500);
    QElapsedTimer clock;
    clock.start();
    std::thread writer(writeAll, pty.master, '\n', false, totalBytes, 0.0, false);
    QByteArray buffer(65536, 0);
    QByteArray tail;
    while (!tail.endsWith(endMarker) && clock.elapsed() < 600000) {
        const ssize_t n = ::read(console.master, buffer.data(), size_t(buffer.size()));
        if (n <= 0)
            break;
        tail = (tail + buffer.left(int(n))).right(endMarker.size());
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    writer.join();
    process.kill();
    process.waitForFinished();
    return totalBytes / 1e6 / seconds;
}

struct Case {
    const char *name;
    const char *label;
};
const Case cases[] = {{"plain", "plain reader, line break every 80 bytes"},
                      {"lines", "terminal, line break every 80 bytes"},
                      {"none", "terminal, no line breaks"},
                      {"cr", "terminal, carriage return every 80 bytes"},
                      {"lines-hex", "terminal in hex, line break every 80 bytes"},
                      {"paced-lines", "terminal fed at 1.2 MB/s, line breaks"},
                      {"paced-none", "terminal fed at 1.2 MB/s, no line breaks"},
                      {"colour-lines", "terminal, colour and UTF-8, line breaks"},
                      {"colour-none", "terminal, colour and UTF-8, no line breaks"},
                      {"paced-colour-lines", "fed at 1.2 MB/s, colour, UTF-8, lines"},
                      {"paced-colour-none", "fed at 1.2 MB/s, colour, UTF-8, no lines"},
                      {"screen-colour-lines", "screen, colour and UTF-8, CR LF lines"},
                      {"screen-colour-none", "screen, colour and UTF-8, no line breaks"},
                      {"paced-screen-colour-lines", "screen fed at 1.2 MB/s, colour, CR LF"},
                      {"picocom", "picocom, line break every 80 bytes"}};

int runCase(const QString &name)
{
    Pty pty;
    if (!pty.open()) {
        std::printf("no pseudo-terminal\n");
        return 77;
    }
    double rate = 0;
    double load = 0;
    const bool paced = name.startsWith(QLatin1String("paced-"));
    const bool hex = name.endsWith(QLatin1String("-hex"));
    QString kind = paced ? name.mid(6) : hex ? name.chopped(4) : name;
    const bool screen = kind.startsWith(QLatin1String("screen-"));
    if (screen)
        kind = kind.mid(7);
    const bool coloured = kind.startsWith(QLatin1String("colour-"));
    if (coloured)
        kind = kind.mid(7);
    const char lineEnd = kind == QLatin1String("lines") ? '\n' : kind == QLatin1String("cr") ? '\r' : 0;
    if (name == QLatin1String("plain"))
        rate = plainReader(pty);
    else if (name == QLatin1String("picocom"))
        rate = picocomReader(pty);
    else if (paced)
        rate = terminal(pty, lineEnd, coloured, pacedBytes, 1.2, hex, load, screen);
    else
        rate = terminal(pty, lineEnd, coloured, totalBytes, 0.0, hex, load, screen);
    std::printf("%.2f %ld %.2f\n", rate, peakKilobytes(), load);
    return 0;
}
// The case named on the command line, empty for all; --help lists them and
// ends the program, and anything else unknown clears `ok`.
QString pickedCase(const QApplication &app, bool &ok)
{
    QString description =
        QStringLiteral("Streams 20 MB (6 MB when paced) through a pseudo-terminal into the serial terminal\n"
                       "and into a plain reader, and prints rate, peak memory and load of each case,\n"
                       "then the ratio terminal / plain reader, the ratio terminal / picocom (both in the\n"
                       "line view, on the same stream) and the lowest rate of the terminal over the\n"
                       "cases fed as fast as it reads (a paced case cannot beat its feed).\n"
                       "The terminal shows colours and reads UTF-8, as it does by default. Without a\n"
                       "case, runs every case, each in its own process.\n\nCases:");
    QStringList names;
    for (const Case &c : cases) {
        names << QString::fromLatin1(c.name);
        description += QStringLiteral("\n  %1 %2").arg(names.last(), -19).arg(QLatin1String(c.label));
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("case"), QStringLiteral("Run only this case."),
                                 QStringLiteral("[case]"));
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    ok = positional.size() < 2 && (positional.isEmpty() || names.contains(positional.first()));
    if (!ok)
        std::fprintf(stderr, "unknown case: %s (see --help)\n",
                     qPrintable(positional.join(QLatin1Char(' '))));
    return ok ? positional.value(0) : QString();
}
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool ok = true;
    const QString picked = pickedCase(app, ok);
    if (!ok)
        return 2;
    if (!picked.isEmpty())
        return runCase(picked);

    struct Row {
        double rate = 0;
        long peak = 0;
        double load = 0;
    } rows[std::size(cases)];
    std::printf("20 MB (6 MB when paced) through a pseudo-terminal\n");
    for (size_t i = 0; i < std::size(cases); ++i) {
        Row &row = rows[i];
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(cases[i].name)});
        child.waitForFinished(-1);
        if (child.exitCode() == 77) {
            std::printf("no pseudo-terminal here\n");
            return 77;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        row.rate = figures.value(0).toDouble();
        row.peak = figures.value(1).toLong();
        row.load = figures.value(2).toDouble();
        std::printf("%-44s %8.2f MB/s %8.1f MB peak", cases[i].label, row.rate, row.peak / 1024.0);
        if (row.load > 0)
            std::printf("  %3.0f%% of a core", row.load * 100);
        std::printf("\n");
        std::fflush(stdout);
    }
    const size_t picocomRow = std::size(cases) - 1;
    std::printf("ratio-plain %.3f\n", rows[0].rate > 0 ? rows[1].rate / rows[0].rate : 0.0);
    if (rows[picocomRow].rate > 0)
        std::printf("ratio %.3f\n", rows[1].rate / rows[picocomRow].rate);
    else
        std::printf("ratio n/a (picocom is not installed)\n");
    // A paced case cannot go faster than its feed, so the lowest rate is
    // taken over the cases fed as fast as the terminal reads: what it can
    // take at most. The paced cases show what keeping up costs.
    double worst = rows[1].rate;
    for (size_t i = 1; i < picocomRow; ++i) {
        if (!QByteArray(cases[i].name).startsWith("paced-"))
            worst = std::min(worst, rows[i].rate);
    }
    std::printf("worst %.2f\n", worst);
    return 0;
}
