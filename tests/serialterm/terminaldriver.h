#pragma once
// Drives a real terminal window the way a user does, and watches for the
// message boxes it shows (closing each with OK).

#include "serialterm/hled.h"
#include "serialterm/screenview.h"
#include "serialterm/serialportdialog.h"
#include "serialterm/terminalscreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

class TerminalDriver
{
public:
    TerminalDriver()
    {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            qWarning("the terminal window was not exposed");
        watcher.setInterval(20);
        // A modal box runs an event loop of its own, in which this timer still fires, so the box
        // is closed even while the call that showed it waits.
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible()) {
                    messages.append(box->text());
                    box->button(QMessageBox::Ok)->click();
                }
            }
        });
        watcher.start();
    }

    template <class T> T *widget(const char *name) const
    {
        T *found = dialog.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }
    QPlainTextEdit *recvEdit() const { return widget<QPlainTextEdit>("recvEdit"); }
    QPlainTextEdit *sendEdit() const { return widget<QPlainTextEdit>("sendEdit"); }
    QString received() const { return recvEdit()->toPlainText(); }
    ScreenView *screenView() const { return widget<ScreenView>("screenView"); }
    // The screen of terminal mode as text, as a screen reader reads it.
    QString screenText() const { return screenView()->screen()->text(); }
    // The receive view shown: the screen in terminal mode, else the box.
    QWidget *receiveView() const
    {
        return screenView()->isVisible() ? static_cast<QWidget *>(screenView()) : recvEdit();
    }
    bool ledOn() const { return widget<HLed>("led")->isLit(); }
    QTimer *timer(const char *name) const { return widget<QTimer>(name); }

    void click(const char *name)
    {
        QWidget *target = widget<QWidget>(name);
        // A check box reacts on its indicator and label, not on empty space to the right, so the
        // click lands near the left edge: x is 8 for a width of 200, and 5 for a width of 10.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(qMin(8, target->width() / 2), target->height() / 2));
    }
    void setChecked(const char *name, bool checked)
    {
        if (widget<QCheckBox>(name)->isChecked() != checked)
            click(name);
    }

    // The receive box as it was before it became a line terminal: Latin-1,
    // no colour codes, a carriage return ending a line.
    void useOldDisplay()
    {
        auto *encoding = widget<QComboBox>("encodingBox");
        encoding->setFocus();
        encoding->setCurrentIndex(encoding->findText(QStringLiteral("Latin-1")));
        setChecked("ansiCheckBox", false);
    }

    // Replaces the text of an editable box by typing.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void typePortName(const QString &name) { type(widget<QComboBox>("portBox")->lineEdit(), name); }
    void typeSend(const QString &text)
    {
        sendEdit()->selectAll();
        QTest::keyClick(sendEdit(), Qt::Key_Delete);
        QTest::keyClicks(sendEdit(), text);
    }

    bool open(const QString &path)
    {
        // Editing the name closes a port that is open, so the click that follows opens the new
        // one. The LED is read right after the click, without waiting.
        typePortName(path);
        click("openCloseButton");
        return ledOn();
    }

    SerialPortDialog dialog;
    QTimer watcher;
    QStringList messages;
};
