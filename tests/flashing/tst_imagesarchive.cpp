// An images directory read out of an archive: every kind taken gives the
// same directory, the large images streamed from the archive (their
// stand-ins cost no disk) and the small files unpacked; an archive whose
// names would lead elsewhere is refused whole, a truncated one fails the
// read instead of sending less, and nothing is left behind.

#include "flashing/imagesarchive.h"
#include "tests/support/archivewriter.h"
#include "tests/support/patternbytes.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QByteArray kIni = "Linux-Kernel = linux\\zImage\r\nLinux-RootFs-InstallImage = linux/rootfs.img\r\n";

QList<ArchiveItem> sampleItems(const QByteArray &top)
{
    const QByteArray prefix = top.isEmpty() ? QByteArray() : top + "/";
    QList<ArchiveItem> items;
    if (!top.isEmpty())
        items.append({top, {}, ArchiveItem::Folder});
    items.append(ArchiveItem(prefix + "Corvidstone.ini", kIni));
    items.append(ArchiveItem(prefix + "linux/zImage", patternBytes(70001, 2)));
    // Past what is unpacked: streamed.
    items.append(ArchiveItem(prefix + "linux/rootfs.img", patternBytes(3 << 20, 3)));
    items.append(
        ArchiveItem(prefix + "SHA256SUMS",
                    QCryptographicHash::hash(patternBytes(3 << 20, 3), QCryptographicHash::Sha256).toHex()
                        + "  linux/rootfs.img\n"));
    return items;
}

QByteArray readSource(const QString &path, qint64 *got = nullptr)
{
    RegularFileOpen why = RegularFileOpen::Missing;
    std::unique_ptr<QIODevice> device = openImageSource(path, &why);
    if (why != RegularFileOpen::Opened)
        return QByteArray();
    QByteArray bytes;
    char buffer[65534];
    qint64 n;
    while ((n = device->read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    if (got)
        *got = n;
    return bytes;
}

qint64 diskBytes(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? qint64(status.st_blocks) * 512 : -1;
}

} // namespace

Q_DECLARE_METATYPE(QList<ArchiveItem>)

class TestImagesArchive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsEveryKindAsADirectory_data();
    void readsEveryKindAsADirectory();
    void refusesWhatLeadsElsewhere_data();
    void refusesWhatLeadsElsewhere();
    void aTruncatedArchiveFailsTheRead();

private:
    QTemporaryDir work;
};

// The archive unpacks into the temporary directory, and a test counts what
// it leaves there: a private one keeps other programs' files out of the count.
void TestImagesArchive::initTestCase()
{
    QVERIFY(QDir(work.path()).mkdir("tmp"));
    qputenv("TMPDIR", QFile::encodeName(work.filePath("tmp")));
    QCOMPARE(QDir::tempPath(), work.filePath("tmp"));
}

void TestImagesArchive::readsEveryKindAsADirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("top");
    for (const char *kind : {"images.tar", "images.tar.gz", "images.tar.xz", "images.zip"}) {
        QTest::addRow("%s, at the top", kind) << QString(kind) << QByteArray();
        QTest::addRow("%s, in one folder", kind) << QString(kind) << QByteArray("images-1.0");
    }
}

void TestImagesArchive::readsEveryKindAsADirectory()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, top);
    const QString path = work.filePath(name);
    QVERIFY(writeArchive(path, sampleItems(top)));
    QVERIFY(ImagesArchive::isArchiveName(path));
    QString dir;
    {
        ImagesArchive archive;
        QVERIFY2(archive.open(path), qPrintable(archive.errorString()));
        dir = archive.directory();
        QVERIFY(dir.endsWith(top.isEmpty() ? QString() : "/" + QString::fromUtf8(top)));
        QCOMPARE(archive.streamedCount(), 1);
        QCOMPARE(archive.unpackedCount(), 3);
        // The temporary directory is the user's alone.
        QVERIFY(!(QFile::permissions(top.isEmpty() ? dir : QFileInfo(dir).path())
                  & (QFile::ReadOther | QFile::ReadGroup)));

        QFile ini(dir + "/Corvidstone.ini");
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), kIni);
        QCOMPARE(readSource(dir + "/linux/zImage"), patternBytes(70001, 2));
        // The stand-in has the image's size and next to nothing on disk;
        // the bytes come from the archive.
        const QString rootfs = dir + "/linux/rootfs.img";
        QCOMPARE(QFileInfo(rootfs).size(), qint64(3 << 20));
        QVERIFY2(diskBytes(rootfs) < (1 << 20), qPrintable(QString::number(diskBytes(rootfs))));
        QVERIFY(readSource(rootfs) == patternBytes(3 << 20, 3));
        // Twice: each opening reads the entry anew.
        QVERIFY(readSource(rootfs) == patternBytes(3 << 20, 3));
    }
    QVERIFY(!QFileInfo::exists(dir));
    QVERIFY(readSource(dir + "/linux/rootfs.img").isEmpty());
}

