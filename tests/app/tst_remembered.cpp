// What the window remembers, across two real runs of the program: the images
// directory picked, the last system view, the user bin's address typed for
// the board's CPU, and the serial terminal's port, speed, data bits, parity,
// stop bits, Enter mode, encoding, colours, timestamps, lines kept,
// reconnecting, protocol, the texts sent and the window's place and size.
// The first run sets each as a user would; the second shows them.
#include "programrun.h"
#include "tests/support/ptypair.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestRemembered : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    ProgramRun run;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A copy of its own, which keeps its settings beside itself.
        QVERIFY(
            QFile::copy(qEnvironmentVariable("TESSALINK_BIN_DIR") + "/tessalink", dir.filePath("tessalink")));
        run.work = dir.filePath("run");
        run.program = dir.filePath("tessalink");
        run.driverLibrary = DRIVER_LIBRARY;
        QVERIFY(run.prepare());
    }

    void everyChoiceSurvivesARestart()
    {
        PtyPair pty;
        if (!pty.isOpen())
            QSKIP("no pseudo-terminal");
        const QString images = QStringLiteral(SOURCE_DIR "/examples/images");
        const QByteArray first =
            QStringLiteral("wait-text Board connected\n"
                           "click Linux\n"
                           "click Location \"images\" path\n"
                           "dialog %1\n"
                           "wait-text %1/linux/zImage\n"
                           "click User bin (No OS)\n"
                           "type \"RAM address of the user bin\" 21000000\n"
                           "click Serial Port\n"
                           "wait-text Serial assistant\n"
                           "type portBox %2\n"
                           "type baudRateBox 1500000\n"
                           "key baudRateBox Return\n"
                           "click Open/Close Port\n"
                           "wait-text Port open\n"
                           "type sendEdit hello board\n"
                           "click Send\n"
                           "type sendEdit second line\n"
                           "click Send\n"
                           "click Open/Close Port\n"
                           "wait-text Port closed\n"
                           // Chosen for the next opening (a pseudo-terminal takes no parity).
                           "choose dataBitsBox 7\n"
                           "choose parityBox EVEN\n"
                           "choose stopBitsBox 2\n"
                           "choose enterKeyBox CR LF\n"
                           "choose encodingBox Latin-1\n"
                           "click Colours\n"
                           "click Timestamps\n"
                           "type scrollbackBox 500\n"
                           // The box is wider than its text, where a click in its middle misses.
                           "key reconnectCheckBox Space\n"
                           "choose protocolBox YMODEM\n"
                           "place SerialPortDialog 40 50 960 600\n"
                           "state SerialPortDialog\n"
                           "click-at 882 13\n")
                .arg(images, pty.slavePath)
                .toUtf8();
        QCOMPARE(run.run(first), 0);
        const QByteArray sent = pty.readWaiting();
        QVERIFY2(sent.contains("hello board") && sent.contains("second line"), sent.constData());

        // The board comes back, and with it the view left last, before anything is clicked.
        QCOMPARE(run.run("wait-text Board connected\n"
                         "wait-text Please choose the user-bin to run\n"
                         "wait-text 21000000\n"
                         "state RAM address of the user bin\n"
                         "click Linux\n"
                         "state Linux Kernel: path\n"
                         "click Serial Port\n"
                         "wait-text Serial assistant\n"
                         "state portBox\n"
                         "state baudRateBox\n"
                         "state dataBitsBox\n"
                         "state parityBox\n"
                         "state stopBitsBox\n"
                         "state enterKeyBox\n"
                         "state encodingBox\n"
                         "state ansiCheckBox\n"
                         "state timestampCheckBox\n"
                         "state scrollbackBox\n"
                         "state reconnectCheckBox\n"
                         "state protocolBox\n"
                         "state SerialPortDialog\n"
                         "key sendEdit Up\n"
                         "state sendEdit\n"
                         "key sendEdit Up\n"
                         "state sendEdit\n"
                         "click-at 882 13\n"),
                 0);
        const QList<QPair<QString, QString>> expected = {
            {"RAM address of the user bin", "21000000"},
            {"Linux Kernel: path", images + "/linux/zImage"},
            {"portBox", pty.slavePath},
            {"baudRateBox", "1500000"},
            {"dataBitsBox", "7"},
            {"parityBox", "EVEN"},
            {"stopBitsBox", "2"},
            {"enterKeyBox", "CR LF"},
            {"encodingBox", "Latin-1"},
            {"ansiCheckBox", "off"},
            {"timestampCheckBox", "on"},
            {"scrollbackBox", "500"},
            {"reconnectCheckBox", "off"},
            {"protocolBox", "YMODEM"},
            {"SerialPortDialog", "40,50 960x600"},
        };
        for (const auto &[name, value] : expected)
            QCOMPARE(run.printed("state " + name + ": "), QStringList{value});
        QCOMPARE(run.printed("state sendEdit: "), QStringList({"second line", "hello board"}));

        // All of it in the settings file, beside the language and font keys.
        const QSettings stored(dir.filePath("settings.ini"), QSettings::IniFormat);
        // The second run left on Linux.
        QCOMPARE(stored.value("Window/systemView").toString(), QString("linuxView"));
        QCOMPARE(stored.value("Window/imagesDirectory").toString(), images);
        QCOMPARE(stored.value("UserBin/address-210").toString(), QString("21000000"));
        QCOMPARE(stored.value("SerialTerminal/sendHistory").toStringList(),
                 QStringList({"second line", "hello board"}));
    }
};

QTEST_GUILESS_MAIN(TestRemembered)
#include "tst_remembered.moc"
