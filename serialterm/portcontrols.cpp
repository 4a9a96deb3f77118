#include "serialterm/portcontrols.h"

#include "serialterm/serialport.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

PortControls::PortControls(SerialPort *serialPort, QWidget *parent)
    : QWidget(parent), port(serialPort), dtrBox(new QCheckBox(this)), rtsBox(new QCheckBox(this)),
      breakButton(new QPushButton(this)), reconnectBox(new QCheckBox(this))
{
    dtrBox->setObjectName(QStringLiteral("dtrCheckBox"));
    rtsBox->setObjectName(QStringLiteral("rtsCheckBox"));
    breakButton->setObjectName(QStringLiteral("breakButton"));
    reconnectBox->setObjectName(QStringLiteral("reconnectCheckBox"));
    breakButton->setAutoDefault(false);
    // Opening a port raises both lines, as far as the system does it.
    for (QCheckBox *box : {dtrBox, rtsBox})
        box->setChecked(true);
    reconnectBox->setChecked(true);

    auto *lines = new QHBoxLayout;
    lines->addWidget(dtrBox);
    lines->addWidget(rtsBox);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(lines);
    layout->addWidget(breakButton);
    layout->addWidget(reconnectBox);

    connect(dtrBox, &QCheckBox::clicked, this, [this] { onLineClicked(dtrBox); });
    connect(rtsBox, &QCheckBox::clicked, this, [this] { onLineClicked(rtsBox); });
    connect(breakButton, &QPushButton::clicked, this, &PortControls::onBreakClicked);
    connect(port, &SerialPort::breakEnded, this, &PortControls::showPortState);
    connect(reconnectBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            emit reconnectTurnedOff();
    });
    setTexts();
    showPortState();
}

bool PortControls::reconnects() const { return reconnectBox->isChecked(); }

void PortControls::setTexts()
{
    dtrBox->setText(tr("DTR"));
    rtsBox->setText(tr("RTS"));
    breakButton->setText(tr("Send BREAK"));
    reconnectBox->setText(tr("Reconnect"));
    reconnectBox->setToolTip(tr("Open the port again when it comes back after it was lost"));
}

void PortControls::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setTexts();
}

void PortControls::showPortState()
{
    breakButton->setEnabled(port->isOpen() && !port->isSendingBreak());
    // While closed the boxes keep the user's choice, which the next opening
    // applies.
    if (port->isOpen()) {
        showLine(dtrBox, port->dataTerminalReady());
        showLine(rtsBox, port->requestToSend());
    } else {
        showLine(dtrBox, dtrWanted);
        showLine(rtsBox, rtsWanted);
    }
}

// A port that cannot tell its lines (a pseudo-terminal has none) shows them
// as unknown rather than as a state it may not have.
void PortControls::showLine(QCheckBox *box, std::optional<bool> state)
{
    box->setTristate(!state);
    box->setCheckState(!state ? Qt::PartiallyChecked : *state ? Qt::Checked : Qt::Unchecked);
    box->setEnabled(state.has_value());
    box->setToolTip(state ? QString() : tr("The port does not report this line."));
}

void PortControls::onLineClicked(QCheckBox *box)
{
    const bool on = box->isChecked();
    (box == dtrBox ? dtrWanted : rtsWanted) = on;
    const bool done = box == dtrBox ? port->setDataTerminalReady(on) : port->setRequestToSend(on);
    if (!done)
        emit failed(
            tr("The port %1 cannot set %2: %3").arg(port->portName(), box->text(), port->controlError()));
    if (port->isOpen())
        showPortState();
}

void PortControls::onBreakClicked()
{
    if (!port->sendBreak(breakMs))
        emit failed(tr("The port %1 cannot send a break: %2").arg(port->portName(), port->controlError()));
    showPortState();
}
