#pragma once
// The program's pictures come in two sizes: "name.png" for screens at the
// normal scale and "name@2x.png", drawn at twice the size, for scaled and
// high-density screens, so the window stays sharp there. At the normal scale
// only the first is ever used, so the window looks as it always did.

#include <QPixmap>
#include <QString>

// The picture at `path` for screens of `devicePixelRatio` (the
// application's, the highest of its screens, when not given): its twice-size
// twin, marked as such, above a ratio of 1 where there is one.
QPixmap artworkPixmap(const QString &path, qreal devicePixelRatio = 0);

// The name of the twice-size twin of `path`: "a/b.png" -> "a/b@2x.png".
QString doubleSizePath(const QString &path);

// `pixmap` shrunk or grown, without smoothing, to `size` in the window's
// units, keeping its density.
QPixmap resizedArtwork(const QPixmap &pixmap, const QSize &size);
