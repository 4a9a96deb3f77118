// The Utilities page and the tab bar, in each of their looks.
#include "tools/screenshots/shots.h"

#include "mainwindow/tabbutton.h"
#include "mainwindow/tabwidget.h"
#include "mainwindow/tmainwidget.h"
#include "settings/appsettings.h"
#include "utilities/appbutton.h"
#include "utilities/misctoolswidget.h"

#include <QApplication>
#include <QTranslator>

namespace {
void utilitiesPage()
{
    MiscToolsWidget page(nullptr);
    page.resize(890, 621);
    saveShot(&page, QStringLiteral("utilities-page"));
    page.findChildren<AppButton *>().first()->setDown(true);
    saveShot(&page, QStringLiteral("utilities-page-button-down"));
}

// `pressed`: index of a tab held down; `clicked`: index of a tab clicked
// before the picture is taken.
void tabBar(const QString &name, int clicked, int pressed)
{
    TabWidget bar(nullptr);
    bar.show();
    const QList<TabButton *> tabs = bar.findChildren<TabButton *>();
    if (clicked >= 0)
        tabs.at(clicked)->click();
    if (pressed >= 0)
        tabs.at(pressed)->setDown(true);
    saveShot(&bar, name);
}

void tabBars()
{
    tabBar(QStringLiteral("tabs-download-selected"), -1, -1);
    tabBar(QStringLiteral("tabs-serial-port-held-down"), -1, 1);
    tabBar(QStringLiteral("tabs-utilities-selected"), 2, -1);
}

// The whole window with the Utilities tab picked, in both languages.
void windowOnUtilities(bool chinese)
{
    QTranslator translator;
    if (chinese && translator.load(QApplication::applicationDirPath() + QStringLiteral("/language-cn.qm")))
        QApplication::installTranslator(&translator);
    chineseUi = chinese ? 1 : 0;
    {
        TMainWidget window;
        window.move(0, 0);
        window.show();
        window.tabWidget->findChildren<TabButton *>().last()->click();
        saveShot(&window, chinese ? QStringLiteral("mainwindow-utilities-cn")
                                  : QStringLiteral("mainwindow-utilities"));
    }
    QApplication::removeTranslator(&translator);
    chineseUi = 0;
}

void windows()
{
    windowOnUtilities(false);
    windowOnUtilities(true);
}

ShotRegistrar page("utilities", &utilitiesPage);
ShotRegistrar window("utilities", &windows);
ShotRegistrar tabs("utilities", &tabBars);
}
