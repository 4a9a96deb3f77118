#pragma once
// What a SHA-256 sum file beside the images says: "NAME.sha256" beside an
// image ("<hex>  NAME" or just "<hex>"), or a "SHA256SUMS" list of
// "<hex>  NAME" / "<hex> *NAME" lines. Plain data, no file access.

#include <QByteArray>
#include <QList>
#include <QString>

struct SumFile {
    struct Entry {
        QString name;   // empty for a bare sum
        QByteArray sum; // 64 lower-case hex digits
    };
    QList<Entry> entries;
    int badLine = 0; // the first line that is no sum line, from 1; 0: none

    bool ok() const { return badLine == 0; }
    // The sum listed for `name` (a relative path, '/' between folders), or
    // empty. A bare sum counts for any name.
    QByteArray sumFor(const QString &name) const;
};

// `single`: the file beside one image, holding exactly one sum, which may be
// bare. Otherwise a list, where every sum names its file. Blank lines are
// skipped; an empty file beside an image is malformed.
SumFile parseSumFile(const QByteArray &content, bool single);
