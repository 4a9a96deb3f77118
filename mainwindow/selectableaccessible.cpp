#include "mainwindow/selectableaccessible.h"

#include <QAbstractButton>

SelectableButtonAccessible::SelectableButtonAccessible(QWidget *button, QAccessible::Role role)
    : QAccessibleWidget(button, role)
{}

bool SelectableButtonAccessible::isSelected(const QWidget *button)
{
    return button->testAttribute(Qt::WA_ForceDisabled);
}

QAccessible::State SelectableButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.selectable = true;
    state.selected = isSelected(widget());
    if (state.selected) {
        const QWidget *parent = widget()->parentWidget();
        state.disabled = parent && !parent->isEnabled();
    }
    return state;
}

QStringList SelectableButtonAccessible::actionNames() const
{
    if (!widget()->isEnabled())
        return {};
    return {pressAction()};
}

void SelectableButtonAccessible::doAction(const QString &actionName)
{
    auto *button = qobject_cast<QAbstractButton *>(widget());
    if (actionName == pressAction() && button && button->isEnabled())
        button->click();
}

namespace {
QAccessibleInterface *selectableButtonFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("TabButton"))
        return new SelectableButtonAccessible(widget, QAccessible::PageTab);
    if (className == QLatin1String("MenuButton"))
        return new SelectableButtonAccessible(widget, QAccessible::ListItem);
    return nullptr;
}
}

void installSelectableAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(selectableButtonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
