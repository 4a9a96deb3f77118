#pragma once
// Keys of the terminal's send box: Enter sends the box, Shift+Enter breaks
// the line, and Up on the first line or Down on the last recall the texts
// sent before.

#include "serialterm/sendhistory.h"

#include <QObject>

class QPlainTextEdit;

class SendBoxKeys : public QObject
{
    Q_OBJECT
public:
    // Watches the keys of `edit`, which it is a child of.
    explicit SendBoxKeys(QPlainTextEdit *edit);

    // A text was sent from the box: it joins the history.
    void remember(const QString &text);
    const SendHistory &history() const { return sent; }

signals:
    // Enter was typed: the box is to be sent.
    void sendRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onFirstLine() const;
    bool onLastLine() const;
    void show(const QString &text);

    QPlainTextEdit *edit;
    SendHistory sent;
};
