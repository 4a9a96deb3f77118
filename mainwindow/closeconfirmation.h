#pragma once
// Leaving the program while a view flashes the board leaves a partial image
// on it: the window's close asks first, and a yes stops the runs so the
// board link ends after the packet in hand.

#include <QObject>

class QWidget;

class CloseConfirmation : public QObject
{
    Q_OBJECT
public:
    // Watches for the program's quit, which closes `window` without asking.
    explicit CloseConfirmation(QWidget *window);

    // True when the window may close: the program quits, no view inside the
    // window runs a sequence, or the user agreed to stop them (they are
    // stopped then).
    bool allowClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window = nullptr;
    // While a quit closes the windows: the close button's, once it asked, or
    // a termination signal's, which must not wait for an answer.
    bool quitting = false;
};
