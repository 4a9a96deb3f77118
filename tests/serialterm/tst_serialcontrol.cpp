// The terminal's control of the port beyond its data, against
// pseudo-terminals: typed speeds, the modem lines, a break, and reopening a
// port that went away and came back.
#include "ptyspeed.h"
#include "terminaldriver.h"
#include "tests/support/ptypair.h"

#include "serialterm/portreconnector.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTranslator>

#include <memory>
#include <vector>

class TestSerialControl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void appliesSpeeds_data();
    void appliesSpeeds();
    void keepsTheSpeedForNoSpeed_data();
    void keepsTheSpeedForNoSpeed();
    void showsModemLinesAPtyLacks();
    void sendsABreakWithoutBlocking();
    void reopensALostPortWhenItReturns_data();
    void reopensALostPortWhenItReturns();
    void leavesAnotherDeviceUnderTheName();
    void keepsAPortThatRefusesAFraming_data();
    void keepsAPortThatRefusesAFraming();
    void followsTheLanguage();

private:
    QLineEdit *speedEdit() const { return terminal->widget<QComboBox>("baudRateBox")->lineEdit(); }
    QCheckBox *box(const char *name) const { return terminal->widget<QCheckBox>(name); }
    int ptySpeed() const { return ptyLineSpeed(pty->masterDescriptor()); }
    // The receive box's lines that are not data: the warnings and notes.
    QStringList linesOf(const QString &start) const;

    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<TerminalDriver> terminal;
};

void TestSerialControl::init()
{
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isOpen());
    terminal = std::make_unique<TerminalDriver>();
    terminal->dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&terminal->dialog));
}

void TestSerialControl::cleanup()
{
    QVERIFY2(terminal->messages.isEmpty(), qPrintable(terminal->messages.join('|')));
    terminal.reset();
    pty.reset();
}

QStringList TestSerialControl::linesOf(const QString &start) const
{
    QStringList found;
    for (const QString &line : terminal->received().split('\n')) {
        if (line.startsWith(start))
            found.append(line);
    }
    return found;
}

enum class Ending { Enter, FocusLost, Picked };
Q_DECLARE_METATYPE(Ending)

void TestSerialControl::appliesSpeeds_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("whileOpen");
    QTest::addColumn<int>("speed");
    for (bool open : {true, false}) {
        const QByteArray when = open ? " while open" : " before opening";
        QTest::newRow("1500000 with Enter" + when) << "1500000" << Ending::Enter << open << 1500000;
        QTest::newRow("3000000 as focus leaves" + when) << "3000000" << Ending::FocusLost << open << 3000000;
        QTest::newRow("not a B constant" + when) << "250000" << Ending::Enter << open << 250000;
        // Typed as a listed one is, it becomes that item.
        QTest::newRow("typed 9600, a listed speed" + when) << "9600" << Ending::Enter << open << 9600;
        QTest::newRow("listed 1200 picked" + when) << "1200" << Ending::Picked << open << 1200;
    }
    QTest::newRow("230400") << "230400" << Ending::FocusLost << true << 230400;
    QTest::newRow("921600") << "921600" << Ending::Enter << true << 921600;
    // Picking the item the box still has current brings its speed back.
    QTest::newRow("115200 picked after a typed one") << "115200" << Ending::Picked << true << 115200;
}

// Typing that ends with no speed or a speed of 0 leaves the port's speed,
// and the box shows it again.
void TestSerialControl::keepsTheSpeedForNoSpeed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("whileOpen");
    for (bool open : {true, false}) {
        const QByteArray when = open ? " while open" : " before opening";
        QTest::newRow("empty with Enter" + when) << "" << Ending::Enter << open;
        QTest::newRow("empty as focus leaves" + when) << "" << Ending::FocusLost << open;
        QTest::newRow("0 with Enter" + when) << "0" << Ending::Enter << open;
        QTest::newRow("0 as focus leaves" + when) << "0" << Ending::FocusLost << open;
    }
}

void TestSerialControl::keepsTheSpeedForNoSpeed()
{
    QFETCH(QString, typed);
    QFETCH(Ending, ending);
    QFETCH(bool, whileOpen);
    auto *combo = terminal->widget<QComboBox>("baudRateBox");
    if (whileOpen)
        QVERIFY(terminal->open(pty->slavePath));
    speedEdit()->setFocus();
    terminal->type(speedEdit(), QStringLiteral("230400"));
    QTest::keyClick(speedEdit(), Qt::Key_Return);
    terminal->type(speedEdit(), typed);
    if (ending == Ending::Enter)
        QTest::keyClick(speedEdit(), Qt::Key_Return);
    else
        terminal->sendEdit()->setFocus();
    QCOMPARE(combo->currentText(), QStringLiteral("230400"));
    if (!whileOpen)
        QVERIFY(terminal->open(pty->slavePath));
    QTRY_COMPARE(ptySpeed(), 230400);
}

