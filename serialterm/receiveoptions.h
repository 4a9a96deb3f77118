#pragma once
// The receive box's display options: encoding, colour codes, time stamps
// and how many lines it keeps.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class TerminalRenderer;
class TerminalScreen;

class ReceiveOptions : public QWidget
{
    Q_OBJECT
public:
    ReceiveOptions(TerminalRenderer *renderer, QPlainTextEdit *edit, QWidget *parent = nullptr);

    // The terminal-mode screen takes the encoding and the lines kept too.
    void applyTo(TerminalScreen *screen);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setTexts();

    QComboBox *encodingBox;
    QCheckBox *ansiCheckBox;
    QCheckBox *timestampCheckBox;
    QLabel *scrollbackLabel;
    QSpinBox *scrollbackBox;
};
