#pragma once
// The boards in download mode present now, each by its port, and whether
// this user may open it. Only interfaces whose descriptors say "bootloader
// in download mode" are opened (briefly, to learn whether they can be); no
// other device is touched.

#include "boardlink/usbbackend.h"

#include <QList>
#include <QString>
#include <QStringList>

struct PresentBoard {
    enum State { Ready, Denied, InUse };
    QString port;            // e.g. "usb:1-2.4"
    QString interfaceName;   // the backend's name of its interface
    bool openable = false;   // false: access was denied (see BoardList::accessDeniedHint) or it is in use
    State state = Ready;     // InUse: another program holds it
    QString serialNumber;    // as the board reports it; empty when it cannot be read
    UsbSpeed speed = UsbSpeed::Unknown;
};

class BoardList
{
public:
    // On the backend the program chose.
    static QList<PresentBoard> present();
    // On `backend` (not owned); null is a bus with nothing on it.
    static QList<PresentBoard> present(UsbBackend *backend);
    // The board on `port` only, when there is one; nothing else is opened.
    static QList<PresentBoard> presentOn(const QString &port);
    // The ports of the boards present, from their descriptors alone: nothing
    // is opened, so a board another link holds is listed all the same.
    static QStringList ports();
    // What to do about a board that may not be opened, in the user's language.
    static QString accessDeniedHint();
};
