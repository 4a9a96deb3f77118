#include "mainwindow/suspendwhileflashing.h"

#include "flashing/tconfigview.h"
#include "process/suspendinhibitor.h"

#include <QWidget>

SuspendWhileFlashing::SuspendWhileFlashing(QWidget *window)
    : QObject(window), lock(new SuspendInhibitor(this))
{
    // A view says it runs by locking the others, and that it is done by
    // handing them back.
    for (TConfigView *view : window->findChildren<TConfigView *>()) {
        connect(view, &TConfigView::needEnableControler, this,
                [this, view](bool enabled, int) { viewChanged(view, enabled); });
        connect(view, &QObject::destroyed, this, [this, view] { viewChanged(view, true); });
    }
}

void SuspendWhileFlashing::viewChanged(QObject *view, bool idle)
{
    if (idle)
        running.remove(view);
    else
        running.insert(view);
    if (running.isEmpty())
        lock->release();
    else
        lock->acquire(tr("A board is being flashed"));
}
