#pragma once
// The boards in download mode present now, each by its port, and whether
// this user may open it. Only interfaces whose descriptors say "bootloader
// in download mode" are opened (briefly, to learn whether they can be); no
// other device is touched.

#include <QList>
#include <QString>

class UsbBackend;

struct PresentBoard {
    QString port;            // e.g. "usb:1-2.4"
    QString interfaceName;   // the backend's name of its interface
    bool openable = false;   // false: access was denied (see BoardList::accessDeniedHint)
};

class BoardList
{
public:
    // On the backend the program chose.
    static QList<PresentBoard> present();
    // On `backend` (not owned); null is a bus with nothing on it.
    static QList<PresentBoard> present(UsbBackend *backend);
    // What to do about a board that may not be opened, in the user's language.
    static QString accessDeniedHint();
};
