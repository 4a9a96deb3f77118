#pragma once
// Leaving the program while a view flashes the board leaves a partial image
// on it: the window's close asks first, and a yes stops the runs so the
// board link ends after the packet in hand.

#include <QCoreApplication>

class QWidget;

class CloseConfirmation
{
    Q_DECLARE_TR_FUNCTIONS(CloseConfirmation)
public:
    // True when `window` may close: no view inside it runs a sequence, or
    // the user agreed to stop them (they are stopped then).
    static bool allowClose(QWidget *window);
};
