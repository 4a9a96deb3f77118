#include "serialterm/searchbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

SearchBar::SearchBar(Finder finder, QWidget *parent)
    : QWidget(parent), findText(std::move(finder)), edit(new QLineEdit(this)),
      previousButton(new QPushButton(this)), nextButton(new QPushButton(this)), resultLabel(new QLabel(this)),
      closeButton(new QToolButton(this))
{
    edit->setObjectName(QStringLiteral("searchEdit"));
    previousButton->setObjectName(QStringLiteral("findPreviousButton"));
    nextButton->setObjectName(QStringLiteral("findNextButton"));
    resultLabel->setObjectName(QStringLiteral("searchResultLabel"));
    closeButton->setObjectName(QStringLiteral("closeSearchButton"));
    for (QPushButton *button : {previousButton, nextButton})
        button->setAutoDefault(false);
    closeButton->setText(QStringLiteral("\u00d7"));
    closeButton->setAutoRaise(true);
    edit->setClearButtonEnabled(true);
    edit->installEventFilter(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(edit, 1);
    row->addWidget(previousButton);
    row->addWidget(nextButton);
    row->addWidget(resultLabel);
    row->addWidget(closeButton);
    connect(previousButton, &QPushButton::clicked, this, &SearchBar::findPrevious);
    connect(nextButton, &QPushButton::clicked, this, &SearchBar::findNext);
    connect(closeButton, &QToolButton::clicked, this, &SearchBar::closeSearch);
    connect(edit, &QLineEdit::textEdited, resultLabel, &QLabel::clear);
    setTexts();
    hide();
}

void SearchBar::setTexts()
{
    edit->setPlaceholderText(tr("Find in the received text"));
    edit->setAccessibleName(tr("Find"));
    previousButton->setText(tr("Previous"));
    nextButton->setText(tr("Next"));
    closeButton->setToolTip(tr("Close the search (Escape)"));
    closeButton->setAccessibleName(tr("Close the search"));
}

void SearchBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setTexts();
}

void SearchBar::open()
{
    show();
    edit->setFocus(Qt::ShortcutFocusReason);
    edit->selectAll();
}

void SearchBar::find(bool backward)
{
    if (edit->text().isEmpty())
        return;
    resultLabel->setText(findText(edit->text(), backward) ? QString() : tr("Not found"));
}

void SearchBar::closeSearch()
{
    hide();
    resultLabel->clear();
    emit closed();
}

// Escape is the row's, not the window's: a dialog would close on it.
bool SearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (key->key() == Qt::Key_Escape || enter) {
            if (event->type() == QEvent::KeyPress) {
                if (enter)
                    find(key->modifiers().testFlag(Qt::ShiftModifier));
                else
                    closeSearch();
            }
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
