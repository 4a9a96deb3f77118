// The Utilities page and the tab bar, in each of their looks.
#include "tools/screenshots/shots.h"

#include "mainwindow/tabbutton.h"
#include "mainwindow/tabwidget.h"
#include "utilities/appbutton.h"
#include "utilities/misctoolswidget.h"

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

ShotRegistrar page("utilities", &utilitiesPage);
ShotRegistrar tabs("utilities", &tabBars);
}
