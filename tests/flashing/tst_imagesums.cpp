// The accelerated SHA-256 and the sums of images shared by runs side by
// side: one reading of a file however many runs ask for it at once.

#include "boardlink/sha256hash.h"
#include "flashing/imagesums.h"
#include "tests/support/patternbytes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
QByteArray qtSum(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

const auto never = [] { return false; };
}

class TestImageSums : public QObject
{
    Q_OBJECT
private slots:
    // Fed whole or in uneven pieces, and read from a file past one chunk.
    void hashAgreesWithAKnownImplementation_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("nothing") << 0;
        QTest::newRow("one block less a byte") << 63;
        QTest::newRow("a block and a byte") << 65;
        QTest::newRow("several reading chunks") << (9 << 20) + 3;
    }
    void hashAgreesWithAKnownImplementation()
    {
        QFETCH(int, size);
        const QByteArray data = patternBytes(size, size);
        Sha256Hash hash;
        hash.addData(data.constData(), data.size());
        QCOMPARE(hash.hexResult(), qtSum(data));
        for (qsizetype at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 + 1)
            hash.addData(data.constData() + at, qMin(piece, data.size() - at));
        QCOMPARE(hash.hexResult(), qtSum(data));

        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("image"), data));
        QCOMPARE(ImageSums::readSum(dir.filePath("image"), never), qtSum(data));
    }

    void knownSums()
    {
        Sha256Hash hash;
        QCOMPARE(hash.hexResult(),
                 QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        hash.addData("abc", 3);
        QCOMPARE(hash.hexResult(),
                 QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    // Runs asking at the same time wait for one reading; a file changed
    // since is read again; a reading that was stopped leaves the file to
    // the run still waiting.
    void oneReadingForRunsSideBySide()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("rootfs.img");
        QVERIFY(writeFile(path, patternBytes(5000)));
        std::atomic<int> readings{0};
        std::atomic<bool> stopFirst{false};
        ImageSums sums([&](const QString &file, const std::function<bool()> &stop) {
            ++readings;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return stop() ? QByteArray() : ImageSums::readSum(file, stop);
        });
        QByteArray got[4];
        std::vector<std::thread> runs;
        for (int i = 0; i < 4; ++i)
            runs.emplace_back([&, i] { got[i] = sums.sumOf(path, never); });
        for (auto &run : runs)
            run.join();
        QCOMPARE(readings.load(), 1);
        for (const QByteArray &sum : got)
            QCOMPARE(sum, qtSum(patternBytes(5000)));
        QCOMPARE(sums.sumOf(path, never), got[0]);
        QCOMPARE(readings.load(), 1);

        QVERIFY(writeFile(path, patternBytes(6000)));
        QCOMPARE(sums.sumOf(path, never), qtSum(patternBytes(6000)));
        QCOMPARE(readings.load(), 2);

        QVERIFY(writeFile(path, patternBytes(7000)));
        QByteArray first, second;
        std::thread stopped([&] { first = sums.sumOf(path, [&] { return stopFirst.load(); }); });
        QTRY_COMPARE(readings.load(), 3);
        std::thread waiting([&] { second = sums.sumOf(path, never); });
        stopFirst = true;
        stopped.join();
        waiting.join();
        QVERIFY(first.isEmpty());
        QCOMPARE(second, qtSum(patternBytes(7000)));
        QCOMPARE(readings.load(), 4);
    }
};

QTEST_GUILESS_MAIN(TestImageSums)
#include "tst_imagesums.moc"
