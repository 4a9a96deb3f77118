// The shell completions, run as the shells run them: bash's completion
// function on words as a user types them, fish's own completer, zsh's
// parser. What they offer after each command is what that command's
// --help lists, and the --system words are the ones tessalink-cli takes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kDir = QStringLiteral(COMPLETIONS_DIR);

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QString cliPath()
{
    return QDir(qEnvironmentVariable("TESSALINK_BIN_DIR")).filePath(QStringLiteral("tessalink-cli"));
}

// A single-quoted word for bash.
QString shellWord(const QString &word)
{
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QStringLiteral("'\\''"))
           + QLatin1Char('\'');
}

// What bash's completion offers for `words`, the last one being completed:
// the script is sourced, and the function it registered for tessalink-cli
// is called as readline calls it.
QStringList bashOffers(const QStringList &words)
{
    QStringList quoted;
    for (const QString &word : words)
        quoted << shellWord(word);
    const QString script =
        QStringLiteral(
            "source %1 || exit 3\n"
            "registered=$(complete -p tessalink-cli) || exit 4\n"
            "function=${registered#*-F }; function=${function%% *}\n"
            "COMP_WORDS=(%2); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
            "COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}\n"
            "\"$function\" tessalink-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
            .arg(shellWord(kDir + QStringLiteral("/tessalink-cli")), quoted.join(QLatin1Char(' ')));
    const Run r = run(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                                               QStringLiteral("-c"), script});
    if (r.code != 0)
        return {QStringLiteral("bash failed: ") + r.err};
    QStringList offers = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    offers.sort();
    return offers;
}

// The long options a --help text lists.
QStringList helpOptions(const QString &help)
{
    QStringList options;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("^  (?:-\\S, )*(--[a-z][a-z-]*)"),
                                                            QRegularExpression::MultilineOption)
                                             .globalMatch(help);
    while (it.hasNext())
        options << it.next().captured(1);
    return options;
}

QStringList cliCommands()
{
    const QString help = run(cliPath(), {QStringLiteral("--help")}).out;
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("^Commands: (.*)$"), QRegularExpression::MultilineOption)
            .match(help);
    return line.captured(1).split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

} // namespace

