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

class ReceiveOptions : public QWidget
{
    Q_OBJECT
public:
    ReceiveOptions(TerminalRenderer *renderer, QPlainTextEdit *edit, QWidget *parent = nullptr);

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
