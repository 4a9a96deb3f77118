// The benchmark programs explain themselves and refuse what they do not
// know, at once, instead of starting a run of several minutes.
#include <QProcess>
#include <QTest>

class TestBenchHelp : public QObject
{
    Q_OBJECT
private slots:
    void answersWithoutRunning_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // Texts the answer must hold (standard output for help, standard
        // error for a refusal).
        QTest::addColumn<QStringList>("texts");

        const QString serial = QStringLiteral(BENCH_SERIAL);
        const QString transfer = QStringLiteral(BENCH_TRANSFER);
        const QString responsiveness = QStringLiteral(BENCH_RESPONSIVENESS);
        const QString parallel = QStringLiteral(BENCH_PARALLEL);
        QTest::newRow("serial help")
                << serial << QStringList{"--help"} << 0
                << QStringList{"[case]", "plain", "lines", "none", "cr", "lines-hex",
                               "paced-lines", "paced-none", "screen-colour-lines", "picocom", "--help"};
        QTest::newRow("serial short help") << serial << QStringList{"-h"} << 0 << QStringList{"paced-none"};
        QTest::newRow("serial unknown case") << serial << QStringList{"bogus"} << 2 << QStringList{"bogus"};
        QTest::newRow("serial unknown option") << serial << QStringList{"--bogus"} << 1 << QStringList{"bogus"};
        QTest::newRow("transfer help")
            << transfer << QStringList{"--help"} << 0
            << QStringList{"3 GiB", "64 MiB", "8 MiB", "paced links", "overhead", "hash", "--help"};
        QTest::newRow("transfer argument") << transfer << QStringList{"fast"} << 2 << QStringList{"no arguments"};
        QTest::newRow("transfer unknown option") << transfer << QStringList{"--cases"} << 1 << QStringList{"cases"};
        QTest::newRow("responsiveness help")
                << responsiveness << QStringList{"--help"} << 0
                << QStringList{"greeting", "transfer", "lowformat", "silent", "stalled", "--quick",
                               "--low-format", "stall <worst ms>"};
        QTest::newRow("responsiveness unknown scenario")
                << responsiveness << QStringList{"--quick", "bogus"} << 2 << QStringList{"bogus"};
        QTest::newRow("responsiveness bad low format")
                << responsiveness << QStringList{"--low-format", "soon"} << 2 << QStringList{"soon"};
        QTest::newRow("parallel help")
                << parallel << QStringList{"--help"} << 0
                << QStringList{"1, 2, 4 and 8", "125 us", "scaling", "--size", "--help"};
        QTest::newRow("parallel argument") << parallel << QStringList{"8"} << 2 << QStringList{"no arguments"};
        QTest::newRow("parallel bad size") << parallel << QStringList{"--size", "0"} << 2 << QStringList{"--size 0"};
    }
    void answersWithoutRunning()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, texts);

        QProcess bench;
        bench.start(program, arguments);
        // A benchmark run takes minutes; an answer comes in well under a
        // second, so this bound only matters when the program starts running.
        if (!bench.waitForFinished(30000)) {
            bench.kill();
            bench.waitForFinished();
            QFAIL("still running after 30 s: it started the benchmark");
        }
        QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
        QCOMPARE(bench.exitCode(), exitCode);
        const QString answer = QString::fromLocal8Bit(exitCode == 0 ? bench.readAllStandardOutput()
                                                                    : bench.readAllStandardError());
        for (const QString &text : texts)
            QVERIFY2(answer.contains(text), qPrintable(text + " missing from:\n" + answer));
    }
};

QTEST_APPLESS_MAIN(TestBenchHelp)
#include "tst_benchhelp.moc"
