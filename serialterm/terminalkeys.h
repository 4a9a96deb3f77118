#pragma once
// Terminal mode of a receive view: while active, the keys typed there are
// turned into the bytes a terminal sends and handed on instead of acting on
// the view, which keeps the keyboard focus meanwhile.

#include "serialterm/keybytes.h"

#include <QObject>
#include <QString>

#include <functional>

class QKeyEvent;
class QPlainTextEdit;
class QWidget;
class TerminalScreen;

class TerminalKeys : public QObject
{
    Q_OBJECT
public:
    // Watches the keys of `view`, which it is a child of.
    explicit TerminalKeys(QPlainTextEdit *view);
    // The same for any view; `copy` copies what is selected there.
    TerminalKeys(QWidget *view, std::function<void()> copy);

    void setActive(bool active);
    bool isActive() const { return active; }
    void setLineEnding(LineEnding ending) { lineEnding = ending; }
    // The screen whose modes decide what cursor keys and pasted text send
    // (application cursor keys, bracketed paste); none for a line view.
    void setScreen(TerminalScreen *modes) { screen = modes; }

signals:
    void typed(const QByteArray &bytes);
    // Ctrl+Shift+F: plain Ctrl+F is the board's key in terminal mode.
    void findRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool takesKey(const QKeyEvent *key) const;
    void press(const QKeyEvent *key);
    void showActive();
    void showToolTip();

    QWidget *view;
    std::function<void()> copySelection;
    TerminalScreen *screen = nullptr;
    bool active = false;
    LineEnding lineEnding = LineEnding::Cr;
    // What the box had before terminal mode, to have again after it.
    Qt::FocusPolicy focusPolicy = Qt::NoFocus;
    QString styleSheet;
    QString toolTip;
    bool inputMethod = false;
};
