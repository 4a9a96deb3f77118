#pragma once
// Names for screen readers of the serial terminal's controls that show no
// text of their own: the boxes of the port's settings by the labels beside
// them, the receive and send boxes, the lamp by the port's state ("Port
// open", "Port closed"), and the boxes and buttons added beside the form.
// Given again after a language change.

#include <QObject>

class QDialog;

class TerminalNames : public QObject
{
    Q_OBJECT
public:
    // Names the controls of `dialog`, found by their object names.
    explicit TerminalNames(QDialog *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void nameAll();
    void nameLamp(bool lit);

    QDialog *dialog;
};
