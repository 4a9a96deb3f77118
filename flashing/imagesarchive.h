#pragma once
// An images directory handed over as one file: a .tar, .tar.gz, .tar.xz or
// .zip holding Corvidstone.ini at its top or in its one top folder, with
// the images beside it. It is read so that the engine sees an ordinary
// images directory: a private temporary one (removed with the object) gets
// the small files the engine reads itself (the configuration file, sum
// lists, anything up to 1 MiB) and every file whose size the archive does
// not give before its bytes; every other image gets a stand-in of its size
// there, and is streamed from the archive when it is sent or hashed (see
// imagesource.h), so a large image costs no disk.
//
// Nothing in the archive decides a path outside that directory: an entry
// whose name is absolute or climbs out with "..", a link, a device or a
// name held twice makes the whole archive refused.

#include "settings/imagesource.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct archive;

class ImagesArchive : public ImageSourceProvider
{
public:
    ImagesArchive() = default;
    ~ImagesArchive() override;
    ImagesArchive(const ImagesArchive &) = delete;
    ImagesArchive &operator=(const ImagesArchive &) = delete;

    // Whether `path` names a kind of archive this reads (by its ending).
    static bool isArchiveName(const QString &path);
    // Those endings (".tar", ".zip", ...), in lower case.
    static QStringList endings();
    // A reader of the kinds taken, open on `path`; null with the reason.
    static struct archive *newReader(const QString &path, QString *why);

    // Reads the archive at `path`; false with the reason in errorString().
    bool open(const QString &path);
    QString errorString() const { return problem; }
    // The images directory it holds; empty before open() succeeded.
    QString directory() const { return imagesDir; }
    // The private temporary directory that holds it (the images directory
    // itself, or the folder above it).
    QString temporaryPath() const { return temporary ? temporary->path() : QString(); }
    // How many of its images are streamed, and how many were unpacked.
    int streamedCount() const { return int(streamed.size()); }
    int unpackedCount() const { return unpacked; }

    // ImageSourceProvider
    bool serves(const QString &path) const override;
    std::unique_ptr<QIODevice> open(const QString &path) const override;

private:
    struct Streamed {
        QByteArray entryName;
        qint64 size = 0;
    };
    struct Entry {
        QByteArray rawName; // as the archive spells it
        QString name;       // cleaned, relative to the archive's top
        bool directory = false;
        bool sizeKnown = false;
        qint64 size = 0;
    };

    bool list(QList<Entry> &entries);
    bool findRoot(const QList<Entry> &entries, QString &root);
    bool unpack(const QList<Entry> &entries, const QString &root);
    bool unpackData(struct archive *reader, const Entry &entry, const QString &target);
    bool fail(const QString &text);

    QString archivePath;
    std::unique_ptr<QTemporaryDir> temporary;
    QString imagesDir;
    QHash<QString, Streamed> streamed; // by the stand-in's absolute path
    int unpacked = 0;
    bool registered = false;
    QString problem;
};
