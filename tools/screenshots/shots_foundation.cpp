// Pictures of the foundation: the title buttons, the home pages in the text
// browser the home view uses, and an overview of the bundle's pictures.
#include "tools/screenshots/shots.h"
#include "app/textfile.h"
#include "mainwindow/titlebutton.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

namespace {

// A stand-in for the home view: its background with the page browser at the
// place the view gives it.
class HomeStage : public QWidget
{
public:
    explicit HomeStage(const QString &backgroundPath)
        : background(backgroundPath), browser(new QTextBrowser(this))
    {
        setFixedSize(690, 554);
        browser->setGeometry(22, 142, 660, 395);
    }
    QTextBrowser *page() const { return browser; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawPixmap(0, 0, background);
    }

private:
    QPixmap background;
    QTextBrowser *browser;
};

void shootTitleButtons()
{
    QWidget strip;
    strip.setFixedSize(900, 29);
    strip.setAutoFillBackground(true);
    QPalette palette = strip.palette();
    palette.setBrush(QPalette::Window, QPixmap(QStringLiteral(":/background.png")).copy(0, 0, 900, 29));
    strip.setPalette(palette);
    auto *mini = new TitleButton(QStringLiteral(":/mini_normal.png"), QStringLiteral(":/mini_clicked.png"), &strip);
    auto *close = new TitleButton(QStringLiteral(":/close_normal.png"), QStringLiteral(":/close_clicked.png"), &strip);
    mini->setGeometry(832, 2, 32, 25);
    close->setGeometry(866, 2, 32, 25);
    saveShot(&strip, QStringLiteral("foundation_titlebuttons_normal"));
    close->setDown(true);
    mini->setEnabled(false);
    saveShot(&strip, QStringLiteral("foundation_titlebuttons_pressed"));
}

const char sampleInfo[] =
    "Corvidstone board information\n"
    "CPU: CRVS210 (Cortex-A8, 1 GHz)\n"
    "Memory: 512 MB DDR2\n"
    "NAND flash: 1 GB\n"
    "Hyperload: v2.3 build150410\n"
    "MAC: 00:09:c0:ff:ee:01";

void shootHomePages()
{
    struct Page {
        const char *background;
        const char *page;
        bool connected;
        const char *shot;
    };
    const Page pages[] = {
        {":/homeviewbackground.png", "qrc:/homeview.html", false, "foundation_home_en"},
        {":/homeviewbackground-cn.png", "qrc:/homeview-cn.html", false, "foundation_home_cn"},
        {":/homeviewbackground.png", ":/homeview_connected.html", true, "foundation_home_connected_en"},
        {":/homeviewbackground-cn.png", ":/homeview_connected-cn.html", true, "foundation_home_connected_cn"},
    };
    for (const Page &page : pages) {
        HomeStage stage(QString::fromLatin1(page.background));
        if (page.connected) {
            QString info = QString::fromLatin1(sampleInfo).toHtmlEscaped();
            info.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            QString html = readTextFile(QString::fromLatin1(page.page));
            html.replace(QStringLiteral("$HWINFO$"), info);
            stage.page()->setHtml(html);
        } else {
            stage.page()->setSource(QUrl(QString::fromLatin1(page.page)));
        }
        saveShot(&stage, QString::fromLatin1(page.shot));
    }
}

// Every picture of the bundle on one sheet, each at its own size on the
// side-panel grey, with its name below.
void shootPictures()
{
    const char *const names[] = {
        "icon.png", "close_normal.png", "close_clicked.png", "mini_normal.png", "mini_clicked.png",
        "connected_icon.png", "disconnected_icon.png", "tabnormal_1btn.png", "tabnormal.png",
        "tabselected.png", "tabdownload_icon.png", "serialport_icon.png", "tabtools_icon.png",
        "mote210_icon.png", "android_logo.png", "wince_icon.png", "linux_logo.png",
        "ubuntu_logo.png", "nonos.png", "cardscribe.png", "putty.png",
    };
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window, QColor(233, 236, 238));
    sheet.setPalette(palette);
    auto *grid = new QGridLayout(&sheet);
    int index = 0;
    for (const char *name : names) {
        auto *picture = new QLabel;
        picture->setPixmap(QPixmap(QStringLiteral(":/") + QLatin1String(name)));
        picture->setAlignment(Qt::AlignCenter);
        auto *caption = new QLabel(QLatin1String(name));
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(picture, (index / 7) * 2, index % 7);
        grid->addWidget(caption, (index / 7) * 2 + 1, index % 7);
        ++index;
    }
    saveShot(&sheet, QStringLiteral("foundation_pictures"));

    // The About picture shows nowhere else before its view exists.
    QLabel about;
    about.setPixmap(QPixmap(QStringLiteral(":/aboueme.png")));
    about.setFixedSize(about.pixmap().size());
    saveShot(&about, QStringLiteral("foundation_about_picture"));
}

