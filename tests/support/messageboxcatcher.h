#pragma once
// Closes every message box that comes up while it lives and keeps what they
// said, so a test never blocks on a modal box.

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

class MessageBoxCatcher : public QObject
{
public:
    MessageBoxCatcher()
    {
        connect(&timer, &QTimer::timeout, this, &MessageBoxCatcher::closeBoxes);
        timer.start(10);
    }

    // "title|text" of every box closed so far, oldest first.
    QStringList seen;
    // The text format of each of those boxes, in the same order.
    QList<Qt::TextFormat> formats;
    // How many buttons each of those boxes offered, in the same order.
    QList<qsizetype> buttons;

    QString last() const { return seen.isEmpty() ? QString() : seen.last(); }

private:
    void closeBoxes()
    {
        const QList<QWidget *> widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible()) {
                seen << box->windowTitle() + QLatin1Char('|') + box->text();
                formats << box->textFormat();
                buttons << box->buttons().size();
                box->accept();
            }
        }
    }

    QTimer timer;
};
