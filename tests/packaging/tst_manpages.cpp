// The manual pages keep up with the program: every option that a command's
// --help names, every exit code --help lists, every setting and CPU code the
// simulated board takes and every environment variable the program reads
// is described in them.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The page as a reader sees its words: groff's escapes for dashes and
// backslashes undone.
QString manPage(const QString &name)
{
    QString text = readText(QStringLiteral(SOURCE_DIR "/packaging/") + name);
    return text.replace(QStringLiteral("\\-"), QStringLiteral("-"))
        .replace(QStringLiteral("\\(rs"), QStringLiteral("\\"));
}

// The text of section `name` (".SH NAME" up to the next ".SH").
QString section(const QString &page, const QString &name)
{
    const int start = page.indexOf(QStringLiteral(".SH ") + name + QLatin1Char('\n'));
    if (start < 0)
        return QString();
    const int end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    return page.mid(start, end < 0 ? -1 : end - start);
}

QString cliHelp(const QStringList &arguments)
{
    QProcess cli;
    cli.start(QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath(QStringLiteral("tessalink-cli")),
              arguments);
    if (!cli.waitForFinished(30000) || cli.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(cli.readAllStandardOutput());
}

QStringList captures(const QString &text, const QString &pattern)
{
    QStringList found;
    QRegularExpressionMatchIterator it =
        QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(text);
    while (it.hasNext()) {
        const QString word = it.next().captured(1);
        if (!found.contains(word))
            found << word;
    }
    return found;
}

bool hasWord(const QString &text, const QString &word)
{
    return text.contains(QRegularExpression(QStringLiteral("(^|[^\\w-])") + QRegularExpression::escape(word)
                                            + QStringLiteral("($|[^\\w-])")));
}

} // namespace

