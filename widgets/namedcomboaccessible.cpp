#include "widgets/namedcomboaccessible.h"

#include <QComboBox>
#include <QLineEdit>

NamedComboAccessible::NamedComboAccessible(QComboBox *comboBox)
    : QAccessibleWidget(comboBox, QAccessible::ComboBox)
{}

QComboBox *NamedComboAccessible::box() const { return static_cast<QComboBox *>(widget()); }

QString NamedComboAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
    return QAccessibleWidget::text(t);
}

QAccessible::State NamedComboAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.editable = box()->isEditable();
    return state;
}

QStringList NamedComboAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled())
        names.prepend(showMenuAction());
    return names;
}

void NamedComboAccessible::doAction(const QString &actionName)
{
    if (actionName == showMenuAction() && widget()->isEnabled())
        box()->showPopup();
    else
        QAccessibleWidget::doAction(actionName);
}

namespace {
QAccessibleInterface *namedComboFactory(const QString &className, QObject *object)
{
    // Asked for each class of the object in turn, the most derived first.
    auto *box = className == QLatin1String("QComboBox") ? qobject_cast<QComboBox *>(object) : nullptr;
    if (!box || box->accessibleName().isEmpty())
        return nullptr;
    return new NamedComboAccessible(box);
}
}

void nameComboBox(QComboBox *box, const QString &name)
{
    installNamedComboAccessibility();
    box->setAccessibleName(name);
    // Qt may have made the box's interface already, before it had a name.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box);
    if (face && !dynamic_cast<NamedComboAccessible *>(face)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
        QAccessible::queryAccessibleInterface(box);
    }
}

void installNamedComboAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(namedComboFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