// How the pictures come together in the window: the main background with
// tabs, title buttons, a side menu and the home view, painted the way their
// widgets paint them (at their places, icons scaled as the widgets do).
void shootComposition(bool chinese)
{
    const QString cn = chinese ? QStringLiteral("-cn") : QString();
    QPixmap canvas(900, 723);
    QPainter p(&canvas);
    p.drawPixmap(0, 0, QPixmap(QStringLiteral(":/background") + cn + QStringLiteral(".png")));
    const struct {
        const char *icon;
        const char *caption;
        const char *background;
    } tabs[] = {
        {":/tabdownload_icon.png", chinese ? "下载" : "Download", ":/tabselected.png"},
        {":/serialport_icon.png", chinese ? "串口" : "Serial Port", ":/tabnormal.png"},
        {":/tabtools_icon.png", chinese ? "实用工具" : "Utilities", ":/tabnormal.png"},
    };
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(100 * i, 0);
        p.drawPixmap(0, 0, QPixmap(QString::fromLatin1(tabs[i].background)));
        p.drawPixmap(QRect(32, 12, 36, 36), QPixmap(QString::fromLatin1(tabs[i].icon)));
        p.setPen(i == 0 ? QColor(Qt::white) : QColor(86, 124, 142));
        p.drawText(QRect(2, 50, 96, 24), Qt::AlignHCenter | Qt::AlignTop, QString::fromUtf8(tabs[i].caption));
        p.restore();
    }
    const QPoint buttons[] = {{832, 2}, {866, 2}};
    const char *const glyphs[] = {":/mini_normal.png", ":/close_normal.png"};
    for (int i = 0; i < 2; ++i) {
        p.fillRect(QRect(buttons[i], QSize(32, 25)), QColor(194, 229, 251));
        p.drawPixmap(buttons[i] + QPoint(10, 7), QPixmap(QString::fromLatin1(glyphs[i])));
    }
    p.translate(5, 73);
    p.fillRect(QRect(0, 0, 200, 621), QColor(233, 236, 238));
    const struct {
        const char *icon;
        const char *text;
        int indent;
        bool dimmed;
    } entries[] = {
        {":/mote210_icon.png", chinese ? "我的开发板" : "My development board", 0, false},
        {nullptr, chinese ? "开发板未连接" : "Board is not connected", 1, true},
        {":/android_logo.png", "Android", 0, false},
        {":/wince_icon.png", "Windows CE", 0, false},
        {":/linux_logo.png", "Linux", 0, false},
        {":/ubuntu_logo.png", "Ubuntu", 0, false},
        {":/nonos.png", chinese ? "用户程序（无系统）" : "User bin (No OS)", 0, false},
        {nullptr, chinese ? "设置" : "Settings", 1, true},
        {nullptr, "English / 中文", 1, false},
        {nullptr, chinese ? "关于" : "About", 1, false},
    };
    for (int i = 0; i < 10; ++i) {
        const QRect entry(0, 32 * i, 200, 32);
        p.fillRect(entry, i == 0 ? QColor(125, 185, 216) : QColor(233, 236, 238));
        p.setPen(i == 0 ? QColor(Qt::white) : entries[i].dimmed ? QColor(123, 123, 123) : QColor(Qt::black));
        const int x = entries[i].icon ? 29 : entries[i].indent * 24 + 5;
        if (entries[i].icon)
            p.drawPixmap(QRect(0, entry.y() + 4, 24, 24), QPixmap(QString::fromLatin1(entries[i].icon)));
        p.drawText(QRect(x, entry.y() + 4, 200 - x, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(entries[i].text));
    }
    HomeStage home(QStringLiteral(":/homeviewbackground") + cn + QStringLiteral(".png"));
    home.page()->setSource(QUrl(QStringLiteral("qrc:/homeview") + cn + QStringLiteral(".html")));
    home.show();
    QApplication::processEvents();
    p.drawPixmap(200, 0, home.grab());
    p.resetTransform();
    p.drawPixmap(QRect(1, 701, 12, 12), QPixmap(QStringLiteral(":/disconnected_icon.png")).scaled(12, 12));
    p.setPen(Qt::black);
    p.drawText(QRect(14, 693, 744, 29), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(chinese ? "开发板未连接，或 Hyperload 未处于 USB 下载模式"
                                         : "Board is not connected, or Hyperload is not in USB download mode"));
    p.setPen(QColor(100, 100, 100));
    p.drawText(QRect(759, 693, 140, 29), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("v1.9a build150526"));
    p.end();
    QLabel label;
    label.setPixmap(canvas);
    label.setFixedSize(canvas.size());
    saveShot(&label, chinese ? QStringLiteral("foundation_composition_cn") : QStringLiteral("foundation_composition_en"));
}

void shootFoundation()
{
    // The font the program sets at start-up.
    const QFont before = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("微软雅黑"), 10));
    shootTitleButtons();
    shootHomePages();
    shootPictures();
    shootComposition(false);
    shootComposition(true);
    QApplication::setFont(before);
}

} // namespace

static ShotRegistrar registrar("foundation", &shootFoundation);
