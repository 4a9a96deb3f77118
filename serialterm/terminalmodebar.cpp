#include "serialterm/terminalmodebar.h"

#include "serialterm/terminalkeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

TerminalModeBar::TerminalModeBar(QPlainTextEdit *view, QWidget *parent)
    : QWidget(parent), modeBox(new QCheckBox(this)), enterLabel(new QLabel(this)),
      enterBox(new QComboBox(this))
{
    modeBox->setObjectName(QStringLiteral("terminalModeCheckBox"));
    enterBox->setObjectName(QStringLiteral("enterKeyBox"));
    enterLabel->setBuddy(enterBox);
    // The names of control codes, the same in every language.
    enterBox->addItem(QStringLiteral("CR"), int(LineEnding::Cr));
    enterBox->addItem(QStringLiteral("CR LF"), int(LineEnding::CrLf));
    enterBox->addItem(QStringLiteral("LF"), int(LineEnding::Lf));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(modeBox);
    row->addWidget(enterLabel);
    row->addWidget(enterBox);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setTexts();

    follow(new TerminalKeys(view));
    connect(modeBox, &QCheckBox::toggled, this, &TerminalModeBar::toggled);
    connect(enterBox, &QComboBox::currentIndexChanged, this, &TerminalModeBar::lineEndingChanged);
}

void TerminalModeBar::follow(TerminalKeys *viewKeys)
{
    keys.append(viewKeys);
    viewKeys->setLineEnding(lineEnding());
    viewKeys->setActive(isOn());
    connect(modeBox, &QCheckBox::toggled, viewKeys, &TerminalKeys::setActive);
    connect(enterBox, &QComboBox::currentIndexChanged, viewKeys,
            [this, viewKeys] { viewKeys->setLineEnding(lineEnding()); });
    connect(viewKeys, &TerminalKeys::typed, this, &TerminalModeBar::typed);
    connect(viewKeys, &TerminalKeys::findRequested, this, &TerminalModeBar::findRequested);
}

TerminalKeys *TerminalModeBar::addView(QWidget *view, std::function<void()> copy)
{
    auto *viewKeys = new TerminalKeys(view, std::move(copy));
    follow(viewKeys);
    return viewKeys;
}

bool TerminalModeBar::isOn() const { return modeBox->isChecked(); }

LineEnding TerminalModeBar::lineEnding() const { return LineEnding(enterBox->currentData().toInt()); }

void TerminalModeBar::setTexts()
{
    modeBox->setText(tr("Terminal"));
    modeBox->setToolTip(tr("Send the keys typed in the receive box to the port, as a terminal does"));
    enterLabel->setText(tr("Enter:"));
    enterBox->setToolTip(tr("What Enter sends in terminal mode"));
}

void TerminalModeBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setTexts();
}
