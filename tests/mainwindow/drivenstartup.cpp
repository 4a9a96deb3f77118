// The program's own start-up, driven from inside: it runs runTessalink()
// exactly as the real executable does (single-instance guard, settings,
// language, translation, main window, event loop) and, once the main window
// is up, works it like a user would -- clicks on the menu and buttons only --
// for the scenario named by TESSALINK_DRIVE. What it sees goes to stdout as
// "key: value" lines for the test that started it.
#include "about/taboutview.h"
#include "about/tlanguagesettingview.h"
#include "app/appsettings.h"
#include "app/startup.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/thomeview.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/tmenu.h"
#include "mainwindow/titlebutton.h"
#include "messageboxcatcher.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

void report(const char *key, const QString &value)
{
    std::printf("%s: %s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

TMainWidget *mainWindow()
{
    const QList<QWidget *> widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *window = qobject_cast<TMainWidget *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

QPushButton *visibleButton(QWidget *parent, const QString &text)
{
    const QList<QPushButton *> buttons = parent->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

QWidget *visibleView(BurnSystemWidget *page)
{
    for (QWidget *view : std::as_const(page->views)) {
        if (view->isVisible())
            return view;
    }
    return nullptr;
}

void chooseChinese(TMainWidget *window)
{
    BurnSystemWidget *page = window->burnSystemWidget;
    QTest::mouseClick(page->menu->languageButton, Qt::LeftButton);
    MessageBoxCatcher catcher;
    QTest::mouseClick(page->languageSettingView->cnButton, Qt::LeftButton);
    report("message", catcher.last());
}

void describe(TMainWidget *window)
{
    report("chineseUi", QString::number(chineseUi));
    report("title", window->windowTitle());
    report("menu", window->burnSystemWidget->menu->myBoardButton->caption);
    report("status", window->statusText->text());
    report("version", window->burnSystemWidget->aboutView->versionText());
    report("homePage", window->burnSystemWidget->homeView->webView->source().toString());
}

void flashLinux(TMainWidget *window)
{
    BurnSystemWidget *page = window->burnSystemWidget;
    if (!QTest::qWaitFor([&] { return window->statusText->text().startsWith("Board connected"); },
                         10000)) {
        report("error", "no board");
        return;
    }
    report("status", window->statusText->text());
    QTest::mouseClick(page->menu->linuxButton, Qt::LeftButton);
    QWidget *view = visibleView(page);
    QPushButton *start = view ? visibleButton(view, "Start flashing") : nullptr;
    if (!start) {
        report("error", "no Linux view with \"Start flashing\"");
        return;
    }
    MessageBoxCatcher catcher;
    QTest::mouseClick(start, Qt::LeftButton);
    auto *log = view->findChild<QTextEdit *>();
    const bool done = QTest::qWaitFor(
        [&] {
            return !catcher.seen.isEmpty()
                || log->toPlainText().contains("All operations was completed successfully.");
        },
        60000);
    report("log", log->toPlainText().replace('\n', " | "));
    report("messages", catcher.seen.join(" || "));
    report("finished", done ? "yes" : "no");
}

void drive()
{
    TMainWidget *window = mainWindow();
    if (!window)
        return;   // not up yet: the timer comes back
    static bool started = false;
    if (started)
        return;
    started = true;
    const QString scenario = qEnvironmentVariable("TESSALINK_DRIVE");
    if (scenario == "chooseChinese")
        chooseChinese(window);
    else if (scenario == "flashLinux")
        flashLinux(window);
    describe(window);
    // Leave the way a user does: the close button.
    QTest::mouseClick(window->closeButton, Qt::LeftButton);
}

void installDriver()
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, drive);
    timer->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installDriver)

int main(int argc, char *argv[])
{
    return runTessalink(argc, argv);
}
