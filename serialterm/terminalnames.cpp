#include "serialterm/terminalnames.h"

#include "serialterm/hled.h"
#include "widgets/namedcomboaccessible.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>

namespace {
// A label's text as a name: without its colon, plain or full-width.
QString nameFromLabel(const QString &text)
{
    QString name = text.trimmed();
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A)))
        name.chop(1);
    return name.trimmed();
}
}

TerminalNames::TerminalNames(QDialog *watchedDialog) : QObject(watchedDialog), dialog(watchedDialog)
{
    installNamedComboAccessibility();
    if (auto *lamp = dialog->findChild<HLed *>(QStringLiteral("led")))
        connect(lamp, &HLed::litChanged, this, &TerminalNames::nameLamp);
    dialog->installEventFilter(this);
    nameAll();
}

bool TerminalNames::eventFilter(QObject *watched, QEvent *event)
{
    // The dialog's own handler sets its texts anew first.
    if (watched == dialog && event->type() == QEvent::LanguageChange)
        QMetaObject::invokeMethod(this, &TerminalNames::nameAll, Qt::QueuedConnection);
    return false;
}

void TerminalNames::nameLamp(bool lit)
{
    if (auto *lamp = dialog->findChild<HLed *>(QStringLiteral("led")))
        lamp->setAccessibleName(lit ? tr("Port open") : tr("Port closed"));
}

void TerminalNames::nameAll()
{
    // The port's settings, each named by the label of its row.
    for (QFormLayout *form : dialog->findChildren<QFormLayout *>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *labelItem = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem *fieldItem = form->itemAt(row, QFormLayout::FieldRole);
            auto *label = labelItem ? qobject_cast<QLabel *>(labelItem->widget()) : nullptr;
            QWidget *field = fieldItem ? fieldItem->widget() : nullptr;
            if (!label || !field)
                continue;
            label->setBuddy(field);
            if (auto *box = qobject_cast<QComboBox *>(field))
                nameComboBox(box, nameFromLabel(label->text()));
            else
                field->setAccessibleName(nameFromLabel(label->text()));
        }
    }
    const struct {
        const char *objectName;
        QString name;
    } named[] = {
        {"recvEdit", tr("Received data")},
        {"sendEdit", tr("Text to send")},
        {"autoSendComboBox", tr("Auto send interval in ms")},
        {"autoSendTypeComboBox", tr("Auto send type")},
        {"sendFileEdit", tr("File to send")},
        {"sendFileBrowerBtn", tr("Browse for the file to send")},
        {"encodingBox", tr("Encoding of received text")},
        {"enterKeyBox", tr("What Enter sends")},
        {"scrollbackBox", tr("Lines kept")},
        {"protocolBox", tr("Protocol for sending files")},
        {"logModeBox", tr("Kind of log")},
        {"logFileLabel", tr("Log file")},
    };
    for (const auto &entry : named) {
        QWidget *widget = dialog->findChild<QWidget *>(QLatin1String(entry.objectName));
        if (auto *box = qobject_cast<QComboBox *>(widget))
            nameComboBox(box, entry.name);
        else if (widget)
            widget->setAccessibleName(entry.name);
    }
    if (auto *lamp = dialog->findChild<HLed *>(QStringLiteral("led")))
        nameLamp(lamp->isLit());
}
