// Drives the real program through its window, from inside its process.
// Preloaded with LD_PRELOAD, it hooks into the start of the application
// object and, when TESSALINK_DRIVER_SCRIPT names a file, runs that file's
// steps one after another on the GUI thread, each retried until it succeeds
// or its time runs out. Steps, one per line ('#' starts a comment):
//   click TEXT            click the visible, enabled button showing TEXT
//   click-at X Y          click the main window's child under (X, Y)
//   box [TEXT]            press the first button of a message box (whose
//                         text contains TEXT)
//   wait-text TEXT        wait until a visible widget or window title shows TEXT
//   show NAME             print "show NAME: SHOWN" for every visible widget
//                         named NAME or of class NAME, once there is one
//   timeout SECONDS       time allowed to each following step (default 30)
// What `show` prints of a widget that has no text: a window's title, or for a
// self-painted widget its accessible name.
// Every message box that comes up while the script runs is printed as
// "box: TITLE|TEXT", answered or not, so a test sees the ones it did not
// expect. What tests read goes to standard output, progress to standard
// error. A step that runs out of time ends the process with exit code 99
// after logging what the windows show.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

struct Step {
    int line = 0;
    QString command;
    QString argument;
};

QList<QWidget *> visibleWidgets()
{
    QList<QWidget *> result;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        result << top;
        for (QWidget *child : top->findChildren<QWidget *>()) {
            if (child->isVisible())
                result << child;
        }
    }
    return result;
}

QString shownText(QWidget *widget)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text().remove(QLatin1Char('&'));
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *edit = qobject_cast<QTextEdit *>(widget))
        return edit->toPlainText();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
        return edit->toPlainText();
    return QString();
}

// What `show` prints: on one line, and for a widget that paints its text
// itself what it tells screen readers.
QString shownLine(QWidget *widget)
{
    QString text = shownText(widget);
    if (text.isEmpty())
        text = widget->isWindow() ? widget->windowTitle() : widget->accessibleName();
    return text.replace(QLatin1Char('\n'), QLatin1String(" | "));
}

void printLine(const QString &line)
{
    std::fputs(line.toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
}

template<typename T>
T *findShowing(const QString &text)
{
    for (QWidget *widget : visibleWidgets()) {
        auto *typed = qobject_cast<T *>(widget);
        if (typed && typed->isEnabled()
            && (shownText(widget) == text || widget->accessibleName() == text))
            return typed;
    }
    return nullptr;
}

QWidget *mainWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->inherits("TMainWidget"))
            return top;
    }
    return nullptr;
}

// Clicks later, from a timer of its own: a click that opens a modal box
// must not stall the stepping.
void clickSoon(QWidget *widget, QPoint pos = QPoint())
{
    QPointer<QWidget> target(widget);
    QTimer::singleShot(0, [target, pos] {
        if (target)
            QTest::mouseClick(target, Qt::LeftButton, {}, pos.isNull() ? target->rect().center() : pos);
    });
}

class Driver : public QObject
{
public:
    Driver(QList<Step> steps, QObject *parent) : QObject(parent), steps(std::move(steps))
    {
        connect(&ticker, &QTimer::timeout, this, [this] { tick(); });
        ticker.start(50);
    }

private:
    void tick()
    {
        if (next >= steps.size()) {
            ticker.stop();
            return;
        }
        noteNewBoxes();
        const Step &step = steps.at(next);
        if (!started) {
            started = true;
            clock.start();
            std::fprintf(stderr, "driver: %d: %s %s\n", step.line, qPrintable(step.command),
                         qPrintable(step.argument));
        }
        if (run(step)) {
            ++next;
            started = false;
        } else if (clock.elapsed() > stepSeconds * 1000) {
            fail(step);
        }
    }

    bool run(const Step &step)
    {
        const QString &arg = step.argument;
        if (step.command == QLatin1String("click")) {
            QAbstractButton *button = findShowing<QAbstractButton>(arg);
            if (button)
                clickSoon(button);
            return button;
        }
        if (step.command == QLatin1String("click-at")) {
            QWidget *window = mainWindow();
            const QStringList xy = arg.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (!window || xy.size() != 2)
                return false;
            const QPoint point(xy[0].toInt(), xy[1].toInt());
            QWidget *target = window->childAt(point);
            if (!target)
                target = window;
            clickSoon(target, target->mapFrom(window, point));
            return true;
        }
        if (step.command == QLatin1String("box"))
            return answerBox(arg);
        if (step.command == QLatin1String("wait-text")) {
            for (QWidget *widget : visibleWidgets()) {
                if (shownText(widget).contains(arg) || widget->accessibleName().contains(arg)
                    || (widget->isWindow() && widget->windowTitle().contains(arg)))
                    return true;
            }
            return false;
        }
        if (step.command == QLatin1String("show")) {
            bool found = false;
            for (QWidget *widget : visibleWidgets()) {
                if (widget->objectName() == arg || widget->inherits(qPrintable(arg))) {
                    printLine(QStringLiteral("show %1: %2").arg(arg, shownLine(widget)));
                    found = true;
                }
            }
            return found;
        }
        if (step.command == QLatin1String("timeout")) {
            stepSeconds = arg.toInt();
            return true;
        }
        std::fprintf(stderr, "driver: %d: unknown step\n", step.line);
        _exit(98);
    }

    static bool answerBox(const QString &text)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(top);
            if (!box || !box->isVisible() || !box->text().contains(text))
                continue;
            if (box->buttons().isEmpty())
                return false;
            QTimer::singleShot(0, box->buttons().first(), &QAbstractButton::click);
            return true;
        }
        return false;
    }

    void noteNewBoxes()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(top);
            if (!box || !box->isVisible() || boxesSeen.contains(box))
                continue;
            boxesSeen << box;
            printLine(QStringLiteral("box: %1|%2").arg(box->windowTitle(), box->text()));
        }
    }

    static void fail(const Step &step)
    {
        std::fprintf(stderr, "driver: FAILED at line %d (%s %s); the windows show:\n", step.line,
                     qPrintable(step.command), qPrintable(step.argument));
        for (QWidget *widget : visibleWidgets()) {
            const QString text = shownText(widget).left(300);
            if (!text.isEmpty() || widget->isWindow())
                std::fprintf(stderr, "  %s \"%s\": %s\n", widget->metaObject()->className(),
                             qPrintable(widget->windowTitle()), qPrintable(text));
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(99);
    }

    QList<Step> steps;
    QList<QPointer<QMessageBox>> boxesSeen;
    QTimer ticker;
    int next = 0;
    bool started = false;
    int stepSeconds = 30;
    QElapsedTimer clock;
};

QList<Step> readScript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "driver: cannot read %s\n", qPrintable(path));
        _exit(98);
    }
    QList<Step> steps;
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const int space = text.indexOf(QLatin1Char(' '));
        Step step;
        step.line = line;
        step.command = space < 0 ? text : text.left(space);
        step.argument = space < 0 ? QString() : text.mid(space + 1).trimmed();
        steps << step;
    }
    return steps;
}

void startDriver()
{
    const QString script = qEnvironmentVariable("TESSALINK_DRIVER_SCRIPT");
    if (script.isEmpty() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    new Driver(readScript(script), QCoreApplication::instance());
}

}

Q_COREAPP_STARTUP_FUNCTION(startDriver)
