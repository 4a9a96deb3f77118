#include "mainwindow/windowkeyboard.h"

#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/tabbutton.h"
#include "mainwindow/tabwidget.h"
#include "mainwindow/thomeview.h"
#include "mainwindow/titlebutton.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "utilities/misctoolswidget.h"

#include <QEvent>
#include <QPushButton>
#include <QTextBrowser>

#include <algorithm>

namespace {
// Widgets whose middles are this close share a row.
constexpr int rowTolerance = 6;

int middleY(const QWidget *w) { return w->y() + w->height() / 2; }
}

WindowKeyboard::WindowKeyboard(TMainWidget *mainWindow) : QObject(mainWindow), window(mainWindow)
{
    buildTabOrder();
    addShortcuts();
    window->installEventFilter(this);
}

QList<QWidget *> WindowKeyboard::readingOrder(QWidget *page)
{
    QList<QWidget *> widgets;
    for (QWidget *child : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && (child->focusPolicy() & Qt::TabFocus))
            widgets << child;
    }
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const QWidget *a, const QWidget *b) { return middleY(a) < middleY(b); });
    // Rows, each sorted from left to right.
    for (auto rowStart = widgets.begin(); rowStart != widgets.end();) {
        const int top = middleY(*rowStart);
        auto rowEnd = std::find_if(rowStart, widgets.end(),
                                   [top](const QWidget *w) { return middleY(w) - top > rowTolerance; });
        std::stable_sort(rowStart, rowEnd,
                         [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
        rowStart = rowEnd;
    }
    return widgets;
}

void WindowKeyboard::buildTabOrder()
{
    BurnSystemWidget *page = window->burnSystemWidget;
    for (MenuButton *entry : std::as_const(page->menu->allButtons))
        chain << entry;
    chain << page->quickBootButton;
    for (QWidget *view : std::as_const(page->views))
        chain << readingOrder(view);
    chain << readingOrder(window->miscToolsWidget);
    for (TabButton *tab : window->tabWidget->findChildren<TabButton *>())
        chain << tab;
    chain << window->miniButton << window->closeButton;
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

void WindowKeyboard::addShortcuts()
{
    BurnSystemWidget *page = window->burnSystemWidget;
    for (QWidget *view : std::as_const(page->views)) {
        auto *configView = qobject_cast<TConfigView *>(view);
        if (!configView)
            continue;
        for (QPushButton *action : {configView->oneKeyBurnButton, configView->runButton}) {
            if (action)
                action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
        }
        if (configView->browerImagesFolderButton)
            configView->browerImagesFolderButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_L));
    }
    page->quickBootButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Q));
    const QList<TabButton *> tabs = window->tabWidget->findChildren<TabButton *>();
    const Qt::Key tabKeys[] = {Qt::Key_D, Qt::Key_T, Qt::Key_U};
    for (int i = 0; i < tabs.size() && i < 3; ++i)
        tabs.at(i)->setShortcut(QKeySequence(Qt::ALT | tabKeys[i]));
}

// The home view's page, or whatever view shows first, takes the focus when
// the window first shows.
void WindowKeyboard::focusView()
{
    BurnSystemWidget *page = window->burnSystemWidget;
    for (QWidget *view : std::as_const(page->views)) {
        if (!view->isVisibleTo(window))
            continue;
        const QList<QWidget *> order = readingOrder(view);
        for (QWidget *widget : order) {
            if (widget->isVisibleTo(window) && widget->isEnabled()) {
                widget->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        view->setFocus(Qt::OtherFocusReason);
        return;
    }
}

bool WindowKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::Show && !focused) {
        focused = true;
        focusView();
    }
    return false;
}
