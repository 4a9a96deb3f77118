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
//   state NAME            print "state NAME: VALUE" for every visible widget
//                         named NAME (object or accessible name) or of class
//                         NAME: a check box's on/off, a box's text or value,
//                         a window's geometry "X,Y WxH"
//   type NAME TEXT        give the visible widget NAME the focus and type
//                         TEXT into it, replacing what it held (a NAME
//                         with blanks in double quotes, here and below)
//   key NAME KEYS         press KEYS ("Up", "Escape", "Alt+S") on the visible
//                         widget NAME, or on the focused widget for "-"
//   choose NAME TEXT      pick the item TEXT of the visible combo box NAME
//   place NAME X Y W H    move and size the visible window NAME
//   dialog PATH           answer the file dialog that shows with PATH
//   reach-all             Tab through the main window and scroll to every
//                         control, printing "reach: N controls" and
//                         "outside: NAME" for each one not wholly on the
//                         screen and in view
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
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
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

// The main window, also where a frame that scrolls it holds it.
QWidget *mainWindow()
{
    for (QWidget *widget : visibleWidgets()) {
        if (widget->inherits("TMainWidget"))
            return widget;
    }
    return nullptr;
}

QWidget *namedWidget(const QString &name)
{
    for (QWidget *widget : visibleWidgets()) {
        if (widget->objectName() == name || widget->accessibleName() == name
            || widget->inherits(qPrintable(name)))
            return widget;
    }
    return nullptr;
}

QString stateOf(QWidget *widget)
{
    if (widget->isWindow()) {
        const QRect r = widget->geometry();
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    if (auto *check = qobject_cast<QCheckBox *>(widget))
        return check->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    if (auto *box = qobject_cast<QComboBox *>(widget))
        return box->currentText();
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        return QString::number(spin->value());
    return shownLine(widget);
}

// Whether `area` shows `rect` wholly, or, unless `whole`, enough of it to
// work in: a text box scrolled to by Tab shows the line of its cursor.
bool shows(const QRect &area, const QRect &rect, bool whole)
{
    if (whole)
        return area.contains(rect);
    return (area & rect).height() >= qMin(rect.height(), 16)
           && (area & rect).width() >= qMin(rect.width(), 16);
}

// Whether `widget` lies on its screen and, inside a scrolling frame, in the
// frame's view (wholly, or enough of it unless `whole`); after scrolling the
// frame to it, as a user would, when `scroll` is set.
bool wellInView(QWidget *widget, bool scroll, bool whole)
{
    for (QWidget *up = widget->parentWidget(); up && scroll; up = up->parentWidget()) {
        auto *frame = qobject_cast<QScrollArea *>(up);
        if (frame && frame->widget() && frame->widget()->isAncestorOf(widget))
            frame->ensureWidgetVisible(widget, 0, 0);
    }
    QApplication::processEvents();
    const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    QScreen *screen = widget->screen();
    if (!screen || !shows(screen->geometry(), global, whole))
        return false;
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto *frame = qobject_cast<QScrollArea *>(up);
        if (!frame || !frame->widget() || !frame->widget()->isAncestorOf(widget))
            continue;
        const QRect view(frame->viewport()->mapToGlobal(QPoint(0, 0)), frame->viewport()->size());
        if (!shows(view, global, whole))
            return false;
    }
    return true;
}

QString describe(QWidget *widget)
{
    QString name = widget->accessibleName();
    if (name.isEmpty())
        name = shownText(widget).left(40);
    if (name.isEmpty())
        name = widget->objectName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), name);
}

