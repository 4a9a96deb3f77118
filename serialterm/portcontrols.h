#pragma once
// The terminal's control of the port's lines beside the data: DTR and RTS,
// a break, and whether a lost port is opened again when it comes back.

#include <QWidget>

#include <optional>

class QCheckBox;
class QPushButton;
class SerialPort;

class PortControls : public QWidget
{
    Q_OBJECT
public:
    explicit PortControls(SerialPort *port, QWidget *parent = nullptr);

    // Shows the lines as the port has them after it opened or closed.
    void showPortState();
    bool reconnects() const;

    static constexpr int breakMs = 250;

signals:
    void reconnectTurnedOff();
    // A request the open port refused, said as a line for the receive box.
    void failed(const QString &message);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setTexts();
    void onLineClicked(QCheckBox *box);
    void onBreakClicked();
    void showLine(QCheckBox *box, std::optional<bool> state);

    SerialPort *port;
    QCheckBox *dtrBox;
    QCheckBox *rtsBox;
    QPushButton *breakButton;
    QCheckBox *reconnectBox;
    // What the boxes show while closed: the user's last choice, or the
    // state opening gives the lines.
    bool dtrWanted = true;
    bool rtsWanted = true;
};
