#include "boardlink/boardlist.h"

#include "boardlink/usbbackendselect.h"
#include "boardlink/usbtransport.h"

#include <QCoreApplication>

QList<PresentBoard> BoardList::present()
{
    return present(usbBackend());
}

// A board that is there but cannot be opened for another reason (it left
// meanwhile, or someone else holds it) is not listed: nothing could be done
// with it now, and the udev hint would be wrong for it.
QList<PresentBoard> BoardList::present(UsbBackend *backend)
{
    QList<PresentBoard> boards;
    UsbTransport transport(backend);
    for (const UsbListedInterface &listed : transport.listInterfaces()) {
        if (!usbInterfaceQualifies(listed, isBootloaderInterface))
            continue;
        UsbHandle *handle = transport.openInterface(listed.name);
        const bool opened = handle && matchUsbInterface(handle, isBootloaderInterface);
        const bool denied = !handle && transport.lastError() == UsbResult::AccessDenied;
        freeUsbHandle(handle);
        if (opened || denied)
            boards.append({QString::fromStdString(usbPortName(listed.name)),
                           QString::fromStdString(listed.name), opened});
    }
    return boards;
}

QString BoardList::accessDeniedHint()
{
    return QCoreApplication::translate("BoardList",
                                       "Access was denied: run 'tessalink-cli udev' for the steps");
}
