#include "serialterm/portbox.h"

#include "settings/providedports.h"

#include <QSerialPortInfo>
#include <QSignalBlocker>

namespace {
QStringList fixedPortNames()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")};
#else
    return {QStringLiteral("ttyS0"), QStringLiteral("ttyS1"), QStringLiteral("ttyS2"), QStringLiteral("ttyS3")};
#endif
}

// The system's ports, and those the program provides itself (a simulated
// board's debug UART), which the system's list leaves out.
QStringList systemPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(info.portName());
    return names + providedPorts();
}
}

PortBox::PortBox(QWidget *parent) : QComboBox(parent), presentPorts(systemPorts) {}

void PortBox::setPortLister(std::function<QStringList()> lister) { presentPorts = std::move(lister); }

QStringList PortBox::items() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        texts.append(itemText(i));
    return texts;
}

void PortBox::refresh()
{
    // Fixed names come first and duplicates are skipped: on Unix, with ttyS0 and ttyUSB0 present,
    // the list is ttyS0 to ttyS3, then ttyUSB0.
    QStringList names = fixedPortNames();
    for (const QString &name : presentPorts()) {
        if (!names.contains(name))
            names.append(name);
    }
    if (names == items())
        return;
    // Refilling is no change of the port: the terminal must neither close
    // an open port nor lose what the user typed.
    const QSignalBlocker blocker(this);
    // Must be read before clear(); on the first fill there is no earlier choice to restore.
    const bool filled = count() > 0;
    const QString shown = currentText();
    clear();
    addItems(names);
    if (filled) {
        // A typed name missing from the list gives index -1, which clears the edit text, so the
        // text is set afterwards.
        setCurrentIndex(findText(shown));
        setEditText(shown);
    }
}

void PortBox::showPopup()
{
    refresh();
    QComboBox::showPopup();
}
