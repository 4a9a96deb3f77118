// `tessalink --help` and `--version` print and end: no window, no display
// needed, no running copy asked for anything; other arguments (Qt's own)
// are left to the application object.
#include "app/informationrequest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <optional>
#include <unistd.h>

class TestInformationRequest : public QObject
{
    Q_OBJECT
private slots:
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("printedStart"); // empty: no answer
        QTest::newRow("--help") << QStringList{"--help"} << "Usage: tessalink";
        QTest::newRow("-h") << QStringList{"-h"} << "Usage: tessalink";
        QTest::newRow("--version") << QStringList{"--version"} << "tessalink v1.9a build150526\n";
        QTest::newRow("-v after Qt's options")
            << QStringList{"-platform", "offscreen", "-v"} << "tessalink v1.9a build150526\n";
        QTest::newRow("Qt's options alone") << QStringList{"-platform", "offscreen"} << "";
        QTest::newRow("after --") << QStringList{"--", "--help"} << "";
        QTest::newRow("nothing") << QStringList{} << "";
    }
    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, printedStart);
        QTemporaryFile out;
        QVERIFY(out.open());
        std::FILE *file = ::fdopen(::dup(out.handle()), "w");
        const std::optional<int> code = answerInformationRequest(arguments, file);
        std::fclose(file);
        QCOMPARE(code.has_value(), !printedStart.isEmpty());
        QFile written(out.fileName());
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString printed = QString::fromLocal8Bit(written.readAll());
        QCOMPARE(printed.left(printedStart.size()), printedStart);
        if (code)
            QCOMPARE(*code, 0);
        else
            QVERIFY(printed.isEmpty());
    }

    // The real program, where there is no display at all, and while another
    // copy of it runs (which would otherwise be asked to come to the front).
    void theProgramAnswersWithoutAWindow_data()
    {
        QTest::addColumn<bool>("anotherCopy");
        QTest::newRow("alone") << false;
        QTest::newRow("beside a running copy") << true;
    }
    void theProgramAnswersWithoutAWindow()
    {
        QFETCH(bool, anotherCopy);
        QTemporaryDir runtime;
        QVERIFY(
            QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString program = qEnvironmentVariable("TESSALINK_BIN_DIR") + "/tessalink";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("TESSALINK_REPORT_RAISE", "1");
        QProcess running;
        if (anotherCopy) {
            running.setProcessEnvironment(env);
            running.start(program, {});
            QVERIFY(running.waitForStarted());
            // Listening once its socket is there.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return !QDir(runtime.path()).entryList({"TessalinkWindow-*"}, QDir::System).isEmpty();
                },
                10000));
        }
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        for (const QString &option : {QStringLiteral("--help"), QStringLiteral("--version")}) {
            QProcess asked;
            asked.setProcessEnvironment(env);
            QElapsedTimer clock;
            clock.start();
            asked.start(program, {option});
            QVERIFY(asked.waitForFinished(10000));
            QVERIFY2(clock.elapsed() < 5000, "it should answer at once");
            QCOMPARE(asked.exitStatus(), QProcess::NormalExit);
            QCOMPARE(asked.exitCode(), 0);
            const QByteArray out = asked.readAllStandardOutput();
            QVERIFY2(out.startsWith(option == "--help" ? "Usage: tessalink" : "tessalink v1.9a"),
                     out.constData());
            QCOMPARE(asked.readAllStandardError(), QByteArray());
        }
        if (anotherCopy) {
            QTest::qWait(300);
            QVERIFY2(!running.readAllStandardError().contains("Raise request"), "the running copy was asked");
            running.terminate();
            QVERIFY(running.waitForFinished(10000));
        }
    }
};

QTEST_GUILESS_MAIN(TestInformationRequest)
#include "tst_informationrequest.moc"
