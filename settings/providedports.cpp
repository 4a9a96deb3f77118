#include "settings/providedports.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex &portsMutex()
{
    static QMutex mutex;
    return mutex;
}
QStringList &ports()
{
    static QStringList list;
    return list;
}
}

void addProvidedPort(const QString &path)
{
    const QMutexLocker lock(&portsMutex());
    if (!ports().contains(path))
        ports().append(path);
}

void removeProvidedPort(const QString &path)
{
    const QMutexLocker lock(&portsMutex());
    ports().removeAll(path);
}

QStringList providedPorts()
{
    const QMutexLocker lock(&portsMutex());
    return ports();
}
