#include "mainwindow/closeconfirmation.h"

#include "flashing/tconfigview.h"

#include <QMessageBox>

namespace {
QList<TConfigView *> runningViews(QWidget *window)
{
    QList<TConfigView *> running;
    const QList<TConfigView *> views = window->findChildren<TConfigView *>();
    for (TConfigView *view : views) {
        if (view->busy)
            running << view;
    }
    return running;
}
}

bool CloseConfirmation::allowClose(QWidget *window)
{
    if (runningViews(window).isEmpty())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Message"),
                    tr("A flash is running; the board will hold a partial image. Stop and quit?"),
                    QMessageBox::Yes | QMessageBox::No, window);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return false;
    // The runs may have ended while the question was open.
    for (TConfigView *view : runningViews(window))
        view->stopSequence();
    return true;
}
