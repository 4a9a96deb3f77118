// The terminal's log against a pseudo-terminal: every received byte in a raw
// log whatever the receive box shows, lines in a text log, the file shown,
// and a log that cannot go on.
#include "terminaldriver.h"
#include "tests/support/patternbytes.h"
#include "tests/support/ptypair.h"

#include "serialterm/logcontrols.h"
#include "serialterm/terminallog.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <memory>

class TestSerialLog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void logsEveryReceivedByte_data();
    void logsEveryReceivedByte();
    void logsLinesAsShown();
    void showsTheFile();
    void suggestsAFileInTheHomeFolder();
    void stopsWhenTheFileTakesNoMore();

private:
    // Starts a log as the user does, answering the file question with `path`.
    void startLog(const QString &path, int mode = TerminalLog::RawBytes);
    static QString shownText(const QString &toolTip);
    static QByteArray contents(const QString &path);
    QPushButton *logButton() const { return terminal->widget<QPushButton>("logButton"); }
    QLabel *fileLabel() const { return terminal->widget<QLabel>("logFileLabel"); }

    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<TerminalDriver> terminal;
    QTemporaryDir dir;
    QString suggested;
};

void TestSerialLog::init()
{
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isOpen());
    terminal = std::make_unique<TerminalDriver>();
    QVERIFY(dir.isValid());
}

void TestSerialLog::cleanup()
{
    QVERIFY2(terminal->messages.isEmpty(), qPrintable(terminal->messages.join('|')));
    terminal.reset();
    pty.reset();
}

void TestSerialLog::startLog(const QString &path, int mode)
{
    auto *controls = terminal->dialog.findChild<LogControls *>();
    controls->setFileAsker([this, path](QWidget *, const QString &offered) {
        suggested = offered;
        return path;
    });
    auto *modes = terminal->widget<QComboBox>("logModeBox");
    modes->setCurrentIndex(modes->findData(mode));
    terminal->click("logButton");
}

QByteArray TestSerialLog::contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSerialLog::logsEveryReceivedByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QByteArray everyValue;
    for (int i = 0; i < 256; ++i)
        everyValue += char(i);
    QTest::newRow("every byte value, NUL too") << everyValue << "";
    QTest::newRow("line ends as they came") << QByteArray("a\rb\r\nc\n\rd\r") << "";
    QTest::newRow("escape codes") << QByteArray("\x1b[1;31mred\x1b[0m \x1b]0;title\x07\x1b[2J\x1b[H") << "";
    QTest::newRow("1 MiB") << patternBytes(1 << 20, 7) << "";
    QTest::newRow("while paused") << QByteArray("\0boot\r\n\xff\xfe", 10) << "pauseRecvCheckBox";
    QTest::newRow("shown in HEX") << QByteArray("\r\n\0\x1b[m\r", 7) << "displayHEXCheckBox";
}

// The file already holds an earlier log, which stays in front of the new one.
void TestSerialLog::logsEveryReceivedByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString path = dir.filePath("raw.log");
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\n");
    }
    QVERIFY(terminal->open(pty->slavePath));
    if (!shown.isEmpty())
        terminal->setChecked(shown.toLatin1().constData(), true);
    startLog(path);
    QCOMPARE(logButton()->text(), QStringLiteral("Stop Log"));
    pty->write(bytes);
    const QByteArray expected = "earlier\n" + bytes;
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path).size(), qint64(expected.size()), 20000);
    QVERIFY(contents(path) == expected);
    if (shown == QLatin1String("pauseRecvCheckBox"))
        QCOMPARE(terminal->received(), QString());

    // Stopped, the log takes nothing more.
    terminal->click("logButton");
    QCOMPARE(logButton()->text(), QStringLiteral("Start Log…"));
    pty->write("after");
    if (shown != QLatin1String("pauseRecvCheckBox"))
        QTRY_VERIFY(terminal->received().endsWith(shown.isEmpty() ? QStringLiteral("after")
                                                                  : QStringLiteral("61 66 74 65 72")));
    QVERIFY(contents(path) == expected);
}

