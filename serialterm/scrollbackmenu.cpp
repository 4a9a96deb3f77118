#include "serialterm/scrollbackmenu.h"

#include "serialterm/screenview.h"
#include "serialterm/terminalscreen.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>

#include <memory>

namespace {
QString askWithDialog(QWidget *parent, const QString &suggested)
{
    return QFileDialog::getSaveFileName(parent, ScrollbackMenu::tr("Save as Text"), suggested,
                                        ScrollbackMenu::tr("Text files (*.txt);;All files (*)"));
}
}

ScrollbackMenu::ScrollbackMenu(QPlainTextEdit *lines, ScreenView *screen, QObject *parent)
    : QObject(parent), lineView(lines), screenView(screen), askFile(&askWithDialog)
{
    lineView->setContextMenuPolicy(Qt::CustomContextMenu);
    screenView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lineView, &QWidget::customContextMenuRequested, this, &ScrollbackMenu::showLineMenu);
    connect(screenView, &QWidget::customContextMenuRequested, this, &ScrollbackMenu::showScreenMenu);
}

void ScrollbackMenu::showLineMenu(const QPoint &at)
{
    std::unique_ptr<QMenu> menu(lineView->createStandardContextMenu(at));
    addCommon(menu.get(), lineView, [this] { return lineView->toPlainText(); });
    menu->exec(lineView->mapToGlobal(at));
}

void ScrollbackMenu::showScreenMenu(const QPoint &at)
{
    QMenu menu;
    QAction *copy = menu.addAction(tr("Copy"), screenView, &ScreenView::copy);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copy->setEnabled(screenView->hasSelection());
    menu.addAction(tr("Select All"), screenView, &ScreenView::selectAll);
    addCommon(&menu, screenView, [this] { return screenView->screen()->text(); });
    menu.exec(screenView->mapToGlobal(at));
}

void ScrollbackMenu::addCommon(QMenu *menu, QWidget *view, const std::function<QString()> &text)
{
    menu->addSeparator();
    QAction *find = menu->addAction(tr("Find..."), this, &ScrollbackMenu::findRequested);
    find->setObjectName(QStringLiteral("findAction"));
    QAction *saveAction =
        menu->addAction(tr("Save as Text..."), this, [this, view, text] { this->save(view, text()); });
    saveAction->setObjectName(QStringLiteral("saveTextAction"));
}

bool ScrollbackMenu::save(QWidget *parent, const QString &text)
{
    const QString suggested = QDir::home().filePath(
        QDateTime::currentDateTime().toString(QStringLiteral("'terminal-'yyyyMMdd-hhmmss'.txt'")));
    const QString path = askFile(parent, suggested);
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    QByteArray bytes = text.toUtf8();
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes.append('\n');
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        emit failed(tr("The text could not be saved to %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    emit saved(path);
    return true;
}
