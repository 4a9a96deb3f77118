#include "mainwindow/closeconfirmation.h"

#include "flashing/tconfigview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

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

CloseConfirmation::CloseConfirmation(QWidget *watchedWindow) : QObject(watchedWindow), window(watchedWindow)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool CloseConfirmation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        quitting = true;
        // A quit that another window refuses leaves the question in place.
        QTimer::singleShot(0, this, [this] { quitting = false; });
    }
    return false;
}

bool CloseConfirmation::allowClose()
{
    if (quitting || runningViews(window).isEmpty())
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
