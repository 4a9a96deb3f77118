#include "settings/textfile.h"

#include "settings/regularfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

BoundedFile readBoundedFile(const QString &path, qint64 limit)
{
    BoundedFile result;
    QFile file;
    switch (openRegularFile(file, path)) {
    case RegularFileOpen::Opened: break;
    case RegularFileOpen::Missing: result.status = BoundedFile::Missing; return result;
    case RegularFileOpen::NotRegular: result.status = BoundedFile::NotRegular; return result;
    case RegularFileOpen::Denied:
    case RegularFileOpen::Unreadable: result.status = BoundedFile::Unreadable; return result;
    }
    if (file.size() > limit) {
        result.status = BoundedFile::TooLarge;
        return result;
    }
    // One byte past the limit tells a file that grew since its size was read.
    result.content = file.read(limit + 1);
    if (result.content.size() > limit) {
        result.content.clear();
        result.status = BoundedFile::TooLarge;
    } else if (file.error() != QFileDevice::NoError) {
        result.content.clear();
        result.status = BoundedFile::Unreadable;
    } else {
        result.status = BoundedFile::Read;
    }
    return result;
}

bool isAbsentOrBoundedFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    return info.isFile() && info.size() <= kTextFileLimit;
}

QString readTextFile(const QString &path)
{
    BoundedFile file = readBoundedFile(path);
    if (!file.ok())
        return QString();
    QBuffer buffer(&file.content);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream stream(&buffer);
    return stream.readAll();
}