void TestImagesArchive::refusesWhatLeadsElsewhere_data()
{
    QTest::addColumn<QList<ArchiveItem>>("items");
    QTest::addColumn<QString>("said");
    const QList<ArchiveItem> good = sampleItems(QByteArray());
    QTest::newRow("absolute name") << (good + QList<ArchiveItem>{{"/tmp/evil", "x"}}) << "leads outside";
    QTest::newRow("climbing out") << (good + QList<ArchiveItem>{{"linux/../../evil", "x"}})
                                  << "leads outside";
    QTest::newRow("a control character")
        << (good + QList<ArchiveItem>{{"linux/a\x1b[2Jb", "x"}}) << "not a plain name";
    QTest::newRow("a link")
        << (good + QList<ArchiveItem>{{"linux/ramdisk.img", {}, ArchiveItem::Link, "/etc/shadow"}})
        << "a link or special file";
    QTest::newRow("a name twice") << (good + QList<ArchiveItem>{{"linux/zImage", "other"}}) << "twice";
    QTest::newRow("no configuration file")
        << QList<ArchiveItem>{{"linux/zImage", "x"}} << "holds no Corvidstone.ini";
    QTest::newRow("two folders at the top")
        << QList<ArchiveItem>{{"a/Corvidstone.ini", kIni}, {"b/zImage", "x"}} << "holds no Corvidstone.ini";
    QTest::newRow("two folders down")
        << QList<ArchiveItem>{{"a/b/Corvidstone.ini", kIni}} << "holds no Corvidstone.ini";
}

void TestImagesArchive::refusesWhatLeadsElsewhere()
{
    QFETCH(QList<ArchiveItem>, items);
    QFETCH(QString, said);
    const QString path = work.filePath("refused.tar");
    QVERIFY(writeArchive(path, items));
    const QStringList before = QDir::temp().entryList({"tessalink-images-*"});
    ImagesArchive archive;
    QVERIFY(!archive.open(path));
    QVERIFY2(archive.errorString().contains(said), qPrintable(archive.errorString()));
    QVERIFY(archive.directory().isEmpty());
    QCOMPARE(QDir::temp().entryList({"tessalink-images-*"}), before);
    QVERIFY(!QFileInfo::exists(QDir::temp().filePath("evil")));

    // Junk under an archive's name is no archive.
    QFile junk(work.filePath("junk.tar.gz"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not an archive at all");
    junk.close();
    ImagesArchive notOne;
    QVERIFY(!notOne.open(junk.fileName()));
    QVERIFY2(notOne.errorString().startsWith("Cannot read the images archive"),
             qPrintable(notOne.errorString()));
}

// An archive cut short after it was opened: the read ends in an error, not
// in fewer bytes passed off as the image.
void TestImagesArchive::aTruncatedArchiveFailsTheRead()
{
    const QString path = work.filePath("cut.tar");
    QVERIFY(writeArchive(path, sampleItems(QByteArray())));
    ImagesArchive archive;
    QVERIFY2(archive.open(path), qPrintable(archive.errorString()));
    QFile file(path);
    QVERIFY(file.resize(file.size() / 2));
    qint64 last = 0;
    const QByteArray bytes = readSource(archive.directory() + "/linux/rootfs.img", &last);
    QVERIFY(bytes.size() < (3 << 20));
    QCOMPARE(last, qint64(-1));
}

QTEST_GUILESS_MAIN(TestImagesArchive)
#include "tst_imagesarchive.moc"
