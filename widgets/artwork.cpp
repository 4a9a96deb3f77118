#include "widgets/artwork.h"

#include <QFileInfo>
#include <QGuiApplication>

QString doubleSizePath(const QString &path)
{
    const int dot = int(path.lastIndexOf(QLatin1Char('.')));
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    if (dot <= slash)
        return path + QStringLiteral("@2x");
    return path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

QPixmap artworkPixmap(const QString &path, qreal devicePixelRatio)
{
    if (devicePixelRatio <= 0)
        devicePixelRatio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    if (devicePixelRatio > 1.0) {
        const QString twin = doubleSizePath(path);
        QPixmap doubled;
        if (QFileInfo::exists(twin) && doubled.load(twin)) {
            doubled.setDevicePixelRatio(2.0);
            return doubled;
        }
    }
    return QPixmap(path);
}

QPixmap resizedArtwork(const QPixmap &pixmap, const QSize &size)
{
    const qreal ratio = pixmap.devicePixelRatio();
    QPixmap resized = pixmap.scaled(QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)),
                                    Qt::KeepAspectRatio, Qt::FastTransformation);
    resized.setDevicePixelRatio(ratio);
    return resized;
}
