#include "flashing/logboxmenu.h"

#include "widgets/plainmessagebox.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QSaveFile>
#include <QTextEdit>

LogBoxMenu::LogBoxMenu(QTextEdit *logBox) : QObject(logBox), box(logBox)
{
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this, &LogBoxMenu::showMenu);
}

void LogBoxMenu::showMenu(const QPoint &pos)
{
    QMenu *menu = box->createStandardContextMenu(pos);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *save = menu->addAction(tr("Save log as…"));
    save->setObjectName(QStringLiteral("saveLogAction"));
    connect(save, &QAction::triggered, this, &LogBoxMenu::saveLogAs);
    menu->popup(box->viewport()->mapToGlobal(pos));
}

bool LogBoxMenu::saveLogAs()
{
    const QString path = QFileDialog::getSaveFileName(box, tr("Save log as"), QDir::homePath(),
                                                      tr("Text files (*.txt *.log);;All files (*)"));
    if (path.isEmpty())
        return false;
    // A half-written file must not replace a good one.
    QSaveFile file(path);
    const QByteArray text = box->toPlainText().toUtf8() + '\n';
    if (file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(text) == text.size() && file.commit())
        return true;
    showPlainInformation(
        box, tr("Message"),
        tr("The log could not be saved to %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return false;
}
