#include "serialterm/screenpane.h"

#include "serialterm/screenview.h"
#include "serialterm/terminalscreen.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

ScreenPane::ScreenPane(QWidget *parent)
    : QWidget(parent), terminal(new TerminalScreen(24, 80, this)), screenView(new ScreenView(terminal, this)),
      noteLabel(new QLabel(this)), noteTimer(new QTimer(this))
{
    screenView->setObjectName(QStringLiteral("screenView"));
    noteLabel->setObjectName(QStringLiteral("screenNoteLabel"));
    noteLabel->setTextFormat(Qt::PlainText);
    noteLabel->setWordWrap(true);
    noteLabel->hide();
    noteTimer->setSingleShot(true);
    noteTimer->setInterval(noteMs);
    connect(noteTimer, &QTimer::timeout, noteLabel, &QLabel::hide);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(screenView, 1);
    // It takes the place of the receive box, and grows as that does.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(noteLabel);
}

void ScreenPane::showNote(const QString &text, bool warning)
{
    noteLabel->setText(text);
    noteLabel->setStyleSheet(warning ? QStringLiteral("color: #c00000;") : QStringLiteral("color: gray;"));
    noteLabel->show();
    noteTimer->start();
}

QString ScreenPane::note() const { return noteLabel->isHidden() ? QString() : noteLabel->text(); }
