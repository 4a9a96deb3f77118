#include "serialterm/viewkeeper.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

ViewKeeper::ViewKeeper(QPlainTextEdit *edit)
    : edit(edit), bar(edit->verticalScrollBar()), value(bar->value()), atBottom(value >= bar->maximum())
{
    const QTextCursor current = edit->textCursor();
    hadSelection = current.hasSelection();
    selection = QTextCursor(edit->document());
    selection.setPosition(current.anchor());
    selection.setPosition(current.position(), QTextCursor::KeepAnchor);
    // A selection that ends where data is appended must not grow with it.
    selection.setKeepPositionOnInsert(true);
    top = edit->cursorForPosition(QPoint(0, 0));
    topLine = top.block().firstLineNumber();
}

ViewKeeper::~ViewKeeper()
{
    const QTextCursor current = edit->textCursor();
    if (hadSelection
        && (current.anchor() != selection.anchor() || current.position() != selection.position()))
        edit->setTextCursor(selection);
    if (atBottom && !hadSelection)
        bar->setValue(bar->maximum());
    else
        bar->setValue(value + top.block().firstLineNumber() - topLine);
}
