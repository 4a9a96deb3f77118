#include "serialterm/portidentity.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

QString PortIdentity::devicePathOf(const QString &name)
{
#ifdef Q_OS_UNIX
    for (const char *start : {"/", "./", "../"}) {
        if (name.startsWith(QLatin1String(start)))
            return name;
    }
    return QStringLiteral("/dev/") + name;
#else
    return name;
#endif
}

bool PortIdentity::namedById() const { return name.startsWith(QLatin1String("/dev/serial/by-id/")); }

PortIdentity PortIdentity::of(const QString &name)
{
    PortIdentity identity;
    identity.name = name;
#ifdef Q_OS_UNIX
    const QString path = devicePathOf(name);
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return identity;
    identity.devicePath = QFileInfo(path).canonicalFilePath();
    identity.deviceNumber = S_ISCHR(info.st_mode) ? quint64(info.st_rdev) : 0;
    const QSerialPortInfo port(identity.devicePath);
#else
    const QSerialPortInfo port(name);
    if (port.isNull())
        return identity;
    identity.devicePath = port.systemLocation();
#endif
    if (port.hasVendorIdentifier())
        identity.vendorId = port.vendorIdentifier();
    if (port.hasProductIdentifier())
        identity.productId = port.productIdentifier();
    identity.serialNumber = port.serialNumber();
    return identity;
}

bool PortIdentity::sameDevice(const PortIdentity &before, const PortIdentity &now)
{
    if (!now.exists() || before.name != now.name)
        return false;
    if (before.isUsb() || now.isUsb()) {
        // Without a serial number, two adapters of one model look alike:
        // only the same device file tells them apart.
        const bool sameModel = before.vendorId == now.vendorId && before.productId == now.productId;
        if (!before.serialNumber.isEmpty())
            return sameModel && before.serialNumber == now.serialNumber;
        return sameModel && now.serialNumber.isEmpty() && before.devicePath == now.devicePath
               && before.deviceNumber == now.deviceNumber;
    }
    if (before.namedById())
        return true;
    return before.devicePath == now.devicePath && before.deviceNumber == now.deviceNumber;
}

QString PortIdentity::description() const
{
    QString text = QFileInfo(devicePath.isEmpty() ? name : devicePath).fileName();
    if (isUsb()) {
        text += QStringLiteral(" (USB %1:%2")
                    .arg(vendorId, 4, 16, QLatin1Char('0'))
                    .arg(productId, 4, 16, QLatin1Char('0'));
        if (!serialNumber.isEmpty())
            text += QStringLiteral(", serial %1").arg(serialNumber);
        text += QLatin1Char(')');
    }
    return text;
}
