#include "serialterm/terminalkeys.h"

#include "serialterm/terminalscreen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace {
constexpr Qt::KeyboardModifiers copyPasteModifiers = Qt::ControlModifier | Qt::ShiftModifier;

Qt::KeyboardModifiers modifiersOf(const QKeyEvent *key) { return key->modifiers() & ~Qt::KeypadModifier; }

// Plain Ctrl+C and Ctrl+V belong to the board (Ctrl+C stops a boot loader's
// countdown), so copying and pasting take Shift as well.
bool isCopy(const QKeyEvent *key)
{
    return key->key() == Qt::Key_C && modifiersOf(key) == copyPasteModifiers;
}
bool isPaste(const QKeyEvent *key)
{
    return key->key() == Qt::Key_V && modifiersOf(key) == copyPasteModifiers;
}
bool isFind(const QKeyEvent *key)
{
    return key->key() == Qt::Key_F && modifiersOf(key) == copyPasteModifiers;
}
// Tab and Shift+Tab are the board's (completion); with Ctrl they move the
// focus on and back, as in other views that take Tab, so that the keyboard
// alone can leave the terminal.
bool isFocusMove(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
           && modifiersOf(key).testFlag(Qt::ControlModifier) && !modifiersOf(key).testFlag(Qt::AltModifier);
}
}

TerminalKeys::TerminalKeys(QPlainTextEdit *view) : TerminalKeys(view, [view] { view->copy(); }) {}

TerminalKeys::TerminalKeys(QWidget *view, std::function<void()> copy)
    : QObject(view), view(view), copySelection(std::move(copy))
{
    view->installEventFilter(this);
}

void TerminalKeys::setActive(bool on)
{
    if (on == active)
        return;
    active = on;
    if (active) {
        focusPolicy = view->focusPolicy();
        styleSheet = view->styleSheet();
        toolTip = view->toolTip();
        inputMethod = view->testAttribute(Qt::WA_InputMethodEnabled);
        showActive();
        view->setFocusPolicy(Qt::StrongFocus);
        // A read-only box takes no input method, and without one no
        // composed text (Chinese, for one) could be typed to the board.
        view->setAttribute(Qt::WA_InputMethodEnabled, true);
        view->setFocus(Qt::OtherFocusReason);
    } else {
        view->setFocusPolicy(focusPolicy);
        view->setStyleSheet(styleSheet);
        view->setToolTip(toolTip);
        view->setAttribute(Qt::WA_InputMethodEnabled, inputMethod);
    }
}

// A thin frame in the colour of a lit lamp says the box takes keys now.
void TerminalKeys::showActive()
{
    view->setStyleSheet(styleSheet + QStringLiteral("\n%1 { border: 2px solid #2e8b57; }")
                                         .arg(QLatin1String(view->metaObject()->className())));
    showToolTip();
}

void TerminalKeys::showToolTip()
{
    view->setToolTip(tr("Terminal mode: keys typed here go to the open port. "
                        "Ctrl+Shift+C copies, Ctrl+Shift+V pastes, Ctrl+Shift+F finds, Ctrl+Tab moves on."));
}

bool TerminalKeys::takesKey(const QKeyEvent *key) const
{
    return isCopy(key) || isPaste(key) || isFind(key) || isFocusMove(key)
           || !keyBytes(key->key(), key->modifiers(), key->text(), lineEnding).isEmpty();
}

void TerminalKeys::press(const QKeyEvent *key)
{
    if (isCopy(key)) {
        copySelection();
        return;
    }
    if (isFind(key)) {
        emit findRequested();
        return;
    }
    if (isFocusMove(key)) {
        // The window moves the focus as for a plain Tab or Shift+Tab.
        const bool back = key->key() == Qt::Key_Backtab || modifiersOf(key).testFlag(Qt::ShiftModifier);
        QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                      back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(view->window(), &tab);
        return;
    }
    QByteArray bytes;
    if (isPaste(key)) {
        bytes = pastedBytes(QGuiApplication::clipboard()->text(), lineEnding);
        if (screen && !bytes.isEmpty())
            bytes = screen->pastedBytes(bytes);
    } else {
        if (screen)
            bytes = screen->cursorKeyBytes(key->key(), int(modifiersOf(key)));
        if (bytes.isEmpty())
            bytes = keyBytes(key->key(), key->modifiers(), key->text(), lineEnding);
    }
    if (!bytes.isEmpty())
        emit typed(bytes);
}

bool TerminalKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (!active || watched != view)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted, the key comes as a key press to the box instead of
        // triggering a shortcut of the window or the program.
        if (takesKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (takesKey(static_cast<QKeyEvent *>(event))) {
            press(static_cast<QKeyEvent *>(event));
            return true;
        }
        break;
    case QEvent::LanguageChange: showToolTip(); break;
    case QEvent::InputMethod:
        if (const QString text = static_cast<QInputMethodEvent *>(event)->commitString(); !text.isEmpty())
            emit typed(text.toUtf8());
        event->accept();
        return true;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
