#pragma once
// Writes the archives the images-archive tests read, with libarchive's own
// writer: a tree of files (and, for the refusals, links and odd names) as
// .tar, .tar.gz, .tar.xz or .zip. Link libarchive to use it.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

struct ArchiveItem {
    enum Kind { File, Folder, Link };
    ArchiveItem(const QByteArray &itemName = QByteArray(), const QByteArray &itemData = QByteArray(),
                Kind itemKind = File, const QByteArray &target = QByteArray())
        : name(itemName), data(itemData), kind(itemKind), linkTarget(target)
    {}
    QByteArray name;
    QByteArray data;
    Kind kind = File;
    QByteArray linkTarget;
};

// Writes `items` into `path` in the kind its ending names; false on a fault.
// `sizeUnknown`, for a zip, leaves each file's size out of its local header
// (as a zip written to a pipe has it), so a reader learns it only after the
// bytes.
inline bool writeArchive(const QString &path, const QList<ArchiveItem> &items, bool sizeUnknown = false)
{
    struct archive *out = archive_write_new();
    if (path.endsWith(".zip")) {
        archive_write_set_format_zip(out);
        if (sizeUnknown)
            archive_write_set_options(out, "zip:compression=deflate");
    } else {
        archive_write_set_format_pax_restricted(out);
        if (path.endsWith(".gz"))
            archive_write_add_filter_gzip(out);
        else if (path.endsWith(".xz"))
            archive_write_add_filter_xz(out);
    }
    if (archive_write_open_filename(out, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(out);
        return false;
    }
    bool ok = true;
    for (const ArchiveItem &item : items) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.constData());
        archive_entry_set_perm(entry, 0644);
        if (item.kind == ArchiveItem::Folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else if (item.kind == ArchiveItem::Link) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.linkTarget.constData());
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            if (!(sizeUnknown && path.endsWith(".zip")))
                archive_entry_set_size(entry, item.data.size());
        }
        ok = ok && archive_write_header(out, entry) == ARCHIVE_OK;
        if (item.kind == ArchiveItem::File && !item.data.isEmpty())
            ok = ok
                 && archive_write_data(out, item.data.constData(), size_t(item.data.size()))
                        == item.data.size();
        archive_entry_free(entry);
    }
    ok = archive_write_close(out) == ARCHIVE_OK && ok;
    archive_write_free(out);
    return ok;
}

// Every file below `dir`, named `top` + its relative path ("images/linux/zImage").
inline QList<ArchiveItem> treeItems(const QString &dir, const QString &top = QString())
{
    QList<ArchiveItem> items;
    QDirIterator it(dir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QString relative = QDir(dir).relativeFilePath(path);
        items.append(ArchiveItem((top.isEmpty() ? relative : top + "/" + relative).toUtf8(), file.readAll()));
    }
    return items;
}
