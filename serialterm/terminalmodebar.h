#pragma once
// The terminal-mode controls of the serial terminal: "Terminal" to have the
// keys typed in the receive box sent to the port, and what Enter sends.

#include <QWidget>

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

signals:
    // Bytes typed in terminal mode, for the port.
    void typed(const QByteArray &bytes);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setTexts();

    QCheckBox *modeBox;
    QLabel *enterLabel;
    QComboBox *enterBox;
    TerminalKeys *keys;
};
