#include "boardlink/boardlist.h"

#include "boardlink/usbbackendselect.h"
#include "boardlink/usbtransport.h"

#include <QCoreApplication>

namespace {
// A board that is there but cannot be opened for another reason (it left
// meanwhile) is not listed: nothing could be done with it now. One that
// another program holds is, as in use: the user can free it.
QList<PresentBoard> listBoards(UsbBackend *backend, const QString &onlyPort)
{
    QList<PresentBoard> boards;
    UsbTransport transport(backend);
    for (const UsbListedInterface &listed : transport.listInterfaces()) {
        const QString port = QString::fromStdString(usbPortName(listed.name));
        if (!usbInterfaceQualifies(listed, isBootloaderInterface)
            || (!onlyPort.isEmpty() && port != onlyPort))
            continue;
        UsbHandle *handle = transport.openInterface(listed.name);
        const bool opened = handle && matchUsbInterface(handle, isBootloaderInterface);
        PresentBoard board;
        board.port = port;
        board.interfaceName = QString::fromStdString(listed.name);
        board.openable = opened;
        board.speed = listed.device.speed;
        std::string serial;
        if (opened && handle->interface->serialNumber(serial))
            board.serialNumber = QString::fromStdString(serial);
        const UsbResult why = handle ? UsbResult::Ok : transport.lastError();
        freeUsbHandle(handle);
        if (!opened && why != UsbResult::AccessDenied && why != UsbResult::Busy)
            continue;
        if (!opened)
            board.state = why == UsbResult::Busy ? PresentBoard::InUse : PresentBoard::Denied;
        boards.append(board);
    }
    return boards;
}
}

QList<PresentBoard> BoardList::present()
{
    return present(usbBackend());
}

QList<PresentBoard> BoardList::present(UsbBackend *backend)
{
    return listBoards(backend, QString());
}

QList<PresentBoard> BoardList::presentOn(const QString &port)
{
    return listBoards(usbBackend(), port);
}

QStringList BoardList::ports()
{
    QStringList ports;
    UsbTransport transport(usbBackend());
    for (const UsbListedInterface &listed : transport.listInterfaces()) {
        const QString port = QString::fromStdString(usbPortName(listed.name));
        if (usbInterfaceQualifies(listed, isBootloaderInterface) && !ports.contains(port))
            ports.append(port);
    }
    return ports;
}

QString BoardList::accessDeniedHint()
{
    return QCoreApplication::translate("BoardList",
                                       "Access was denied: run 'tessalink-cli udev' for the steps");
}
