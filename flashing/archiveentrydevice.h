#pragma once
// One file of an images archive, read straight out of the archive as it is
// sent: nothing of it is unpacked to disk. Read one way, from its start; its
// size is the one the archive's header gave. A new reader of the archive
// goes through the entries before it, so a compressed archive is
// decompressed up to the entry at each opening.

#include <QIODevice>
#include <QString>

struct archive;

class ArchiveEntryDevice : public QIODevice
{
    Q_OBJECT
public:
    // Opens at once; isOpen() is false (and errorString() says why) when the
    // archive cannot be read or holds no entry `entryName` of `size` bytes.
    ArchiveEntryDevice(const QString &archivePath, const QByteArray &entryName, qint64 size,
                       QObject *parent = nullptr);
    ~ArchiveEntryDevice() override;

    bool isSequential() const override { return true; }
    qint64 size() const override { return entrySize; }
    qint64 bytesAvailable() const override { return entrySize - done + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return done >= entrySize && QIODevice::bytesAvailable() == 0; }
    void close() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct archive *reader = nullptr;
    qint64 entrySize = 0;
    qint64 done = 0;
};
