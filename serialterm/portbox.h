#pragma once
// The terminal's port box: an editable list of the fixed port names and the
// ports present (the program's own among them), read again each time the
// user opens the list, so that an adapter plugged in after the window was
// made shows up.

#include <QComboBox>
#include <QStringList>

#include <functional>

class PortBox : public QComboBox
{
    Q_OBJECT
public:
    explicit PortBox(QWidget *parent = nullptr);

    // Fills the list anew; what the box shows, typed or picked, stays.
    void refresh();
    // Where the names of the present ports come from (the system's list
    // unless set otherwise).
    void setPortLister(std::function<QStringList()> lister);

    void showPopup() override;

private:
    QStringList items() const;

    std::function<QStringList()> presentPorts;
};
