// tessalink-cli udev: the rules on stdout byte for byte as the package has
// them (so that piping them to a file installs them), and on stderr the
// steps that fit what this machine has.
#include "cli/udevcommand.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray packagedRules()
{
    QFile file(QStringLiteral(UDEV_RULES));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run {
    int code = -1;
    QByteArray out;
    QString err;
};

Run runUdev(const QStringList &arguments)
{
    QProcess process;
    process.start(QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath(QStringLiteral("tessalink-cli")),
                  arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

class TestUdevCommand : public QObject
{
    Q_OBJECT
private slots:
    void printsTheRulesAndTheSteps()
    {
        const QByteArray rules = packagedRules();
        QVERIFY(!rules.isEmpty());
        const Run run = runUdev({QStringLiteral("udev")});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, rules);
        QVERIFY2(run.err.contains(QStringLiteral(" udev | sudo tee /etc/udev/rules.d/70-tessalink.rules")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("sudo usermod -aG plugdev ")), qPrintable(run.err));
        // The boards already attached are triggered by the rules' own vendors.
        const QStringList vendors = udevRuleVendors(rules);
        QCOMPARE(vendors.size(), 12);
        QVERIFY2(run.err.contains(QStringLiteral("for vendor in ") + vendors.join(QLatin1Char(' ')) + "; do"),
                 qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("--subsystem-match=usb --attr-match=idVendor=$vendor")));
    }

    // The install step runs as printed, from a folder whose name a shell
    // would split or expand: its first half prints the rules.
    void installStepRunsAsPrinted()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("my tools $HOME 'x'"));
        QVERIFY(QDir().mkpath(folder));
        const QString copy = folder + QStringLiteral("/tessalink-cli");
        QVERIFY(QFile::copy(
            QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath(QStringLiteral("tessalink-cli")), copy));
        QProcess process;
        process.start(copy, {QStringLiteral("udev")});
        QVERIFY(process.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        const QRegularExpression step(QStringLiteral("^     (.*) \\| sudo tee "),
                                      QRegularExpression::MultilineOption);
        const QString command = step.match(err).captured(1);
        QVERIFY2(!command.isEmpty(), qPrintable(err));
        QProcess shell;
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        QVERIFY(shell.waitForFinished(30000));
        QCOMPARE(shell.exitCode(), 0);
        QCOMPARE(shell.readAllStandardOutput(), packagedRules());
    }

    // Nothing but the rules may reach stdout: a wrong word gives a usage
    // error and no rules (with --json, the JSON Lines that say so).
    void refusesWhatItDoesNotTake_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("json") << QStringList{"udev", "--json"};
        QTest::newRow("a board option") << QStringList{"udev", "--device", "usb:1-1"};
        QTest::newRow("an argument") << QStringList{"udev", "rules"};
    }
    void refusesWhatItDoesNotTake()
    {
        QFETCH(QStringList, arguments);
        const Run run = runUdev(arguments);
        QCOMPARE(run.code, 2);
        QVERIFY2(!run.out.contains("SUBSYSTEM"), run.out.constData());
        if (!arguments.contains(QStringLiteral("--json")))
            QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.startsWith(QStringLiteral("tessalink-cli: ")), qPrintable(run.err));
    }

    // The steps say what is done already and what is left.
    void stepsFollowTheMachine_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("differing");
        QTest::addColumn<int>(
            "group"); // 0 none on the system, 1 not a member, 2 from the next login, 3 member
        QTest::addColumn<QStringList>("expected");

        const QString packaged = QStringLiteral("/usr/lib/udev/rules.d/70-tessalink.rules");
        const QString local = QStringLiteral("/etc/udev/rules.d/70-tessalink.rules");
        QTest::newRow("nothing yet") << QStringList{} << QStringList{} << 1
                                     << QStringList{"Not installed: udev reads no 70-tessalink.rules",
                                                    "Install the rules (the Debian package does this)",
                                                    "ci is not in plugdev."};
        QTest::newRow("package installed, member")
            << QStringList{packaged} << QStringList{} << 3
            << QStringList{"Installed: " + packaged + ", the same rules.", "Install the rules (done)",
                           "ci is in plugdev."};
        QTest::newRow("old copy by hand, next login")
            << QStringList{local, packaged} << QStringList{local} << 2
            << QStringList{"Installed: " + local + ", which differs from these rules: replace it",
                           "Installed: " + packaged + ", the same rules.",
                           "Install the rules (the Debian package does this)",
                           "ci is in plugdev from the next login on."};
        QTest::newRow("no such group")
            << QStringList{packaged} << QStringList{} << 0 << QStringList{"sudo groupadd --system plugdev"};
    }
    void stepsFollowTheMachine()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, differing);
        QFETCH(int, group);
        QFETCH(QStringList, expected);
        UdevState state;
        state.installed = installed;
        state.differing = differing;
        state.user = QStringLiteral("ci");
        state.groupExists = group > 0;
        state.inGroup = group >= 2;
        state.groupActive = group == 3;
        const QString steps = udevSteps(packagedRules(), state);
        for (const QString &line : expected)
            QVERIFY2(steps.contains(line), qPrintable(line + QStringLiteral("\nnot in:\n") + steps));
        QVERIFY(steps.contains(QStringLiteral("sudo usermod -aG plugdev ci")));
    }
};

QTEST_GUILESS_MAIN(TestUdevCommand)
#include "tst_udevcommand.moc"
