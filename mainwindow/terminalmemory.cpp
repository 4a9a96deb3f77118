#include "mainwindow/terminalmemory.h"

#include "serialterm/sendboxkeys.h"
#include "settings/rememberedsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {
// The remembered controls: object name and key.
const struct {
    const char *objectName;
    const char *key;
} controls[] = {
    {"portBox", "port"},
    {"baudRateBox", "speed"},
    {"dataBitsBox", "dataBits"},
    {"parityBox", "parity"},
    {"stopBitsBox", "stopBits"},
    {"enterKeyBox", "enter"},
    {"encodingBox", "encoding"},
    {"ansiCheckBox", "colours"},
    {"timestampCheckBox", "timestamps"},
    {"scrollbackBox", "linesKept"},
    {"reconnectCheckBox", "reconnect"},
    {"protocolBox", "protocol"},
};
const char historyKey[] = "sendHistory";
const char geometryKey[] = "geometry";

// Picks `text` in a combo box as a user would: an item that shows it, or,
// in a box that may be typed into, the typed text, applied as when typing
// ends.
void chooseText(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    if (index >= 0) {
        box->setCurrentIndex(index);
        // A typed text the box held before is gone with the pick.
        box->setEditText(text);
        return;
    }
    if (!box->isEditable())
        return;
    box->setEditText(text);
    if (QLineEdit *edit = box->lineEdit())
        QMetaObject::invokeMethod(edit, &QLineEdit::editingFinished);
}
}

TerminalMemory::TerminalMemory(QDialog *watchedDialog) : QObject(watchedDialog), dialog(watchedDialog)
{
    if (!rememberedSettings)
        return;
    restore();
    follow();
    dialog->installEventFilter(this);
}

void TerminalMemory::restore()
{
    for (const auto &control : controls) {
        const QString key = group() + QLatin1String(control.key);
        QWidget *widget = dialog->findChild<QWidget *>(QLatin1String(control.objectName));
        if (!widget || !rememberedSettings->contains(key))
            continue;
        const QVariant value = rememberedSettings->value(key);
        if (auto *box = qobject_cast<QComboBox *>(widget))
            chooseText(box, value.toString());
        else if (auto *check = qobject_cast<QCheckBox *>(widget))
            check->setChecked(value.toBool());
        else if (auto *spin = qobject_cast<QSpinBox *>(widget))
            spin->setValue(value.toInt());
    }
    if (auto *keys = dialog->findChild<SendBoxKeys *>()) {
        const QStringList sent =
            rememberedSettings->value(group() + QLatin1String(historyKey)).toStringList();
        // Stored newest first; remembered oldest first.
        for (auto it = sent.crbegin(); it != sent.crend(); ++it)
            keys->remember(*it);
    }
    const QByteArray geometry = rememberedSettings->value(group() + QLatin1String(geometryKey)).toByteArray();
    if (!geometry.isEmpty())
        dialog->restoreGeometry(geometry);
}

void TerminalMemory::follow()
{
    for (const auto &control : controls) {
        const QString key = group() + QLatin1String(control.key);
        QWidget *widget = dialog->findChild<QWidget *>(QLatin1String(control.objectName));
        if (auto *box = qobject_cast<QComboBox *>(widget)) {
            auto storeText = [this, key, box] { store(key, box->currentText()); };
            connect(box, &QComboBox::currentIndexChanged, this, storeText);
            // A typed port name counts as typed; a typed speed once applied.
            if (box->isEditable() && qstrcmp(control.objectName, "baudRateBox") == 0)
                connect(box->lineEdit(), &QLineEdit::editingFinished, this, storeText);
            else if (box->isEditable())
                connect(box, &QComboBox::editTextChanged, this, storeText);
        } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
            connect(check, &QCheckBox::toggled, this, [this, key](bool on) { store(key, on); });
        } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
            connect(spin, &QSpinBox::valueChanged, this, [this, key](int value) { store(key, value); });
        }
    }
    // After the terminal's own handler, which adds the text to the history.
    if (auto *send = dialog->findChild<QPushButton *>(QStringLiteral("sendButton")))
        connect(send, &QPushButton::clicked, this, &TerminalMemory::storeHistory);
}

void TerminalMemory::store(const QString &key, const QVariant &value)
{
    if (rememberedSettings)
        rememberedSettings->setValue(key, value);
}

void TerminalMemory::storeHistory()
{
    if (auto *keys = dialog->findChild<SendBoxKeys *>())
        store(group() + QLatin1String(historyKey), keys->history().entries());
}

bool TerminalMemory::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Closing comes while the window still shows.
    if (watched == dialog && dialog->isVisible()
        && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Close))
        store(group() + QLatin1String(geometryKey), dialog->saveGeometry());
    return false;
}
