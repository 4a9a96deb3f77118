// flash --images with an archive holding the images directory, as a farm
// hands over one file: every kind flashes byte for byte what the directory
// flashes, the images' sums are checked on the bytes streamed from the
// archive, and an archive refused is a file problem with nothing sent.

#include "tests/cli/clirun.h"
#include "tests/support/archivewriter.h"

#include <QCryptographicHash>

#include <sys/stat.h>

class TestCliArchive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A root file system past what is unpacked, so it is streamed.
        writeLinuxImages(images.path(), 3 << 20);
        QFile rootfs(images.filePath("linux/rootfs.img"));
        QVERIFY(rootfs.open(QIODevice::ReadOnly));
        writeFile(images.filePath("SHA256SUMS"),
                  QCryptographicHash::hash(rootfs.readAll(), QCryptographicHash::Sha256).toHex()
                      + "  linux/rootfs.img\n");
        const CliResult run = flash(images.path(), directoryStore.path());
        QVERIFY2(run.code == 0, qPrintable(run.err));
    }

    void flashesAsTheDirectoryDoes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("top");
        QTest::newRow("tar") << "images.tar"
                             << "";
        QTest::newRow("tar.gz, one folder") << "images.tar.gz"
                                            << "images";
        QTest::newRow("tar.xz") << "images.tar.xz"
                                << "";
        QTest::newRow("zip, one folder") << "images.zip"
                                         << "images-2024";
    }
    void flashesAsTheDirectoryDoes()
    {
        QFETCH(QString, name);
        QFETCH(QString, top);
        QTemporaryDir work;
        const QString archive = work.filePath(name);
        QVERIFY(writeArchive(archive, treeItems(images.path(), top)));
        QTemporaryDir store;
        const CliResult run = flash(archive, store.path());
        QVERIFY2(run.code == 0, qPrintable(run.err + run.out));
        QVERIFY2(run.out.contains("SHA-256 of rootfs.img"), qPrintable(run.out));
        QVERIFY(storeContents(store.path()) == storeContents(directoryStore.path()));
        QVERIFY(storeContents(store.path()).count("fsig"));
    }

    // A sum that disagrees is found on the archive's bytes, before any is sent.
    void checksTheSumsOnTheArchivesBytes()
    {
        QList<ArchiveItem> items = treeItems(images.path());
        for (ArchiveItem &item : items) {
            if (item.name == "SHA256SUMS")
                item.data = QByteArray(64, 'a') + "  linux/rootfs.img\n";
        }
        QTemporaryDir work;
        const QString archive = work.filePath("wrong.tar.gz");
        QVERIFY(writeArchive(archive, items));
        QTemporaryDir store;
        const CliResult run = flash(archive, store.path());
        QCOMPARE(run.code, 5);
        QVERIFY2(run.err.contains("rootfs.img"), qPrintable(run.err));
        QVERIFY(operationTags(store.path()).isEmpty());
    }

    // A sum list past the size of what is unpacked (sums of many other
    // files) is read as in the directory, not as a stand-in of zeros.
    void readsALargeSumListAsTheDirectoryDoes()
    {
        QList<ArchiveItem> items = treeItems(images.path());
        for (ArchiveItem &item : items) {
            if (item.name != "SHA256SUMS")
                continue;
            for (int i = 0; item.data.size() < (3 << 19); ++i)
                item.data += QByteArray::number(i).rightJustified(64, '0') + "  other/file"
                             + QByteArray::number(i) + ".img\n";
        }
        QTemporaryDir work;
        const QString archive = work.filePath("many-sums.tar.gz");
        QVERIFY(writeArchive(archive, items));
        QTemporaryDir store;
        const CliResult run = flash(archive, store.path());
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(storeContents(store.path()) == storeContents(directoryStore.path()));
    }

    void refusesAnArchiveThatLeadsElsewhere()
    {
        QTemporaryDir work;
        const QString archive = work.filePath("evil.zip");
        QVERIFY(writeArchive(archive,
                             treeItems(images.path()) + QList<ArchiveItem>{ArchiveItem("../evil", "x")}));
        QTemporaryDir store;
        const CliResult run = flash(archive, store.path());
        QCOMPARE(run.code, 5);
        QVERIFY2(run.err.contains("\"../evil\", a name that leads outside the images directory"),
                 qPrintable(run.err));
        QVERIFY(operationTags(store.path()).isEmpty());
    }

    // An archive that is not there, or is no file, is named as such.
    void namesAnArchiveThatIsNoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << "gone.tar.gz"
                                 << "does not exist";
        QTest::newRow("a pipe") << "pipe.tar"
                                << "is not a regular file";
    }
    void namesAnArchiveThatIsNoFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, said);
        QTemporaryDir work;
        const QString archive = work.filePath(name);
        if (name.startsWith("pipe") && ::mkfifo(QFile::encodeName(archive).constData(), 0600) != 0)
            QSKIP("no FIFO here");
        QTemporaryDir store;
        const CliResult run = flash(archive, store.path());
        QCOMPARE(run.code, 5);
        QVERIFY2(run.err.contains(QStringLiteral("The images archive \"%1\" %2").arg(archive, said)),
                 qPrintable(run.err));
        QVERIFY(operationTags(store.path()).isEmpty());
    }

private:
    static CliResult flash(const QString &images, const QString &store)
    {
        return runCli({"flash", "--images", images, "--system", "linux"},
                      boardEnvironment(boardSetting("210"), store));
    }

    QTemporaryDir images;
    QTemporaryDir directoryStore;
};

QTEST_GUILESS_MAIN(TestCliArchive)
#include "tst_cliarchive.moc"
