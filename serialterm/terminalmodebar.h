#pragma once
// The terminal-mode controls of the serial terminal: "Terminal" to have the
// keys typed in the receive box sent to the port, and what Enter sends.

#include "serialterm/keybytes.h"

#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class TerminalKeys;

class TerminalModeBar : public QWidget
{
    Q_OBJECT
public:
    // `view` is the receive box whose keys terminal mode sends.
    explicit TerminalModeBar(QPlainTextEdit *view, QWidget *parent = nullptr);

    // Another view whose keys terminal mode sends; `copy` copies its
    // selection. The keys it gives follow the mode and the line ending.
    TerminalKeys *addView(QWidget *view, std::function<void()> copy);
    bool isOn() const;
    // What Enter sends.
    LineEnding lineEnding() const;

signals:
    // Bytes typed in terminal mode, for the port.
    void typed(const QByteArray &bytes);
    void toggled(bool on);
    void lineEndingChanged();
    // Ctrl+Shift+F was typed in a view in terminal mode.
    void findRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void setTexts();
    void follow(TerminalKeys *viewKeys);

    QCheckBox *modeBox;
    QLabel *enterLabel;
    QComboBox *enterBox;
    QList<TerminalKeys *> keys;
};
