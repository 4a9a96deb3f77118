// An images archive as a farm hands it over: whatever its bytes, reading it
// writes nothing outside its private temporary directory, leaves no link or
// special file there, and leaves nothing behind once it is done.

#include "flashing/imagesarchive.h"
#include "fuzz/fuzzcheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The archive's own temporary directory goes below `temporary`, the
    // archive itself beside it: all that may ever be there.
    static QTemporaryDir work;
    static const QString temporary = [] {
        const QString path = QDir(work.path()).filePath("tmp");
        QDir().mkpath(path);
        qputenv("TMPDIR", QFile::encodeName(path));
        return path;
    }();
    const QString path = QDir(work.path()).filePath(size > 0 && data[0] == 'P' ? "in.zip" : "in.tar");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    {
        ImagesArchive archive;
        if (archive.open(path)) {
            const QString top = QFileInfo(archive.temporaryPath()).absoluteFilePath();
            FUZZ_CHECK(QFileInfo(top).path() == QFileInfo(temporary).absoluteFilePath());
            FUZZ_CHECK(archive.directory().startsWith(top));
            FUZZ_CHECK(QFileInfo::exists(archive.directory() + "/Corvidstone.ini"));
            QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo entry(it.next());
                FUZZ_CHECK(!entry.isSymLink());
                FUZZ_CHECK(entry.isFile() || entry.isDir());
            }
        } else {
            FUZZ_CHECK(!archive.errorString().isEmpty());
            FUZZ_CHECK(archive.directory().isEmpty());
        }
        const QStringList there = QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        FUZZ_CHECK(there.size() <= 1);
    }
    FUZZ_CHECK(QDir(temporary).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    FUZZ_CHECK(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() == 2);
    QFile::remove(path);
    return 0;
}
