// The main window under a dark desktop palette: it paints its own light
// backgrounds, so every label, entry and option must keep dark text that
// stands out against them (at least 4.5:1), on every page and view; and the
// window looks exactly as it does under a light palette.
#include "boardlink/usbbackendselect.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/tabwidget.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "sim/simulatedboard.h"
#include "widgets/lightpalette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>

#include <map>

namespace {
QPalette darkPalette()
{
    QPalette dark;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        dark.setColor(group, QPalette::Window, QColor(45, 45, 48));
        dark.setColor(group, QPalette::WindowText, off ? QColor(120, 120, 120) : QColor(235, 235, 235));
        dark.setColor(group, QPalette::Base, QColor(30, 30, 32));
        dark.setColor(group, QPalette::AlternateBase, QColor(40, 40, 44));
        dark.setColor(group, QPalette::Text, off ? QColor(120, 120, 120) : QColor(235, 235, 235));
        dark.setColor(group, QPalette::Button, QColor(55, 55, 60));
        dark.setColor(group, QPalette::ButtonText, off ? QColor(120, 120, 120) : QColor(235, 235, 235));
        dark.setColor(group, QPalette::Highlight, QColor(60, 110, 200));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        dark.setColor(group, QPalette::ToolTipBase, QColor(30, 30, 32));
        dark.setColor(group, QPalette::ToolTipText, QColor(235, 235, 235));
        dark.setColor(group, QPalette::PlaceholderText, QColor(150, 150, 150));
    }
    return dark;
}

// The part of `widget` its text is drawn in, in window coordinates.
QRect textArea(QWidget *widget, QWidget *window)
{
    QRect area = widget->rect();
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        area = label->contentsRect();
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = qobject_cast<QRadioButton *>(widget) != nullptr;
        area = widget->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, widget);
    }
    return QRect(widget->mapTo(window, area.topLeft()), area.size()) & window->rect();
}

// The contrast of the text in `area` of `image`: its most frequent colour is
// what is behind the text, the one that differs most from it the text.
double textContrast(const QImage &image, const QRect &area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    if (counts.empty())
        return 21;
    QRgb background = counts.begin()->first;
    for (const auto &[colour, count] : counts) {
        if (count > counts[background])
            background = colour;
    }
    double most = 1;
    for (const auto &entry : counts)
        most = std::max(most, LightPaletteKeeper::contrastRatio(QColor(entry.first), QColor(background)));
    return most;
}

QString textOf(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->pixmap().isNull() ? label->text() : QString();
    if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget))
        return static_cast<QAbstractButton *>(widget)->text();
    return QString();
}

// "name: ratio" for each enabled text of `window` below the contrast asked.
QStringList faintTexts(QWidget *window, int *checked)
{
    const QImage image = window->grab().toImage();
    QStringList faint;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const QString text = textOf(widget);
        if (text.trimmed().isEmpty() || !widget->isVisibleTo(window) || !widget->isEnabled())
            continue;
        ++*checked;
        const double ratio = textContrast(image, textArea(widget, window));
        if (ratio < LightPaletteKeeper::minimumContrast)
            faint << QStringLiteral("%1: %2").arg(text).arg(ratio, 0, 'f', 2);
    }
    return faint;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}
}

class TestDarkPalette : public QObject
{
    Q_OBJECT
private slots:
    void paletteRule_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("suits");
        QTest::newRow("style's light palette") << QApplication::style()->standardPalette() << true;
        QTest::newRow("dark") << darkPalette() << false;
        QPalette highContrast;
        highContrast.setColor(QPalette::WindowText, Qt::yellow);
        highContrast.setColor(QPalette::Text, Qt::white);
        highContrast.setColor(QPalette::Base, Qt::black);
        QTest::newRow("high contrast, light on black") << highContrast << false;
        QPalette blackOnWhite = QApplication::style()->standardPalette();
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            blackOnWhite.setColor(role, Qt::black);
        blackOnWhite.setColor(QPalette::Base, Qt::white);
        QTest::newRow("high contrast, black on white") << blackOnWhite << true;
    }
    void paletteRule()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, suits);
        QCOMPARE(LightPaletteKeeper::suitsLightBackgrounds(palette), suits);
    }

    // Every page and every view of the side menu, with a board attached.
    void everyTextStandsOutUnderADarkPalette()
    {
        const QPalette before = QApplication::palette();
        QApplication::setPalette(darkPalette());
        SimulatedBoard::Config config;
        config.extraInfoLines = {QStringLiteral("LCD: W70")};
        SimulatedBoard board(config);
        setUsbBackend(&board);
        {
            TMainWidget window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(!window.hwInfo.isEmpty(), 10000);
            int checked = 0;
            QStringList faint;
            TMenu *menu = window.burnSystemWidget->menu;
            for (MenuButton *entry : std::as_const(menu->allButtons)) {
                if (!entry->isEnabled())
                    continue;
                entry->click();
                settle();
                for (const QString &text : faintTexts(&window, &checked))
                    faint << entry->caption + QStringLiteral(" / ") + text;
            }
            // The Utilities page.
            for (QAbstractButton *tab : window.tabWidget->findChildren<QAbstractButton *>()) {
                if (tab->accessibleName() == QLatin1String("Utilities"))
                    tab->click();
            }
            settle();
            faint << faintTexts(&window, &checked);
            QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QLatin1Char('\n'))));
            QVERIFY2(checked > 60, qPrintable(QString::number(checked)));
        }
        setUsbBackend(nullptr);
        QApplication::setPalette(before);
    }

    // The window's colours are its own: a dark desktop changes not a pixel,
    // also when the desktop changes its palette while the window shows.
    void darkDesktopChangesNoPixel()
    {
        TMainWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.burnSystemWidget->menu->aboutButton->click();
        window.burnSystemWidget->menu->linuxButton->click();
        settle();
        const QImage light = window.grab().toImage();
        const QPalette before = QApplication::palette();
        QApplication::setPalette(darkPalette());
        settle();
        const QImage dark = window.grab().toImage();
        QApplication::setPalette(before);
        settle();
        QCOMPARE(window.grab().toImage(), light);
        QVERIFY(dark == light);
    }
};

QTEST_MAIN(TestDarkPalette)
#include "tst_darkpalette.moc"
