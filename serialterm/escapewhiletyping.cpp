#include "serialterm/escapewhiletyping.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

EscapeWhileTyping::EscapeWhileTyping(QWidget *watchedDialog) : QObject(watchedDialog), dialog(watchedDialog)
{
    dialog->installEventFilter(this);
}

bool EscapeWhileTyping::isTypingWidget(const QWidget *widget)
{
    if (!widget)
        return false;
    if (auto *box = qobject_cast<const QComboBox *>(widget))
        return box->isEditable();
    // The text boxes and the terminal screen are scroll areas.
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractScrollArea *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget);
}

bool EscapeWhileTyping::eventFilter(QObject *watched, QEvent *event)
{
    // The key reaches the dialog after the focused widget let it pass.
    if (watched != dialog || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
        return false;
    QWidget *focused = QApplication::focusWidget();
    // A text field inside a spin box or a combo box counts as its box.
    for (QWidget *w = focused; w && w != dialog; w = w->parentWidget()) {
        if (isTypingWidget(w)) {
            event->accept();
            return true;
        }
    }
    return false;
}