void TestSerialControl::appliesSpeeds()
{
    QFETCH(QString, typed);
    QFETCH(Ending, ending);
    QFETCH(bool, whileOpen);
    QFETCH(int, speed);
    auto *combo = terminal->widget<QComboBox>("baudRateBox");
    QCOMPARE(combo->currentText(), QStringLiteral("115200"));
    QVERIFY(combo->isEditable());
    if (whileOpen)
        QVERIFY(terminal->open(pty->slavePath));
    // A typed speed first, so that picking has to undo it.
    speedEdit()->setFocus();
    terminal->type(speedEdit(), QStringLiteral("1000000"));
    QTest::keyClick(speedEdit(), Qt::Key_Return);

    if (ending == Ending::Picked) {
        const int index = combo->findText(typed);
        QVERIFY(index >= 0);
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        QTRY_VERIFY(list->isVisible());
        list->setCurrentIndex(list->model()->index(index, 0));
        QTest::keyClick(list, Qt::Key_Return);
    } else {
        speedEdit()->setFocus();
        terminal->type(speedEdit(), typed);
        if (ending == Ending::Enter)
            QTest::keyClick(speedEdit(), Qt::Key_Return);
        else
            terminal->sendEdit()->setFocus();
    }
    if (!whileOpen)
        QVERIFY(terminal->open(pty->slavePath));
    QVERIFY(terminal->ledOn());
    QTRY_COMPARE(ptySpeed(), speed);
    QCOMPARE(combo->currentText(), typed);
    if (combo->findText(typed) >= 0)
        QCOMPARE(combo->currentIndex(), combo->findText(typed));
    // Only digits go in.
    speedEdit()->setFocus();
    terminal->type(speedEdit(), QStringLiteral("9a6-00"));
    QCOMPARE(speedEdit()->text(), QStringLiteral("9600"));
    QCOMPARE(terminal->received(), QString());
}

// A pseudo-terminal has no modem lines: the port cannot read or set them.
// The boxes say so instead of showing a state the lines do not have, and the
// port goes on working.
void TestSerialControl::showsModemLinesAPtyLacks()
{
    QCheckBox *dtr = box("dtrCheckBox");
    QCheckBox *rts = box("rtsCheckBox");
    QCOMPARE(dtr->text(), QStringLiteral("DTR"));
    QCOMPARE(rts->text(), QStringLiteral("RTS"));
    // Closed, the boxes take the user's choice for the next opening.
    for (QCheckBox *line : {dtr, rts}) {
        QVERIFY(line->isEnabled());
        QCOMPARE(line->checkState(), Qt::Checked);
    }
    terminal->click("rtsCheckBox");
    QCOMPARE(rts->checkState(), Qt::Unchecked);

    QVERIFY(terminal->open(pty->slavePath));
    for (QCheckBox *line : {dtr, rts}) {
        QCOMPARE(line->checkState(), Qt::PartiallyChecked);
        QVERIFY(!line->isEnabled());
        QVERIFY(!line->toolTip().isEmpty());
    }
    pty->write("still open");
    QTRY_COMPARE(terminal->received(), QStringLiteral("still open"));
    QVERIFY(terminal->ledOn());

    terminal->click("openCloseButton");
    QCOMPARE(dtr->checkState(), Qt::Checked);
    QCOMPARE(rts->checkState(), Qt::Unchecked);
    QVERIFY(dtr->isEnabled() && rts->isEnabled());
}

void TestSerialControl::sendsABreakWithoutBlocking()
{
    auto *button = terminal->widget<QPushButton>("breakButton");
    QCOMPARE(button->text(), QStringLiteral("Send BREAK"));
    QVERIFY(!button->isEnabled());
    QVERIFY(terminal->open(pty->slavePath));
    QVERIFY(button->isEnabled());

    QElapsedTimer clock;
    clock.start();
    terminal->click("breakButton");
    // The click returns at once and the window goes on receiving while the
    // break lasts; one break at a time.
    QVERIFY(clock.elapsed() < 200);
    QVERIFY(!button->isEnabled());
    pty->write("during");
    QTRY_COMPARE(terminal->received(), QStringLiteral("during"));
    QTRY_VERIFY(button->isEnabled());
    QVERIFY(clock.elapsed() >= 240);
    QVERIFY(terminal->ledOn());

    // Closing in the middle of a break ends it.
    terminal->click("breakButton");
    terminal->click("openCloseButton");
    QVERIFY(!button->isEnabled());
    QVERIFY(terminal->open(pty->slavePath));
    QVERIFY(button->isEnabled());
    QCOMPARE(terminal->received(), QStringLiteral("during"));
}

