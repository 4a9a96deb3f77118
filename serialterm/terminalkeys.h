#pragma once
// Terminal mode of the receive box: while active, the keys typed there are
// turned into the bytes a terminal sends and handed on instead of acting on
// the box, which keeps the keyboard focus meanwhile.

#include "serialterm/keybytes.h"

#include <QObject>
#include <QString>

class QKeyEvent;
class QPlainTextEdit;

class TerminalKeys : public QObject
{
    Q_OBJECT
public:
    // Watches the keys of `view`, which it is a child of.
    explicit TerminalKeys(QPlainTextEdit *view);

    void setActive(bool active);
    bool isActive() const { return active; }
    void setLineEnding(LineEnding ending) { lineEnding = ending; }

signals:
    void typed(const QByteArray &bytes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool takesKey(const QKeyEvent *key) const;
    void press(const QKeyEvent *key);
    void showActive();
    void showToolTip();

    QPlainTextEdit *view;
    bool active = false;
    LineEnding lineEnding = LineEnding::Cr;
    // What the box had before terminal mode, to have again after it.
    Qt::FocusPolicy focusPolicy = Qt::NoFocus;
    QString styleSheet;
    QString toolTip;
    bool inputMethod = false;
};
