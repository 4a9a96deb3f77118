#pragma once

#include <QByteArray>
#include <QString>

// The largest text file the program reads: a configuration, sum or settings
// file is a few kilobytes; anything larger is no such file.
constexpr qint64 kTextFileLimit = qint64(4) << 20;

// A whole file of at most `limit` bytes, read only when it is a regular
// file (see openRegularFile), so a device or pipe in its place is refused
// instead of read for ever.
struct BoundedFile {
    enum Status { Read, Missing, NotRegular, TooLarge, Unreadable };
    Status status = Missing;
    QByteArray content;

    bool ok() const { return status == Read; }
};
BoundedFile readBoundedFile(const QString &path, qint64 limit = kTextFileLimit);

// Whether `path` holds nothing readBoundedFile() would refuse: it does not
// exist, or it is a regular file of at most kTextFileLimit bytes. Looks at
// the file without opening it.
bool isAbsentOrBoundedFile(const QString &path);

// Reads a whole text file or resource (read-only, text mode; a leading UTF-8
// byte-order mark selects UTF-8), within the bounds of readBoundedFile().
// Empty when it cannot be opened or is refused.
QString readTextFile(const QString &path);
