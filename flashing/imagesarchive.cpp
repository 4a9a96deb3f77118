#include "flashing/imagesarchive.h"

#include "flashing/archiveentrydevice.h"
#include "flashing/imagesconfig.h"
#include "settings/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

namespace {

// Files up to this size are unpacked: the engine reads some of them itself.
const qint64 kUnpackedAtMost = qint64(1) << 20;
// An entry of unknown size unpacked past this is no image the board takes.
const qint64 kLargestUnpacked = (qint64(1) << 32) - 1;
const size_t kBlock = size_t(1) << 16;

const char *const kEndings[] = {".tar", ".tar.gz", ".tgz", ".tar.xz", ".txz", ".zip"};

// The name cleaned of "./" and doubled '/', or empty when it is not a
// plain relative name: absolute, climbing out, or holding a '\' or a
// control character that would make it mean something else elsewhere.
QString cleanName(const QByteArray &raw)
{
    const QString name = QString::fromUtf8(raw);
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return QString();
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    }
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return QString();
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts.isEmpty() ? QStringLiteral(".") : parts.join(QLatin1Char('/'));
}

QString shown(const QByteArray &raw) { return QString::fromUtf8(raw); }

// The engine reads these itself, as text files of up to kTextFileLimit: a
// stand-in of zeros would read as a broken configuration or sum file.
bool readAsText(const QString &name)
{
    const QString base = name.section(QLatin1Char('/'), -1);
    return base == QLatin1String(kBoardConfigFileName) || base == QLatin1String("SHA256SUMS")
           || base.endsWith(QLatin1String(".sha256"));
}

} // namespace

ImagesArchive::~ImagesArchive()
{
    if (registered)
        removeImageSourceProvider(this);
}

bool ImagesArchive::isArchiveName(const QString &path)
{
    for (const char *ending : kEndings) {
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList ImagesArchive::endings()
{
    QStringList names;
    for (const char *ending : kEndings)
        names << QLatin1String(ending);
    return names;
}

struct archive *ImagesArchive::newReader(const QString &path, QString *why)
{
    struct archive *reader = archive_read_new();
    archive_read_support_filter_gzip(reader);
    archive_read_support_filter_xz(reader);
    archive_read_support_format_tar(reader);
    archive_read_support_format_gnutar(reader);
    archive_read_support_format_zip(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(path).constData(), kBlock) != ARCHIVE_OK) {
        *why = QString::fromLocal8Bit(archive_error_string(reader));
        archive_read_free(reader);
        return nullptr;
    }
    return reader;
}

bool ImagesArchive::fail(const QString &text)
{
    problem = text;
    return false;
}

bool ImagesArchive::open(const QString &path)
{
    archivePath = QFileInfo(path).absoluteFilePath();
    const QFileInfo info(path);
    if (!info.exists())
        return fail(
            QStringLiteral("The images archive \"%1\" does not exist.").arg(QDir::toNativeSeparators(path)));
    if (!info.isFile())
        return fail(QStringLiteral("The images archive \"%1\" is not a regular file.")
                        .arg(QDir::toNativeSeparators(path)));
    QList<Entry> entries;
    QString root;
    if (!list(entries) || !findRoot(entries, root))
        return false;
    temporary = std::make_unique<QTemporaryDir>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("tessalink-images-XXXXXX")));
    if (!temporary->isValid())
        return fail(QStringLiteral("Cannot make a temporary directory for the images archive: %1.")
                        .arg(temporary->errorString()));
    QFile::setPermissions(temporary->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!unpack(entries, root))
        return false;
    imagesDir = root.isEmpty() ? temporary->path() : QDir(temporary->path()).filePath(root);
    addImageSourceProvider(this);
    registered = true;
    return true;
}

// Every entry's name, kind and size, read from the headers alone.
bool ImagesArchive::list(QList<Entry> &entries)
{
    const QString shownPath = QDir::toNativeSeparators(archivePath);
    QString why;
    struct archive *reader = newReader(archivePath, &why);
    if (!reader)
        return fail(QStringLiteral("Cannot read the images archive \"%1\": %2.").arg(shownPath, why));
    QSet<QString> seen;
    archive_entry *header = nullptr;
    int status;
    bool ok = true;
    while (
        ok
        && ((status = archive_read_next_header(reader, &header)) == ARCHIVE_OK || status == ARCHIVE_WARN)) {
        Entry entry;
        entry.rawName = archive_entry_pathname(header);
        entry.name = cleanName(entry.rawName);
        const auto type = archive_entry_filetype(header);
        entry.directory = type == AE_IFDIR;
        entry.sizeKnown = archive_entry_size_is_set(header);
        entry.size = archive_entry_size(header);
        if (entry.name.isEmpty())
            ok = fail(
                QStringLiteral("The images archive \"%1\" holds \"%2\", a name that leads outside the images "
                               "directory or is not a plain name: the archive is not used.")
                    .arg(shownPath, shown(entry.rawName)));
        else if (type != AE_IFREG && !entry.directory)
            ok = fail(
                QStringLiteral("The images archive \"%1\" holds \"%2\", a link or special file: only files "
                               "and folders are taken.")
                    .arg(shownPath, shown(entry.rawName)));
        else if (!entry.directory && seen.contains(entry.name))
            ok = fail(
                QStringLiteral("The images archive \"%1\" holds \"%2\" twice.").arg(shownPath, entry.name));
        seen.insert(entry.name);
        entries << entry;
    }
    if (ok && status != ARCHIVE_EOF)
        ok = fail(QStringLiteral("Cannot read the images archive \"%1\": %2.")
                      .arg(shownPath, QString::fromLocal8Bit(archive_error_string(reader))));
    archive_read_free(reader);
    return ok;
}

