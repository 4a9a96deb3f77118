// The main window with a simulated board at each USB speed: a slow link is
// told of once per connection, in the views' logs and on the home view, and
// the home view's line goes with the board.
#include "boardlink/boardlink.h"
#include "boardlink/usbbackendselect.h"
#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/thomeview.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/usbspeedwarning.h"
#include "settings/appsettings.h"
#include "sim/simulatedboard.h"

#include <QCoreApplication>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>

namespace {
const QString english =
    QStringLiteral("Board connected at USB full speed: flashing will be slow; try another port or cable");
const QString chinese = QStringLiteral("开发板以 USB 全速连接：烧写会很慢；请换一个 USB 口或换一根线");
}

class TestUsbSpeedWarning : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SimulatedBoard> board;
    std::unique_ptr<TMainWidget> window;
    QTranslator translator;

    BurnSystemWidget *page() const { return window->burnSystemWidget; }
    UsbSpeedWarning *homeLine() const { return page()->homeView->speedWarning; }
    QList<TConfigView *> configViews() const
    {
        return {page()->androidView, page()->linuxView,    page()->ubuntuView,
                page()->winCEView,   page()->nonOSViewRun, page()->nonOSViewInstall};
    }
    // How often each view's log says `text`; -1 when the views disagree.
    int timesLogged(const QString &text) const
    {
        int times = -1;
        for (TConfigView *view : configViews()) {
            const int here = int(view->logTextEdit->toPlainText().count(text));
            if (times >= 0 && here != times)
                return -1;
            times = here;
        }
        return times;
    }
    int polls() const { return int(board->commandLog().count(QStringLiteral("GETINFO"))); }

private slots:
    void cleanup()
    {
        window.reset();
        setUsbBackend(nullptr);
        board.reset();
        QCoreApplication::removeTranslator(&translator);
        chineseUi = 0;
    }

    void slowLinkIsToldOncePerConnection_data()
    {
        QTest::addColumn<QString>("boardSetting");
        QTest::addColumn<bool>("inChinese");
        QTest::addColumn<bool>("warned");
        QTest::newRow("full speed") << "210,usb=full" << false << true;
        QTest::newRow("low speed") << "210,usb=low" << false << true;
        QTest::newRow("full speed, Chinese") << "210,usb=full" << true << true;
        QTest::newRow("high speed") << "210,usb=high" << false << false;
        QTest::newRow("speed not given") << "210" << false << false;
    }
    void slowLinkIsToldOncePerConnection()
    {
        QFETCH(QString, boardSetting);
        QFETCH(bool, inChinese);
        QFETCH(bool, warned);
        if (inChinese) {
            QVERIFY(
                translator.load(QStringLiteral("language-cn"), qEnvironmentVariable("TESSALINK_BIN_DIR")));
            QCoreApplication::installTranslator(&translator);
            chineseUi = 1;
        }
        const QString text = inChinese ? chinese : english;
        SimulatedBoard::Config config;
        QVERIFY(SimulatedBoard::parseSetting(boardSetting, config));
        board = std::make_unique<SimulatedBoard>(config);
        board->unplug();
        setUsbBackend(board.get());
        window = std::make_unique<TMainWidget>();
        window->show();
        QVERIFY(!homeLine()->isVisible());

        board->plug();
        QTRY_VERIFY_WITH_TIMEOUT(!window->hwInfo.isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(homeLine()->isVisible(), warned, 2000);
        QCOMPARE(homeLine()->text(), text);
        QCOMPARE(homeLine()->textFormat(), Qt::PlainText);
        QTRY_COMPARE_WITH_TIMEOUT(timesLogged(text), warned ? 1 : 0, 2000);

        // The keep-alive polls say nothing more.
        const int pollsBefore = polls();
        QTRY_VERIFY_WITH_TIMEOUT(polls() > pollsBefore, 5000);
        QCOMPARE(timesLogged(text), warned ? 1 : 0);

        board->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!boardLink->IsConnected(), 5000);
        QVERIFY(!homeLine()->isVisible());

        board->plug();
        QTRY_VERIFY_WITH_TIMEOUT(boardLink->IsConnected(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(homeLine()->isVisible(), warned, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(timesLogged(text), warned ? 2 : 0, 2000);
    }
};

QTEST_MAIN(TestUsbSpeedWarning)
#include "tst_usbspeedwarning.moc"
