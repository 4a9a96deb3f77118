#include "settings/textfile.h"
#include "widgets/artwork.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QResource>
#include <QTest>

// The pictures, pages and style sheets the views look up by path.
class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void picture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        const struct {
            const char *path;
            int width, height;
        } pictures[] = {
            {":/icon.png", 78, 78},
            {":/background.png", 900, 723},
            {":/background-cn.png", 900, 723},
            {":/close_normal.png", 11, 11},
            {":/close_clicked.png", 11, 11},
            {":/mini_normal.png", 11, 11},
            {":/mini_clicked.png", 11, 11},
            {":/connected_icon.png", 24, 24},
            {":/disconnected_icon.png", 24, 24},
            {":/tabnormal.png", 100, 70},
            {":/tabselected.png", 100, 70},
            {":/tabnormal_1btn.png", 100, 70},
            {":/tabdownload_icon.png", 36, 36},
            {":/serialport_icon.png", 48, 48},
            {":/tabtools_icon.png", 36, 36},
            {":/mote210_icon.png", 24, 19},
            {":/android_logo.png", 20, 24},
            {":/wince_icon.png", 24, 22},
            {":/linux_logo.png", 20, 24},
            {":/ubuntu_logo.png", 26, 26},
            {":/nonos.png", 204, 204},
            {":/homeviewbackground.png", 690, 554},
            {":/homeviewbackground-cn.png", 690, 554},
            {":/viewbackground.png", 690, 561},
            {":/aboueme.png", 690, 607},
            {":/cardscribe.png", 256, 256},
            {":/putty.png", 80, 80},
        };
        for (const auto &p : pictures)
            QTest::newRow(p.path) << QString::fromLatin1(p.path) << QSize(p.width, p.height);
    }
    void picture()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QCOMPARE(QPixmap(path).size(), size);
        QCOMPARE(QResource(path).compressionAlgorithm(), QResource::NoCompression);
        // Its twin at twice the size, for scaled and high-density screens.
        const QString twin = doubleSizePath(path);
        QCOMPARE(QPixmap(twin).size(), size * 2);
        QCOMPARE(QResource(twin).compressionAlgorithm(), QResource::NoCompression);
    }

    // The window takes the picture itself at the normal scale, so it looks
    // as it always did, and the twin above it, shown at the same size.
    void artworkFollowsTheScale_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("doubled");
        QTest::newRow("100 %") << qreal(1) << false;
        QTest::newRow("125 %") << qreal(1.25) << true;
        QTest::newRow("200 %") << qreal(2) << true;
    }
    void artworkFollowsTheScale()
    {
        QFETCH(qreal, ratio);
        QFETCH(bool, doubled);
        const QPixmap shown = artworkPixmap(QStringLiteral(":/tabselected.png"), ratio);
        QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(100, 70));
        QCOMPARE(shown.size(), doubled ? QSize(200, 140) : QSize(100, 70));
        if (!doubled)
            QCOMPARE(shown.toImage(), QPixmap(QStringLiteral(":/tabselected.png")).toImage());
        // Shrunk by the window as before: the status dots at 12 x 12.
        const QPixmap dot =
            resizedArtwork(artworkPixmap(QStringLiteral(":/connected_icon.png"), ratio), QSize(12, 12));
        QCOMPARE(dot.deviceIndependentSize().toSize(), QSize(12, 12));
        // A picture without a twin is taken as it is.
        QCOMPARE(artworkPixmap(QStringLiteral(":/no-such-picture.png"), ratio).isNull(), true);
    }

    void text_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mustContain");
        // These two columns describe the raw bytes of the file, not the decoded text, and the
        // files differ: homeview_connected-cn.html has a mark but no CRLF, while the style sheets
        // have both.
        QTest::addColumn<bool>("byteOrderMark");
        QTest::addColumn<bool>("crlf");
        const QString xhtml = QStringLiteral("XHTML 1.0 Transitional");
        QTest::newRow("homeview") << ":/homeview.html" << xhtml << false << false;
        QTest::newRow("homeview-cn") << ":/homeview-cn.html" << QString::fromUtf8("请按以下步骤") << false << false;
        QTest::newRow("connected") << ":/homeview_connected.html" << "$HWINFO$" << false << false;
        QTest::newRow("connected-cn") << ":/homeview_connected-cn.html" << "$HWINFO$" << true << false;
        QTest::newRow("button3") << ":/button3.css" << "border:1px solid #A0A197" << true << true;
        QTest::newRow("onekey") << ":/button_onekeybutton.css" << "#54B6F6" << true << true;
        QTest::newRow("stop") << ":/button_stop.css" << "#FF4107" << true << true;
        QTest::newRow("brower") << ":/button_browerbutton.css" << "#7DB9D8" << true << true;
        QTest::newRow("progressbar") << ":/progressbar.css" << "margin-right:15ex" << true << true;
    }
    void text()
    {
        QFETCH(QString, path);
        QFETCH(QString, mustContain);
        QFETCH(bool, byteOrderMark);
        QFETCH(bool, crlf);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The three bytes are the UTF-8 form of the byte order mark. The comparison works both
        // ways, so a mark that appears where none is expected fails too.
        QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), byteOrderMark);
        QCOMPARE(bytes.contains("\r\n"), crlf);
        // Finding one CRLF does not show that all lines end that way. Equal counts do: a single
        // bare line feed makes the first count larger.
        if (crlf)
            QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        const QString text = readTextFile(path);
        // Matters for the rows whose file starts with a mark: readTextFile has to drop it, or it
        // would stand in front of the first rule or tag.
        QVERIFY(!text.startsWith(QChar(0xFEFF)));
        QVERIFY2(text.contains(mustContain), qPrintable(mustContain));
        QCOMPARE(QResource(path).compressionAlgorithm(), QResource::NoCompression);
    }
};

// QPixmap needs a GUI application object, so the variant without a GUI that the protocol tests use
// would not do here.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
