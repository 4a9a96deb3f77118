#pragma once
// The terminal's log: a button that starts and stops it, the kind of log,
// and the file it goes to.

#include "serialterm/terminallog.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

class LogControls : public QWidget
{
    Q_OBJECT
public:
    // Asks the user for the file, starting from the suggested path; empty
    // when the user cancels.
    using FileAsker = std::function<QString(QWidget *parent, const QString &suggested)>;

    explicit LogControls(QWidget *parent = nullptr);

    // Where the file comes from (the save dialog unless set otherwise).
    void setFileAsker(FileAsker asker);
    bool isLogging() const { return log.isOpen(); }
    bool logsText() const { return log.isOpen() && log.mode() == TerminalLog::TextLines; }

    void writeRaw(const QByteArray &bytes);
    void writeLine(const QString &text, const QDateTime &at);

    static QString suggestedPath(const QDateTime &now);

signals:
    // The log could not start or has stopped on an error, said as a line
    // for the receive box.
    void failed(const QString &message);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setTexts();
    void onButtonClicked();
    void start();
    void stop();
    void checkWritten(bool written);
    void showFile();

    QPushButton *button;
    QComboBox *modeBox;
    QLabel *fileLabel;
    TerminalLog log;
    FileAsker askFile;
};
