#pragma once
// The tabs and the side-menu entries show which one is selected by being
// disabled. Screen readers would call the selected one "unavailable": they
// hear it as a selected page tab or list entry instead, and the others as
// selectable ones.

#include <QAccessibleWidget>

class SelectableButtonAccessible : public QAccessibleWidget
{
public:
    SelectableButtonAccessible(QWidget *button, QAccessible::Role role);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

    // Whether `button` is the selected one: disabled on purpose, not because
    // all around it is.
    static bool isSelected(const QWidget *button);
};

// Makes TabButton and MenuButton use SelectableButtonAccessible; once per
// program, from their constructors.
void installSelectableAccessibility();