// Every control of the main window: first as Tab reaches it, then each one
// shown, focusable or not (the status line, the progress bar).
void reachAll()
{
    QWidget *window = mainWindow();
    if (!window)
        return;
    QStringList outside;
    int reached = 0;
    QWidget *first = QApplication::focusWidget();
    for (int i = 0; i < 400; ++i) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            break;
        if (i > 0 && focused == first)
            break;
        ++reached;
        // Tab itself must bring the control into view; where the focus was
        // at the start, scrolling does.
        if (!wellInView(focused, i == 0, false))
            outside << describe(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
                             || qobject_cast<QComboBox *>(widget) || qobject_cast<QProgressBar *>(widget)
                             || qobject_cast<QTextEdit *>(widget) || qobject_cast<QLabel *>(widget);
        if (!control || !widget->isVisibleTo(window) || widget->parentWidget()->inherits("QComboBox"))
            continue;
        ++reached;
        if (!wellInView(widget, true, true) && !outside.contains(describe(widget)))
            outside << describe(widget);
    }
    printLine(QStringLiteral("reach: %1 controls").arg(reached));
    for (const QString &name : std::as_const(outside))
        printLine(QStringLiteral("outside: ") + name);
    const QWidget *top = window->window();
    printLine(QStringLiteral("window: %1,%2 %3x%4 on %5x%6")
                  .arg(top->frameGeometry().x())
                  .arg(top->frameGeometry().y())
                  .arg(top->frameGeometry().width())
                  .arg(top->frameGeometry().height())
                  .arg(top->screen()->availableGeometry().width())
                  .arg(top->screen()->availableGeometry().height()));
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
        if (step.command == QLatin1String("state")) {
            bool found = false;
            for (QWidget *widget : visibleWidgets()) {
                if (widget->objectName() == arg || widget->accessibleName() == arg
                    || widget->inherits(qPrintable(arg))) {
                    printLine(QStringLiteral("state %1: %2").arg(arg, stateOf(widget)));
                    found = true;
                }
            }
            return found;
        }
        if (step.command == QLatin1String("type") || step.command == QLatin1String("key")
            || step.command == QLatin1String("choose") || step.command == QLatin1String("place")) {
            // A name with blanks is given in double quotes.
            QString name = arg.section(QLatin1Char(' '), 0, 0);
            QString rest = arg.section(QLatin1Char(' '), 1);
            if (arg.startsWith(QLatin1Char('"')) && arg.indexOf(QLatin1Char('"'), 1) > 0) {
                const int close = int(arg.indexOf(QLatin1Char('"'), 1));
                name = arg.mid(1, close - 1);
                rest = arg.mid(close + 1).trimmed();
            }
            QWidget *widget = name == QLatin1String("-") ? QApplication::focusWidget() : namedWidget(name);
            if (!widget || !widget->isEnabled())
                return false;
            if (step.command == QLatin1String("type")) {
                widget->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(widget, Qt::Key_Delete);
                QTest::keyClicks(widget, rest);
            } else if (step.command == QLatin1String("key")) {
                const QKeySequence keys(rest);
                for (int i = 0; i < keys.count(); ++i)
                    QTest::keyClick(widget, keys[i].key(), keys[i].keyboardModifiers());
            } else if (step.command == QLatin1String("choose")) {
                auto *box = qobject_cast<QComboBox *>(widget);
                const int index = box ? box->findText(rest) : -1;
                if (index < 0)
                    return false;
                box->setCurrentIndex(index);
                emit box->activated(index);
            } else {
                const QStringList n = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (n.size() != 4 || !widget->isWindow())
                    return false;
                widget->setGeometry(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
            }
            return true;
        }
        if (step.command == QLatin1String("dialog"))
            return answerFileDialog(arg);
        if (step.command == QLatin1String("reach-all")) {
            reachAll();
            return true;
        }
        if (step.command == QLatin1String("timeout")) {
            stepSeconds = arg.toInt();
            return true;
        }
        std::fprintf(stderr, "driver: %d: unknown step\n", step.line);
        _exit(98);
    }

    static bool answerFileDialog(const QString &path)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            dialog->selectFile(path);
            // The name field keeps its text while it has the focus: type
            // the answer there, as a user would.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return true;
        }
        return false;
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