// Where Corvidstone.ini is: at the top, or in the one folder at the top.
bool ImagesArchive::findRoot(const QList<Entry> &entries, QString &root)
{
    const QString ini = QString::fromLatin1(kBoardConfigFileName);
    QSet<QString> tops;
    bool atTop = false;
    for (const Entry &entry : entries) {
        if (entry.name == QLatin1String("."))
            continue;
        tops.insert(entry.name.section(QLatin1Char('/'), 0, 0));
        atTop = atTop || (!entry.directory && entry.name == ini);
    }
    if (atTop) {
        root.clear();
        return true;
    }
    if (tops.size() == 1) {
        const QString top = *tops.begin();
        for (const Entry &entry : entries) {
            if (!entry.directory && entry.name == top + QLatin1Char('/') + ini) {
                root = top;
                return true;
            }
        }
    }
    return fail(QStringLiteral("The images archive \"%1\" holds no %2 at its top or in its one top folder.")
                    .arg(QDir::toNativeSeparators(archivePath), ini));
}

// The images directory's tree: folders, the small files and those of
// unknown size unpacked, a stand-in of its size for each other image.
bool ImagesArchive::unpack(const QList<Entry> &entries, const QString &root)
{
    const QDir base(temporary->path());
    const QString prefix = root.isEmpty() ? QString() : root + QLatin1Char('/');
    QSet<QByteArray> toUnpack;
    for (const Entry &entry : entries) {
        if (entry.name == QLatin1String(".")
            || !(root.isEmpty() || entry.name == root || entry.name.startsWith(prefix)))
            continue;
        const QString target = base.filePath(entry.name);
        if (entry.directory) {
            if (!QDir().mkpath(target))
                return fail(
                    QStringLiteral("Cannot make the folder \"%1\".").arg(QDir::toNativeSeparators(target)));
            continue;
        }
        QDir().mkpath(QFileInfo(target).path());
        if (!entry.sizeKnown || entry.size <= kUnpackedAtMost
            || (readAsText(entry.name) && entry.size <= kTextFileLimit)) {
            toUnpack.insert(entry.rawName);
            continue;
        }
        QFile standIn(target);
        if (!standIn.open(QIODevice::WriteOnly) || !standIn.resize(entry.size))
            return fail(QStringLiteral("Cannot make \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(target), standIn.errorString()));
        streamed.insert(QDir::cleanPath(QFileInfo(target).absoluteFilePath()), {entry.rawName, entry.size});
    }
    if (toUnpack.isEmpty())
        return true;
    QString why;
    struct archive *reader = newReader(archivePath, &why);
    if (!reader)
        return fail(QStringLiteral("Cannot read the images archive \"%1\": %2.")
                        .arg(QDir::toNativeSeparators(archivePath), why));
    archive_entry *header = nullptr;
    int status;
    bool ok = true;
    while (
        ok
        && ((status = archive_read_next_header(reader, &header)) == ARCHIVE_OK || status == ARCHIVE_WARN)) {
        const QByteArray raw = archive_entry_pathname(header);
        if (!toUnpack.contains(raw))
            continue;
        Entry entry;
        entry.rawName = raw;
        entry.name = cleanName(raw);
        ok = unpackData(reader, entry, base.filePath(entry.name));
        ++unpacked;
    }
    archive_read_free(reader);
    return ok;
}

bool ImagesArchive::unpackData(struct archive *reader, const Entry &entry, const QString &target)
{
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("Cannot unpack \"%1\": %2.")
                        .arg(QDir::toNativeSeparators(target), file.errorString()));
    std::vector<char> block(kBlock);
    qint64 total = 0;
    for (;;) {
        const la_ssize_t n = archive_read_data(reader, block.data(), block.size());
        if (n < 0)
            return fail(QStringLiteral("Cannot read \"%1\" from the images archive: %2.")
                            .arg(entry.name, QString::fromLocal8Bit(archive_error_string(reader))));
        if (n == 0)
            break;
        total += n;
        if (total > kLargestUnpacked)
            return fail(QStringLiteral("\"%1\" in the images archive is 4 GiB or larger.").arg(entry.name));
        if (file.write(block.data(), n) != n)
            return fail(QStringLiteral("Cannot unpack \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(target), file.errorString()));
    }
    return true;
}

bool ImagesArchive::serves(const QString &path) const { return streamed.contains(path); }

std::unique_ptr<QIODevice> ImagesArchive::open(const QString &path) const
{
    const Streamed entry = streamed.value(path);
    return std::make_unique<ArchiveEntryDevice>(archivePath, entry.entryName, entry.size);
}
