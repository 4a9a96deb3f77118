#pragma once
// Escape closes a dialog; in the serial terminal it must not while the user
// types or reads (in the send box, a text field, the receive box or the
// terminal screen), where it would throw away the window in the middle of a
// session. Elsewhere in the
// window it closes it as before.

#include <QObject>

class QWidget;

class EscapeWhileTyping : public QObject
{
    Q_OBJECT
public:
    explicit EscapeWhileTyping(QWidget *dialog);

    // Whether `widget` takes typed text or shows text the user works in.
    static bool isTypingWidget(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *dialog;
};