class TestCompletions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        for (const char *name : {"tessalink-cli", "_tessalink-cli", "tessalink-cli.fish"})
            QVERIFY2(QFile::exists(kDir + QLatin1Char('/') + QLatin1String(name)), name);
        QVERIFY(files.isValid());
        QVERIFY(QDir(files.path()).mkpath(QStringLiteral("sub")));
        for (const char *name : {"led.bin", "sum.txt", "images.tar.gz", "images.zip", "images.txt"}) {
            QFile file(files.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void bashCompletesWords_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("expected");
        const QString dir = files.path();
        QTest::newRow("a command") << QStringList{"tessalink-cli", "fl"} << QStringList{"flash"};
        QTest::newRow("an option of the command")
            << QStringList{"tessalink-cli", "flash", "--sy"} << QStringList{"--system"};
        QTest::newRow("after a value")
            << QStringList{"tessalink-cli", "--wait", "5", "fl"} << QStringList{"flash"};
        QTest::newRow("another command's option")
            << QStringList{"tessalink-cli", "list", "--im"} << QStringList{};
        QTest::newRow("an option's words")
            << QStringList{"tessalink-cli", "flash", "--system", "li"} << QStringList{"linux"};
        QTest::newRow("--option=value")
            << QStringList{"tessalink-cli", "flash", "--system", "=", "u"} << QStringList{"ubuntu"};
        QTest::newRow("a directory, not a file")
            << QStringList{"tessalink-cli", "flash", "--images", dir + "/s"} << QStringList{dir + "/sub"};
        QTest::newRow("an images archive, not another file")
            << QStringList{"tessalink-cli", "flash", "--images", dir + "/i"}
            << QStringList{dir + "/images.tar.gz", dir + "/images.zip"};
        QTest::newRow("the user bin")
            << QStringList{"tessalink-cli", "run", dir + "/le"} << QStringList{dir + "/led.bin"};
        QTest::newRow("a free value")
            << QStringList{"tessalink-cli", "run", "--address", ""} << QStringList{};
    }
    void bashCompletesWords()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, expected);
        QCOMPARE(bashOffers(words), expected);
    }

    // The first word offers every command, and after each command its
    // options are exactly those its --help lists, and --help (Qt's
    // --help-all aside).
    void bashOffersWhatTheParserTakes()
    {
        const QStringList commands = cliCommands();
        QVERIFY(commands.size() >= 6);
        const QStringList first = bashOffers({QStringLiteral("tessalink-cli"), QString()});
        for (const QString &command : commands)
            QVERIFY2(first.contains(command), qPrintable(command));
        for (const QString &command : commands) {
            QStringList options = helpOptions(run(cliPath(), {command, QStringLiteral("--help")}).out);
            options.removeAll(QStringLiteral("--help-all"));
            if (!options.contains(QStringLiteral("--help")))
                options << QStringLiteral("--help");
            options.sort();
            QCOMPARE(bashOffers({QStringLiteral("tessalink-cli"), command, QStringLiteral("--")}), options);
        }
    }

    // Every word offered for --system is one that flash takes.
    void systemWordsAreTaken()
    {
        const QStringList systems = bashOffers({QStringLiteral("tessalink-cli"), QStringLiteral("flash"),
                                                QStringLiteral("--system"), QString()});
        QCOMPARE(systems.size(), 4);
        for (const QString &system : systems) {
            const Run r =
                run(cliPath(),
                    {QStringLiteral("flash"), QStringLiteral("--dry-run"), QStringLiteral("--images"),
                     QStringLiteral(SOURCE_DIR "/examples/images"), QStringLiteral("--system"), system});
            QVERIFY2(r.code == 0, qPrintable(system + QStringLiteral(": ") + r.err));
        }
    }

    void fishCompletesWords()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("fish")).isEmpty())
            QSKIP("fish is not installed");
        const QString script =
            QStringLiteral("source '%1/tessalink-cli.fish'; complete -C 'tessalink-cli fl'; "
                           "complete -C 'tessalink-cli flash --system '")
                .arg(kDir);
        const Run r =
            run(QStringLiteral("fish"), {QStringLiteral("--no-config"), QStringLiteral("-c"), script});
        QCOMPARE(r.code, 0);
        QStringList words;
        for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            words << line.section(QLatin1Char('\t'), 0, 0);
        QCOMPARE(words, (QStringList{"flash", "android", "linux", "ubuntu", "wince"}));
    }

    // --images offers directories and images archives, nothing else, also
    // after "--images=".
    void fishCompletesImagesArchives()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("fish")).isEmpty())
            QSKIP("fish is not installed");
        const QString script = QStringLiteral("source '%1/tessalink-cli.fish'; cd '%2'; "
                                              "complete -C 'tessalink-cli flash --images '; "
                                              "complete -C 'tessalink-cli flash --images=i'")
                                   .arg(kDir, files.path());
        const Run r =
            run(QStringLiteral("fish"), {QStringLiteral("--no-config"), QStringLiteral("-c"), script});
        QCOMPARE(r.code, 0);
        QStringList words;
        for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            words << line.section(QLatin1Char('\t'), 0, 0);
        QCOMPARE(words, (QStringList{"images.tar.gz", "images.zip", "sub/", "--images=images.tar.gz",
                                     "--images=images.zip"}));
    }

    // zsh's completion, run in an interactive zsh on a pseudo-terminal: the
    // line as it stands after Tab.
    void zshCompletesWords_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a command") << "tessalink-cli fl"
                                   << "tessalink-cli flash ";
        QTest::newRow("a switch of a command") << "tessalink-cli list --js"
                                               << "tessalink-cli list --json ";
        QTest::newRow("an option taking a value") << "tessalink-cli flash --sys"
                                                  << "tessalink-cli flash --system=";
        QTest::newRow("an option's words") << "tessalink-cli flash --system=u"
                                           << "tessalink-cli flash --system=ubuntu ";
        QTest::newRow("an images archive, not another file") << "tessalink-cli flash --images images.t"
                                                             << "tessalink-cli flash --images images.tar.gz ";
        QTest::newRow("a command taking a file") << "tessalink-cli run --dry"
                                                 << "tessalink-cli run --dry-run ";
    }
    void zshCompletesWords()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        if (QStandardPaths::findExecutable(QStringLiteral("zsh")).isEmpty())
            QSKIP("zsh is not installed");
        // A widget bound to ^G prints the line; zpty -r waits for it.
        const QString script = QStringLiteral(
            "zmodload zsh/zpty || exit 3\n"
            "zpty z 'zsh -f -i'\n"
            "zpty -w z \"PS1=''; fpath=(${(q)1} \\$fpath); autoload -Uz compinit; compinit -u -D; cd "
            "${(q)2}\"\n"
            "zpty -w z 'show() { print -r -- \"BUF\"\"FER<$BUFFER>\" }; zle -N show; bindkey \"^G\" show'\n"
            "zpty -w -n z \"$3\"$'\\t\\a'\n"
            "zpty -r z out '*BUFFER<*>*' || exit 4\n"
            "print -r -- ${${out##*BUFFER<}%%>*}\n"
            "zpty -d z\n");
        const Run r = run(QStringLiteral("zsh"), {QStringLiteral("-f"), QStringLiteral("-c"), script,
                                                  QStringLiteral("zsh"), kDir, files.path(), typed});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, expected + QLatin1Char('\n'));
    }

    void zshReadsItsScript()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("zsh")).isEmpty())
            QSKIP("zsh is not installed");
        const Run r =
            run(QStringLiteral("zsh"), {QStringLiteral("-n"), kDir + QStringLiteral("/_tessalink-cli")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }

private:
    QTemporaryDir files;
};

QTEST_GUILESS_MAIN(TestCompletions)
#include "tst_completions.moc"
