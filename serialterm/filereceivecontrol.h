#pragma once
// "Receive File...": receives files the board sends by XMODEM or YMODEM
// into a folder the user picks, and tells the window what happens. While it
// runs the receiver alone reads the port.

#include "serialterm/xmodemreceiver.h"

#include <QObject>
#include <QString>

#include <functional>

class QIODevice;
class QPushButton;
class QWidget;

class FileReceiveControl : public QObject
{
    Q_OBJECT
public:
    // Asks the user for the folder, starting from `start`; empty when the
    // user cancels.
    using FolderAsker = std::function<QString(QWidget *parent, const QString &start)>;

    FileReceiveControl(QIODevice *port, QPushButton *button, QObject *parent = nullptr);

    void setFolderAsker(FolderAsker asker) { askFolder = std::move(asker); }
    bool isRunning() const { return receiver->isRunning(); }
    XmodemReceiver *fileReceiver() const { return receiver; }

    // Asks for the folder and starts receiving by the protocol named (as
    // the protocol box names it); while it runs, cancels instead.
    void startOrCancel(QWidget *parent, XmodemReceiver::Protocol protocol, const QString &name);
    void cancel();
    void setTexts();

signals:
    void started();
    void ended();
    // Lines for the receive view.
    void note(const QString &text);
    void warning(const QString &text);

private:
    void onFileSaved(const QString &path, qint64 size);
    void onFinished(bool ok, const QString &reason);

    QPushButton *button;
    XmodemReceiver *receiver;
    FolderAsker askFolder;
    QString folder;
    QString protocolName;
};
