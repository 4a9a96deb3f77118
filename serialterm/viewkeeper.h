#pragma once
// Where the user looks in a text box and what they selected, put back after
// new data went in: the view moves with its text when old lines are
// dropped, and follows new lines only while it is at the bottom with
// nothing selected. Lives for the length of one insertion.

#include <QTextCursor>

class QPlainTextEdit;
class QScrollBar;

class ViewKeeper
{
public:
    explicit ViewKeeper(QPlainTextEdit *edit);
    ~ViewKeeper();
    ViewKeeper(const ViewKeeper &) = delete;
    ViewKeeper &operator=(const ViewKeeper &) = delete;

private:
    QPlainTextEdit *edit;
    QScrollBar *bar;
    int value;
    bool atBottom;
    bool hadSelection;
    // Cursors of their own: a copy of the widget's would share its state.
    QTextCursor selection;
    QTextCursor top;
    int topLine;
};
