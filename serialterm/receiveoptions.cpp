#include "serialterm/receiveoptions.h"

#include "serialterm/terminalrenderer.h"
#include "serialterm/terminalscreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>

ReceiveOptions::ReceiveOptions(TerminalRenderer *renderer, QPlainTextEdit *edit, QWidget *parent)
    : QWidget(parent), encodingBox(new QComboBox(this)), ansiCheckBox(new QCheckBox(this)),
      timestampCheckBox(new QCheckBox(this)), scrollbackLabel(new QLabel(this)),
      scrollbackBox(new QSpinBox(this))
{
    encodingBox->setObjectName(QStringLiteral("encodingBox"));
    ansiCheckBox->setObjectName(QStringLiteral("ansiCheckBox"));
    timestampCheckBox->setObjectName(QStringLiteral("timestampCheckBox"));
    scrollbackBox->setObjectName(QStringLiteral("scrollbackBox"));

    encodingBox->addItems({QStringLiteral("UTF-8"), QStringLiteral("Latin-1")});
    encodingBox->setCurrentIndex(renderer->utf8() ? 0 : 1);
    ansiCheckBox->setChecked(renderer->interpreting());
    timestampCheckBox->setChecked(renderer->timestamps());
    scrollbackBox->setRange(100, 1000000);
    scrollbackBox->setSingleStep(100);
    scrollbackBox->setValue(edit->maximumBlockCount());
    scrollbackLabel->setBuddy(scrollbackBox);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(encodingBox);
    layout->addWidget(ansiCheckBox);
    layout->addWidget(timestampCheckBox);
    layout->addStretch();
    layout->addWidget(scrollbackLabel);
    layout->addWidget(scrollbackBox);

    connect(encodingBox, &QComboBox::currentIndexChanged, renderer,
            [renderer](int index) { renderer->setUtf8(index == 0); });
    connect(ansiCheckBox, &QCheckBox::toggled, renderer, &TerminalRenderer::setInterpreting);
    connect(timestampCheckBox, &QCheckBox::toggled, renderer, &TerminalRenderer::setTimestamps);
    connect(scrollbackBox, &QSpinBox::valueChanged, edit, &QPlainTextEdit::setMaximumBlockCount);
    setTexts();
}

void ReceiveOptions::applyTo(TerminalScreen *screen)
{
    screen->setUtf8(encodingBox->currentIndex() == 0);
    screen->setScrollbackLimit(scrollbackBox->value());
    connect(encodingBox, &QComboBox::currentIndexChanged, screen,
            [screen](int index) { screen->setUtf8(index == 0); });
    connect(scrollbackBox, &QSpinBox::valueChanged, screen, &TerminalScreen::setScrollbackLimit);
}

void ReceiveOptions::setTexts()
{
    encodingBox->setToolTip(tr("How received bytes are read as text"));
    ansiCheckBox->setText(tr("Colours"));
    ansiCheckBox->setToolTip(
        tr("Show colour codes as colours and let carriage return, backspace and erase codes "
           "edit the last line"));
    timestampCheckBox->setText(tr("Timestamps"));
    scrollbackLabel->setText(tr("Lines kept:"));
    scrollbackBox->setToolTip(tr("How many lines the receive box keeps"));
}

void ReceiveOptions::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setTexts();
}
