#include "flashing/archiveentrydevice.h"

#include "flashing/imagesarchive.h"

#include <archive.h>
#include <archive_entry.h>

ArchiveEntryDevice::ArchiveEntryDevice(const QString &archivePath, const QByteArray &entryName, qint64 size,
                                       QObject *parent)
    : QIODevice(parent), entrySize(size)
{
    QString why;
    reader = ImagesArchive::newReader(archivePath, &why);
    if (!reader) {
        setErrorString(why);
        return;
    }
    archive_entry *entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        if (entryName != archive_entry_pathname(entry))
            continue;
        if (archive_entry_filetype(entry) != AE_IFREG || !archive_entry_size_is_set(entry)
            || archive_entry_size(entry) != size)
            break;
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        return;
    }
    setErrorString(status == ARCHIVE_FATAL ? QString::fromLocal8Bit(archive_error_string(reader))
                                           : QStringLiteral("the archive changed since it was opened"));
    archive_read_free(reader);
    reader = nullptr;
}

ArchiveEntryDevice::~ArchiveEntryDevice() { close(); }

void ArchiveEntryDevice::close()
{
    if (reader) {
        archive_read_free(reader);
        reader = nullptr;
    }
    QIODevice::close();
}

// Fills what is asked, as a file would, so the packets are those of the
// file; the header's size ends the entry even should the archive say more.
qint64 ArchiveEntryDevice::readData(char *data, qint64 maxSize)
{
    if (!reader)
        return -1;
    const qint64 wanted = std::min(maxSize, entrySize - done);
    qint64 got = 0;
    while (got < wanted) {
        const la_ssize_t n = archive_read_data(reader, data + got, size_t(wanted - got));
        if (n < 0) {
            setErrorString(QString::fromLocal8Bit(archive_error_string(reader)));
            return got > 0 ? got : -1;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got < wanted && got == 0)
        return -1; // shorter than its header said: a truncated archive
    done += got;
    return got;
}
