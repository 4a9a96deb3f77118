// The terminal's texts in Chinese, from the program's catalogue, and after a
// change of language; the lists it offers to pick from.
#include "settings/productinfo.h"
#include "serialterm/serialportdialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

// The tests build the real dialog and find its widgets by object name, so renaming a widget in the
// form breaks them. No port is opened.
class TestSerialTexts : public QObject
{
    Q_OBJECT
private slots:
    void showsChineseTexts();
    void listsPortNames();
    void offersEveryFileToSend_data();
    void offersEveryFileToSend();
};

// Two of the names have no dot; a name filter that asks for one would hide them.
void TestSerialTexts::offersEveryFileToSend_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("kernel without a dot") << "zImage";
    QTest::newRow("arm64 kernel") << "Image";
    QTest::newRow("with a dot") << "rootfs.img";
}

// The user picks the file in the real file dialog, which must list it.
void TestSerialTexts::offersEveryFileToSend()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    SerialPortDialog dialog;
    dialog.show();
    auto *path = dialog.findChild<QLineEdit *>("sendFileEdit");
    path->setText(dir.path());

    bool listed = false;
    QElapsedTimer clock;
    clock.start();
    QTimer picker;
    connect(&picker, &QTimer::timeout, this, [&] {
        QFileDialog *files = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *candidate = qobject_cast<QFileDialog *>(widget); candidate && candidate->isVisible())
                files = candidate;
        }
        // The dialog is not up yet; the next tick looks again.
        if (!files)
            return;
        // listView and fileNameEdit are names inside Qt's own file dialog, so the test relies on
        // that one being shown and not the system's.
        const QAbstractItemView *view = files->findChild<QAbstractItemView *>("listView");
        const QAbstractItemModel *model = view->model();
        // Qt fills the list in the background, so the file may be missing at first. The search is
        // repeated at each tick for up to 3000 ms.
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
            listed = listed || model->index(row, 0, view->rootIndex()).data().toString() == name;
        if (listed) {
            // Picked as the user does: the name typed, then Enter.
            picker.stop();
            auto *edit = files->findChild<QLineEdit *>("fileNameEdit");
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (clock.elapsed() > 3000) {
            // Escape closes the dialog so that the blocked click returns and the test fails at
            // QVERIFY(listed) instead of hanging.
            picker.stop();
            QTest::keyClick(files, Qt::Key_Escape);
        }
    });
    picker.start(20);
    QTest::mouseClick(dialog.findChild<QPushButton *>("sendFileBrowerBtn"), Qt::LeftButton);
    QVERIFY(listed);
    QCOMPARE(path->text(), QDir::toNativeSeparators(file.fileName()));
}

// The first four names are offered whether or not such ports exist, and the first of them is
// preselected.
void TestSerialTexts::listsPortNames()
{
    SerialPortDialog dialog;
    auto *box = dialog.findChild<QComboBox *>("portBox");
    QVERIFY(box->isEditable());
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names.append(box->itemText(i));
#ifdef Q_OS_WIN
    const QStringList fixed{"COM1", "COM2", "COM3", "COM4"};
#else
    const QStringList fixed{"ttyS0", "ttyS1", "ttyS2", "ttyS3"};
#endif
    QCOMPARE(names.mid(0, 4), fixed);
    QCOMPARE(box->currentText(), fixed.first());
    // Then the ports that are present, each once.
    QStringList expected = fixed;
    // Builds the expected list by the same rule: a port that is present and already among the
    // fixed names, such as ttyS0, is not added again.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (!expected.contains(info.portName()))
            expected.append(info.portName());
    }
    QCOMPARE(names, expected);
}

void TestSerialTexts::showsChineseTexts()
{
    SerialPortDialog dialog;
    QCOMPARE(dialog.windowTitle(),
             QStringLiteral("Serial assistant (courtesy of Corvidstone, https://%1)").arg(makerWebAddress));

    QTranslator translator;
    QVERIFY(translator.load(QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath("language-cn.qm")));
    QApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    // Texts of the form and texts set by code alike.
    QCOMPARE(dialog.findChild<QPushButton *>("openCloseButton")->text(), QStringLiteral("打开/关闭串口"));
    QCOMPARE(dialog.findChild<QLabel *>("label_2")->text(), QStringLiteral("波特率："));
    QVERIFY(dialog.windowTitle().startsWith(QStringLiteral("串口助手")));
    QCOMPARE(dialog.findChild<QComboBox *>("autoSendTypeComboBox")->itemText(1), QStringLiteral("文件"));

    // The terminal screen's, the search's and the file receiving's.
    QCOMPARE(dialog.findChild<QPushButton *>("receiveFileBtn")->text(), QStringLiteral("接收文件..."));
    QCOMPARE(dialog.findChild<QPushButton *>("findNextButton")->text(), QStringLiteral("下一个"));

    SerialPortDialog fresh;
    QCOMPARE(fresh.findChild<QPushButton *>("sendFileBtn")->text(), QStringLiteral("发送文件"));
    QCOMPARE(fresh.findChild<QWidget *>("screenView")->accessibleName(), QStringLiteral("终端屏幕"));
    QCOMPARE(fresh.findChild<QComboBox *>("autoSendTypeComboBox")->itemText(0), QStringLiteral("待发送的文本"));
    QApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestSerialTexts)
#include "tst_serialtexts.moc"
