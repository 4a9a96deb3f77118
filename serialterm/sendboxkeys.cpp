#include "serialterm/sendboxkeys.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace {
// The line of the layout the cursor stands on; invalid before the box has
// been laid out, when it counts as both first and last line.
QTextLine cursorLine(const QTextCursor &cursor)
{
    const QTextLayout *layout = cursor.block().layout();
    return layout ? layout->lineForTextPosition(cursor.positionInBlock()) : QTextLine();
}
}

SendBoxKeys::SendBoxKeys(QPlainTextEdit *edit) : QObject(edit), edit(edit) { edit->installEventFilter(this); }

void SendBoxKeys::remember(const QString &text) { sent.add(text); }

bool SendBoxKeys::onFirstLine() const
{
    const QTextCursor cursor = edit->textCursor();
    const QTextLine line = cursorLine(cursor);
    return cursor.block() == edit->document()->firstBlock() && (!line.isValid() || line.lineNumber() == 0);
}

bool SendBoxKeys::onLastLine() const
{
    const QTextCursor cursor = edit->textCursor();
    const QTextLine line = cursorLine(cursor);
    return cursor.block() == edit->document()->lastBlock()
           && (!line.isValid() || line.lineNumber() == cursor.block().layout()->lineCount() - 1);
}

// Replaced through the cursor, so that Undo brings the typed text back.
void SendBoxKeys::show(const QString &text)
{
    QTextCursor cursor = edit->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    edit->setTextCursor(cursor);
}

bool SendBoxKeys::eventFilter(QObject *watched, QEvent *event)
{
    // A disabled box gets no keys, but its event filter still sees them.
    if (watched != edit || event->type() != QEvent::KeyPress || !edit->isEnabled())
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::NoModifier) {
            emit sendRequested();
            return true;
        }
        if (modifiers == Qt::ShiftModifier) {
            // A line of its own, as Enter made before; the box's own
            // Shift+Enter would only break the line inside its paragraph.
            edit->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        break;
    case Qt::Key_Up:
        if (modifiers == Qt::NoModifier && onFirstLine()) {
            if (const auto entry = sent.older(edit->toPlainText()))
                show(*entry);
            return true;
        }
        break;
    case Qt::Key_Down:
        if (modifiers == Qt::NoModifier && onLastLine()) {
            if (const auto entry = sent.newer())
                show(*entry);
            return true;
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
