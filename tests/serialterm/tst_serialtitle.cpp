// The terminal's title, built here with a maker's address of its own: the
// title must follow the build setting in every language.
#include "settings/productinfo.h"
#include "serialterm/serialportdialog.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTranslator>

class TestSerialTitle : public QObject
{
    Q_OBJECT
private slots:
    void namesTheConfiguredAddress();
};

void TestSerialTitle::namesTheConfiguredAddress()
{
    QCOMPARE(QLatin1String(makerWebAddress), QLatin1String("boards.test.example"));
    SerialPortDialog dialog;
    QCOMPARE(dialog.windowTitle(),
             QStringLiteral("Serial assistant (courtesy of Corvidstone, https://boards.test.example)"));

    QTranslator translator;
    QVERIFY(translator.load(QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath("language-cn.qm")));
    QApplication::installTranslator(&translator);
    SerialPortDialog chinese;
    QApplication::removeTranslator(&translator);
    QCOMPARE(chinese.windowTitle(),
             QStringLiteral("串口助手（由 Corvidstone 提供，https://boards.test.example）"));
}

QTEST_MAIN(TestSerialTitle)
#include "tst_serialtitle.moc"