class TestManPages : public QObject
{
    Q_OBJECT
private slots:
    void everyOptionOfEveryCommand()
    {
        const QString help = cliHelp({QStringLiteral("--help")});
        const QStringList commands =
            captures(help, QStringLiteral("^Commands: (.*)$")).value(0).split(QStringLiteral(", "));
        QVERIFY2(commands.size() >= 6, qPrintable(help));
        const QString page = manPage(QStringLiteral("tessalink-cli.1"));
        const QString options = section(page, QStringLiteral("OPTIONS"));
        QStringList missing;
        for (const QString &command : commands) {
            QVERIFY2(section(page, QStringLiteral("SYNOPSIS"))
                         .contains(QStringLiteral(".B tessalink-cli ") + command),
                     qPrintable(command));
            const QString commandHelp = cliHelp({command, QStringLiteral("--help")});
            QVERIFY2(!commandHelp.isEmpty(), qPrintable(command));
            for (const QString &option :
                 captures(commandHelp, QStringLiteral("^  (?:-\\w, )?(--[a-z][a-z-]*)"))) {
                if (!hasWord(options, option) && !missing.contains(option))
                    missing << option;
            }
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("not in OPTIONS: ") + missing.join(QLatin1Char(' '))));
    }

    // And the other way: each option the pages describe under a heading of
    // their own is one a --help lists, so that none stays in a page after
    // the program has dropped it. The window's page holds exactly its
    // --help's options.
    void describesOnlyOptionsTheProgramsTake()
    {
        const QString cliPage =
            section(manPage(QStringLiteral("tessalink-cli.1")), QStringLiteral("OPTIONS"));
        const QString windowPage = section(manPage(QStringLiteral("tessalink.1")), QStringLiteral("OPTIONS"));
        const QString heading = QStringLiteral("^\\.T[PQ]\n[^\n]*?(--[a-z][a-z-]*)");
        const QString listed = QStringLiteral("^  (?:-\\w, )?(--[a-z][a-z-]*)");
        const QString help = cliHelp({QStringLiteral("--help")});
        QStringList taken = captures(help, listed);
        for (const QString &command :
             captures(help, QStringLiteral("^Commands: (.*)$")).value(0).split(QStringLiteral(", ")))
            taken += captures(cliHelp({command, QStringLiteral("--help")}), listed);
        QStringList stale;
        for (const QString &option : captures(cliPage, heading)) {
            if (!taken.contains(option))
                stale << option;
        }
        QVERIFY2(stale.isEmpty(),
                 qPrintable(QStringLiteral("no --help lists: ") + stale.join(QLatin1Char(' '))));

        QProcess window;
        window.start(QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath(QStringLiteral("tessalink")),
                     {QStringLiteral("--help")});
        QVERIFY(window.waitForFinished(30000));
        QStringList described = captures(windowPage, heading);
        QStringList offered = captures(QString::fromLocal8Bit(window.readAllStandardOutput()), listed);
        QVERIFY(!offered.isEmpty());
        described.sort();
        offered.sort();
        QCOMPARE(described, offered);
    }

    void everyExitCode()
    {
        const QString help = cliHelp({QStringLiteral("--help")});
        const QString listed = help.section(QStringLiteral("Exit codes:\n"), 1);
        const QStringList codes = captures(listed, QStringLiteral("^  (\\d+) "));
        QVERIFY2(codes.size() >= 7, qPrintable(help));
        const QString status =
            section(manPage(QStringLiteral("tessalink-cli.1")), QStringLiteral("EXIT STATUS"));
        for (const QString &code : codes)
            QVERIFY2(status.contains(QStringLiteral("\n.B ") + code + QLatin1Char('\n')), qPrintable(code));
    }

    // Both pages describe the simulated board whole, as the code that reads
    // its setting knows it.
    void everySimulatedBoardSetting_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("window") << QStringLiteral("tessalink.1");
        QTest::newRow("command line") << QStringLiteral("tessalink-cli.1");
    }
    void everySimulatedBoardSetting()
    {
        QFETCH(QString, page);
        const QString source = readText(QStringLiteral(SOURCE_DIR "/sim/simulatedboard.cpp"));
        const QStringList keys = captures(source, QStringLiteral("key == QLatin1String\\(\"(\\w+)\"\\)"));
        const QString cpuTable =
            source.section(QStringLiteral("kCpuNames = {"), 1).section(QStringLiteral("};"), 0, 0);
        const QStringList cpus = captures(cpuTable, QStringLiteral("\\{\"(\\w+)\","));
        QVERIFY2(keys.size() >= 8 && cpus.size() >= 8,
                 qPrintable(keys.join(QLatin1Char(' ')) + " / " + cpus.join(QLatin1Char(' '))));
        const QString environment = section(manPage(page), QStringLiteral("ENVIRONMENT"));
        for (const QString &word : keys + cpus)
            QVERIFY2(hasWord(environment, word), qPrintable(word));
    }

    // Each variable the program reads is in the window's page; those the
    // command line reads too (its own folder and the simulated board's) are
    // in its page as well.
    void everyEnvironmentVariable()
    {
        const QString window = section(manPage(QStringLiteral("tessalink.1")), QStringLiteral("ENVIRONMENT"));
        const QString cli =
            section(manPage(QStringLiteral("tessalink-cli.1")), QStringLiteral("ENVIRONMENT"));
        int seen = 0;
        const QStringList folders = {"about",   "app",        "boardlink", "cli", "flashing",  "mainwindow",
                                     "process", "serialterm", "settings",  "sim", "utilities", "widgets"};
        for (const QString &folder : folders) {
            const QDir dir(QStringLiteral(SOURCE_DIR "/") + folder);
            for (const QString &name : dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
                const QString source = readText(dir.filePath(name));
                for (const QString &variable :
                     captures(source, QStringLiteral("\"((?:TESSALINK|XDG)_[A-Z_]+)\""))) {
                    ++seen;
                    QVERIFY2(hasWord(window, variable),
                             qPrintable(variable + " (" + folder + "/" + name + ")"));
                    if (folder == QLatin1String("cli") || folder == QLatin1String("sim"))
                        QVERIFY2(hasWord(cli, variable),
                                 qPrintable(variable + " (" + folder + "/" + name + ")"));
                }
            }
        }
        QVERIFY(seen >= 4);
    }
};

QTEST_GUILESS_MAIN(TestManPages)
#include "tst_manpages.moc"
