#pragma once
// On Linux, Qt gives screen readers a combo box's current item as its name
// and leaves it to a label beside it to say what the box is for; a box with
// no label of its own (the HDMI resolution, the terminal's encoding, ...)
// would be heard only as "HDMI1080P60D". A combo box given an accessible
// name is heard by that name instead, its current item as its value.

#include <QAccessibleWidget>

class QComboBox;

class NamedComboAccessible : public QAccessibleWidget
{
public:
    explicit NamedComboAccessible(QComboBox *box);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    QComboBox *box() const;
};

// Makes combo boxes that have an accessible name use NamedComboAccessible;
// once per program.
void installNamedComboAccessibility();

// Gives `box` the accessible name `name`, heard as NamedComboAccessible
// says.
void nameComboBox(QComboBox *box, const QString &name);
