#include "serialterm/filereceivecontrol.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>

namespace {
QString askWithDialog(QWidget *parent, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, FileReceiveControl::tr("Receive Files Into"), start);
}
}

FileReceiveControl::FileReceiveControl(QIODevice *port, QPushButton *receiveButton, QObject *parent)
    : QObject(parent), button(receiveButton), receiver(new XmodemReceiver(port, this)),
      askFolder(&askWithDialog), folder(QDir::homePath())
{
    connect(receiver, &XmodemReceiver::fileSaved, this, &FileReceiveControl::onFileSaved);
    connect(receiver, &XmodemReceiver::finished, this, &FileReceiveControl::onFinished);
    setTexts();
}

void FileReceiveControl::setTexts()
{
    button->setText(isRunning() ? tr("Cancel Receiving") : tr("Receive File..."));
    button->setToolTip(tr("Receive files the board sends by the protocol chosen above (start sb or sx on the "
                          "board), into a folder "
                          "you pick"));
}

void FileReceiveControl::startOrCancel(QWidget *parent, XmodemReceiver::Protocol protocol,
                                       const QString &name)
{
    if (isRunning()) {
        cancel();
        return;
    }
    const QString picked = askFolder(parent, folder);
    if (picked.isEmpty())
        return;
    folder = picked;
    protocolName = name;
    emit note(tr("%1: receiving into %2; start the sender on the board (sb or sx and the file's name).")
                  .arg(protocolName, QDir::toNativeSeparators(folder)));
    receiver->start(protocol, folder);
    setTexts();
    emit started();
}

void FileReceiveControl::cancel() { receiver->cancel(); }

void FileReceiveControl::onFileSaved(const QString &path, qint64 size)
{
    emit note(tr("%1: %2 received (%3 bytes).").arg(protocolName, QDir::toNativeSeparators(path)).arg(size));
}

void FileReceiveControl::onFinished(bool ok, const QString &reason)
{
    if (!ok)
        emit warning(tr("%1: receiving failed: %2").arg(protocolName, reason));
    else if (receiver->savedFiles().isEmpty())
        emit note(tr("%1: the sender sent no file.").arg(protocolName));
    setTexts();
    emit ended();
}