// A text log holds the received lines as a line terminal shows them, with
// the time of each: colour codes gone, a progress line overwritten, and
// lines received while the box is paused kept too.
void TestSerialLog::logsLinesAsShown()
{
    const QString path = dir.filePath("text.log");
    QVERIFY(terminal->open(pty->slavePath));
    startLog(path, TerminalLog::TextLines);
    QVERIFY(!terminal->widget<QComboBox>("logModeBox")->isEnabled());
    pty->write("\x1b[1;32mU-Boot\x1b[0m SPL\r\n");
    QTRY_COMPARE(terminal->received(), QStringLiteral("U-Boot SPL\n"));
    terminal->setChecked("pauseRecvCheckBox", true);
    pty->write("10%\r55%\r100%\r\nk\xc3\xa4se\n");
    const QRegularExpression expected(
        QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] U-Boot SPL\n"
                       "\\[[-0-9 :.]{23}\\] 100%\n"
                       "\\[[-0-9 :.]{23}\\] k\u00e4se\n$"));
    QTRY_VERIFY2(expected.match(QString::fromUtf8(contents(path))).hasMatch(), contents(path).constData());
    QCOMPARE(terminal->received(), QStringLiteral("U-Boot SPL\n"));
}

// A tool tip as Qt shows it: as markup where it looks like markup.
QString TestSerialLog::shownText(const QString &toolTip)
{
    QTextDocument document;
    if (Qt::mightBeRichText(toolTip))
        document.setHtml(toolTip);
    else
        document.setPlainText(toolTip);
    return document.toPlainText();
}

void TestSerialLog::showsTheFile()
{
    QCOMPARE(fileLabel()->text(), QString());
    const QString name = QStringLiteral("<b>a-rather-long-name-for-a-board-log-of-the-night.log");
    const QString path = dir.filePath(name);
    startLog(path);
    const QString shown = fileLabel()->text();
    QCOMPARE(fileLabel()->textFormat(), Qt::PlainText);
    // Elided in the middle: both ends of the name stay.
    QVERIFY2(shown.contains(QChar(0x2026)) && shown.startsWith("<b>a") && shown.endsWith("night.log"),
             qPrintable(shown));
    QCOMPARE(shownText(fileLabel()->toolTip()), QDir::toNativeSeparators(path));

    terminal->click("logButton");
    QCOMPARE(fileLabel()->text(), QString());
    QVERIFY(terminal->widget<QComboBox>("logModeBox")->isEnabled());
    // A log runs while the port is closed too and starts again on the same
    // file, which it adds to.
    startLog(path);
    QVERIFY(QFile::exists(path));
    QCOMPARE(logButton()->text(), QStringLiteral("Stop Log"));
}

void TestSerialLog::suggestsAFileInTheHomeFolder()
{
    startLog(QString());
    const QRegularExpression stamp(QStringLiteral("^tessalink-\\d{8}-\\d{6}\\.log$"));
    QCOMPARE(QFileInfo(suggested).absolutePath(), QDir::homePath());
    QVERIFY2(stamp.match(QFileInfo(suggested).fileName()).hasMatch(), qPrintable(suggested));
    // Cancelled: no log, nothing said.
    QCOMPARE(logButton()->text(), QStringLiteral("Start Log…"));
    QCOMPARE(terminal->received(), QString());
}

void TestSerialLog::stopsWhenTheFileTakesNoMore()
{
    if (!QFile::exists("/dev/full"))
        QSKIP("no /dev/full here");
    QVERIFY(terminal->open(pty->slavePath));
    startLog(QStringLiteral("/dev/full"));
    QCOMPARE(logButton()->text(), QStringLiteral("Stop Log"));
    pty->write("data");
    QTRY_VERIFY(terminal->received().contains(QStringLiteral("Logging to /dev/full has stopped")));
    // Said once, in red, and the data goes on being shown.
    QStringList warnings = terminal->received().split('\n').filter(QStringLiteral("/dev/full"));
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(logButton()->text(), QStringLiteral("Start Log…"));
    QCOMPARE(fileLabel()->text(), QString());
    pty->write("more");
    QTRY_VERIFY(terminal->received().endsWith(QStringLiteral("more")));
    QCOMPARE(terminal->received().split('\n').filter(QStringLiteral("/dev/full")).size(), 1);

    // A file that cannot be opened is said at once.
    startLog(dir.filePath("missing/folder/board.log"));
    QTRY_VERIFY(terminal->received().contains(QStringLiteral("The log file ")));
    QCOMPARE(logButton()->text(), QStringLiteral("Start Log…"));
}

PTY_TEST_MAIN(TestSerialLog)
#include "tst_seriallog.moc"
