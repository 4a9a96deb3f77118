#pragma once
// The context menu of a view's log box: the box's own menu with "Save log
// as..." at the end, which writes what the box shows to a file as plain text.

#include <QObject>

class QPoint;
class QTextEdit;

class LogBoxMenu : public QObject
{
    Q_OBJECT
public:
    // Gives `box` the menu; the object lives as long as the box.
    explicit LogBoxMenu(QTextEdit *box);

    // Asks for a file and writes the box's text there; a failure is told in
    // a message box. False when nothing was written (cancelled or failed).
    bool saveLogAs();

private:
    void showMenu(const QPoint &pos);

    QTextEdit *box = nullptr;
};