enum class Meanwhile { Nothing, UncheckReconnect, TypeAnotherName, PressOpenClose };
Q_DECLARE_METATYPE(Meanwhile)

namespace {
// A pseudo-terminal under `path`, as the device that was lost there comes
// back: the system gives out the lowest free number, so the ones below it
// are taken until it comes. Null where another process holds the number.
std::unique_ptr<PtyPair> ptyAt(const QString &path, std::vector<std::unique_ptr<PtyPair>> &taken)
{
    for (int tries = 0; tries < 64; ++tries) {
        auto pair = std::make_unique<PtyPair>();
        if (!pair->isOpen())
            return nullptr;
        if (pair->slavePath == path)
            return pair;
        taken.push_back(std::move(pair));
    }
    return nullptr;
}
}

void TestSerialControl::reopensALostPortWhenItReturns_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::newRow("left alone") << Meanwhile::Nothing;
    QTest::newRow("Reconnect unchecked") << Meanwhile::UncheckReconnect;
    QTest::newRow("another name typed") << Meanwhile::TypeAnotherName;
    QTest::newRow("Open/Close pressed") << Meanwhile::PressOpenClose;
}

// The board's port is a link, as a udev rule makes one; its device goes
// away and comes back under the same device number.
void TestSerialControl::reopensALostPortWhenItReturns()
{
    QFETCH(Meanwhile, meanwhile);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyBOARD"));
    const QString device = pty->slavePath;
    QVERIFY(QFile::link(device, link));
    QVERIFY(box("reconnectCheckBox")->isChecked());
    QVERIFY(terminal->open(link));
    pty->write("before");
    QTRY_COMPARE(terminal->received(), QStringLiteral("before"));

    pty->closeMaster();
    QTRY_VERIFY(!terminal->ledOn());
    pty.reset();
    auto *reconnector = terminal->dialog.findChild<PortReconnector *>();
    QVERIFY(reconnector->isWatching());
    switch (meanwhile) {
    case Meanwhile::Nothing: break;
    case Meanwhile::UncheckReconnect: terminal->setChecked("reconnectCheckBox", false); break;
    case Meanwhile::TypeAnotherName:
        terminal->typePortName(dir.filePath(QStringLiteral("ttyOTHER")));
        terminal->typePortName(link);
        break;
    case Meanwhile::PressOpenClose: terminal->click("openCloseButton"); break;
    }

    std::vector<std::unique_ptr<PtyPair>> taken;
    pty = ptyAt(device, taken);
    if (!pty)
        QSKIP("another process holds the pseudo-terminal's number");
    if (meanwhile != Meanwhile::Nothing) {
        QVERIFY(!reconnector->isWatching());
        QTest::qWait(3 * PortReconnector::pollMs);
        QVERIFY(!terminal->ledOn());
        QCOMPARE(linesOf(QStringLiteral("Reconnected")), QStringList());
        return;
    }
    QTRY_VERIFY(terminal->ledOn());
    QVERIFY(!reconnector->isWatching());
    // Reading goes on at once, with the settings from before.
    pty->write("after");
    QTRY_VERIFY(terminal->received().endsWith(QStringLiteral("after")));
    QCOMPARE(terminal->received().split('\n'),
             QStringList({"before", "The port " + link + " is no longer available and has been closed.",
                          QString(), "Reconnected to " + link + ".", "after"}));
    QCOMPARE(pty->slaveSettings().c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(ptyLineSpeed(pty->masterDescriptor()), 115200);
    QVERIFY(terminal->widget<QPushButton>("breakButton")->isEnabled());
}

// Another device that takes the lost port's name (another program's
// pseudo-terminal under the link) gets one line and is left alone; the
// terminal still waits for its own.
void TestSerialControl::leavesAnotherDeviceUnderTheName()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyBOARD"));
    const QString device = pty->slavePath;
    QVERIFY(QFile::link(device, link));
    QVERIFY(terminal->open(link));
    PtyPair other;
    pty->closeMaster();
    QTRY_VERIFY(!terminal->ledOn());
    pty.reset();
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(other.slavePath, link));
    const QString warning = "Another device is now at " + link + " (" + QFileInfo(other.slavePath).fileName()
                            + "): it is left alone; the port is opened again when the device that was lost comes back.";
    QTRY_COMPARE(linesOf(QStringLiteral("Another device")), QStringList{warning});
    QTest::qWait(3 * PortReconnector::pollMs);
    QCOMPARE(linesOf(QStringLiteral("Another device")), QStringList{warning});
    QVERIFY(!terminal->ledOn());
    other.write("not for the terminal");
    QTest::qWait(100);
    QVERIFY(!terminal->received().contains("not for the terminal"));
    auto *reconnector = terminal->dialog.findChild<PortReconnector *>();
    QVERIFY(reconnector->isWatching());

    std::vector<std::unique_ptr<PtyPair>> taken;
    pty = ptyAt(device, taken);
    if (!pty)
        QSKIP("another process holds the pseudo-terminal's number");
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(device, link));
    QTRY_VERIFY(terminal->ledOn());
    QCOMPARE(linesOf(QStringLiteral("Reconnected")), QStringList{"Reconnected to " + link + "."});
}

enum class Framing { Taken, Refused, EitherWay };
Q_DECLARE_METATYPE(Framing)

void TestSerialControl::keepsAPortThatRefusesAFraming_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<Framing>("framing");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("pickedWhileOpen");
    // Whether Qt's port reports the parity a pseudo-terminal drops as
    // refused depends on what was set before; either way the port stays.
    for (const bool open : {false, true}) {
        const QByteArray when = open ? ", picked while open" : ", picked before opening";
        QTest::newRow("parity EVEN" + when)
            << "parityBox"
            << "EVEN" << Framing::EitherWay << "does not take the parity EVEN" << open;
        QTest::newRow("parity ODD" + when)
            << "parityBox"
            << "ODD" << Framing::EitherWay << "does not take the parity ODD" << open;
        QTest::newRow("7 data bits" + when) << "dataBitsBox"
                                            << "7" << Framing::Refused << "does not take 7 data bits" << open;
        QTest::newRow("2 stop bits" + when) << "stopBitsBox"
                                            << "2" << Framing::Taken << QString() << open;
    }
}

// A pseudo-terminal takes no parity and only 8 data bits: the port stays
// open with what it takes, and says so once, rather than being taken for
// lost and reopened over and over.
void TestSerialControl::keepsAPortThatRefusesAFraming()
{
    QFETCH(QString, boxName);
    QFETCH(QString, choice);
    QFETCH(Framing, framing);
    QFETCH(QString, refusal);
    QFETCH(bool, pickedWhileOpen);
    auto *box = terminal->widget<QComboBox>(boxName.toLatin1().constData());
    const QString before = box->currentText();
    if (pickedWhileOpen)
        QVERIFY(terminal->open(pty->slavePath));
    box->setCurrentIndex(box->findText(choice));
    if (!pickedWhileOpen)
        QVERIFY(terminal->open(pty->slavePath));
    QTest::qWait(3 * PortReconnector::pollMs);
    QVERIFY(terminal->ledOn());
    pty->write("still open");
    QTRY_VERIFY(terminal->received().endsWith("still open"));
    QCOMPARE(linesOf(QStringLiteral("Reconnected")), QStringList());
    const QStringList lines = linesOf(QStringLiteral("The port"));
    QVERIFY2(lines.size() <= 1, qPrintable(lines.join('|')));
    if (framing == Framing::Refused)
        QCOMPARE(lines.size(), 1);
    if (framing == Framing::Taken || lines.isEmpty()) {
        QCOMPARE(lines, QStringList());
        QCOMPARE(box->currentText(), choice);
    } else {
        QVERIFY2(lines.first().startsWith("The port " + pty->slavePath + " " + refusal + ": "),
                 qPrintable(lines.first()));
        // Picked while open, the box shows what the port kept; picked
        // before, the choice stays for a port that takes it.
        QCOMPARE(box->currentText(), pickedWhileOpen ? before : choice);
    }
    QCOMPARE(pty->slaveSettings().c_cflag & CSIZE, tcflag_t(CS8));
}

// The texts the new controls set in code follow a change of language both
// ways.
void TestSerialControl::followsTheLanguage()
{
    const auto texts = [this] {
        return QStringList{terminal->widget<QPushButton>("breakButton")->text(),
                           box("reconnectCheckBox")->text(),
                           terminal->widget<QPushButton>("logButton")->text(),
                           terminal->widget<QComboBox>("logModeBox")->itemText(1)};
    };
    const QStringList english = texts();
    QCOMPARE(english, QStringList({"Send BREAK", "Reconnect", "Start Log…", "Text with timestamps"}));
    QTranslator translator;
    QVERIFY(translator.load(QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath("language-cn.qm")));
    QApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(texts(), QStringList({"发送 BREAK", "自动重连", "开始记录…", "带时间戳的文本"}));
    QApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(texts(), english);
}

PTY_TEST_MAIN(TestSerialControl)
#include "tst_serialcontrol.moc"
