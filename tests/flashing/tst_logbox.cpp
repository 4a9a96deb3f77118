// The views' log boxes beyond the window: every line also goes to the
// session log file, once (a board's line under "board", a view's own under
// the view), and the box's menu saves what it shows.
#include "flashing/boardlogrecorder.h"
#include "settings/sessionlog.h"
#include "tests/flashing/viewfixture.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QtTest>

namespace {
struct LogLine {
    QString time;
    QString view;
    QString text;
};

// The lines of every day's file, oldest first: a run may pass midnight.
QList<LogLine> fileLines(const QString &directory)
{
    static const QRegularExpression form(QStringLiteral(R"(^\[(\d\d:\d\d:\d\d\.\d\d\d)\] (\w+): (.*)$)"));
    QList<LogLine> lines;
    const QDir dir(directory);
    for (const QString &name : dir.entryList({QStringLiteral("tessalink-*.log")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        const QStringList raw =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : raw) {
            const QRegularExpressionMatch match = form.match(line);
            lines.append(match.hasMatch() ? LogLine{match.captured(1), match.captured(2), match.captured(3)}
                                          : LogLine{QString(), QString(), line});
        }
    }
    return lines;
}

QStringList textsOf(const QList<LogLine> &lines, const QStringList &views)
{
    QStringList texts;
    for (const LogLine &line : lines) {
        if (views.contains(line.view))
            texts << line.text;
    }
    return texts;
}

// The program's log for as long as it lives.
struct SessionLogInstalled {
    explicit SessionLogInstalled(const QString &directory) : log(directory) { sessionLog = &log; }
    ~SessionLogInstalled() { sessionLog = nullptr; }
    SessionLog log;
};

QMenu *openLogMenu(TConfigView *view)
{
    QWidget *viewport = view->logTextEdit->viewport();
    const QPoint at(20, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    const auto popup = [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); };
    return QTest::qWaitFor([&] { return popup() != nullptr; }, 2000) ? popup() : nullptr;
}

QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}
}

class TestLogBox : public QObject
{
    Q_OBJECT
private slots:
    // A whole run, a board line that looks like markup and the HDMI hint:
    // each view's box, in order, is its own lines in the file, under its
    // name, with the board's lines, each in the file once under "board";
    // times never go back.
    void everyShownLineReachesTheFileOnce()
    {
        QTemporaryDir state;
        SessionLogInstalled installed(state.path());
        ViewFixture f(QStringLiteral("210"));
        const BoardLogRecorder recorder(f.front);
        TConfigView *lin = f.view(LinuxView);
        lin->show();
        QVERIFY(f.attach());
        QVERIFY(f.pickImagesDirectory(lin));
        ViewFixture::setOption(lin->hdmiCheckBox, true);
        emit f.link->ReportLog(1, QStringLiteral("bad <b>chip</b> & co"));
        QVERIFY(f.runToEnd(lin));
        QCOMPARE(ViewFixture::lastLogLine(lin), QStringLiteral("All operations was completed successfully."));

        const QList<LogLine> lines = fileLines(state.path());
        QVERIFY(!lines.isEmpty());
        for (const LogLine &line : lines)
            QVERIFY2(!line.view.isEmpty(), qPrintable(line.text));
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY(lines.at(i - 1).time <= lines.at(i).time || lines.at(i).time.startsWith("00:"));
        const QString board = BoardLogRecorder::tag();
        for (TConfigView *view : f.page.views) {
            const QString name = viewNameForKind(view->viewType);
            QCOMPARE(textsOf(lines, {name, board}), ViewFixture::logText(view).split(QLatin1Char('\n')));
        }
        const QStringList boardLines = textsOf(lines, {board});
        QCOMPARE(boardLines.count(QStringLiteral("bad <b>chip</b> & co")), 1);
        // The run's board lines, which the sequence repeats in its own view.
        QVERIFY(boardLines.contains(QStringLiteral("Send File completed, Waitting...")));
        const QStringList linuxLines = textsOf(lines, {QStringLiteral("linuxView")});
        QVERIFY(!linuxLines.contains(QStringLiteral("Send File completed, Waitting...")));
        QCOMPARE(linuxLines.constFirst(),
                 QStringLiteral("Hint: To use only the HDMI output, do not connect the LCD."));
        QCOMPARE(linuxLines.constLast(), QStringLiteral("All operations was completed successfully."));
    }

    // Board lines the log cannot take say nothing in the views; a view's
    // own first line tells it, once, in that view.
    void unwritableDirectoryIsToldOncePerView()
    {
        QTemporaryDir state;
        QFile blocker(state.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString directory = state.filePath(QStringLiteral("file/<b>logs</b>"));
        SessionLogInstalled installed(directory);
        ViewFixture f(QStringLiteral("210"));
        const BoardLogRecorder recorder(f.front);
        emit f.link->ReportLog(0, QStringLiteral("first"));
        const QString off = QStringLiteral("The session log is off: %1 cannot be written.")
                                .arg(QDir::toNativeSeparators(directory));
        TConfigView *lin = f.view(LinuxView);
        ViewFixture::setOption(lin->hdmiCheckBox, true);
        emit f.link->ReportLog(1, QStringLiteral("second"));
        lin->appendLog(QStringLiteral("third"));
        const QString hint = QStringLiteral("Hint: To use only the HDMI output, do not connect the LCD.");
        for (TConfigView *view : f.page.views) {
            const QStringList expected = view == lin ? QStringList({"first", hint, off, "second", "third"})
                                                     : QStringList({"first", "second"});
            QCOMPARE(ViewFixture::logText(view).split(QLatin1Char('\n')), expected);
        }
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // The box's own menu, one action more at its end, which writes what the
    // box shows as plain text.
    void saveLogAsWritesTheShownText()
    {
        QTemporaryDir out;
        ViewFixture f(QStringLiteral("210"));
        TConfigView *android = f.view(AndroidView);
        android->show();
        emit f.link->ReportLog(1, QStringLiteral("red <i>line</i> & more"));
        emit f.link->ReportLog(0, QStringLiteral("中文 line"));

        QMenu *menu = openLogMenu(android);
        QVERIFY(menu);
        std::unique_ptr<QMenu> standard(android->logTextEdit->createStandardContextMenu());
        QStringList expected;
        for (QAction *action : standard->actions())
            expected << action->text();
        expected << QStringLiteral("Save log as…");
        QStringList shown;
        for (QAction *action : menu->actions())
            shown << action->text();
        QCOMPARE(shown, expected);
        QAction *save = menu->actions().constLast();
        QCOMPARE(save->objectName(), QStringLiteral("saveLogAction"));

        const QString path = out.filePath(QStringLiteral("saved.log"));
        f.dialogs.fileAnswers << path;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
        QTRY_VERIFY(QFile::exists(path));
        QCOMPARE(f.dialogs.dialogTitles, QStringList("Save log as"));
        QCOMPARE(fileText(path), QStringLiteral("red <i>line</i> & more\n中文 line\n"));
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    void saveLogAsTellsAFailure()
    {
        QTemporaryDir out;
        QFile blocker(out.filePath(QStringLiteral("<b>file&amp;")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ViewFixture f(QStringLiteral("210"));
        TConfigView *lin = f.view(LinuxView);
        lin->show();
        emit f.link->ReportLog(0, QStringLiteral("a line"));
        QMenu *menu = openLogMenu(lin);
        QVERIFY(menu);
        const QString path = blocker.fileName() + QStringLiteral("/saved.log");
        f.dialogs.fileAnswers << path;
        menu->actions().constLast()->trigger();
        QTRY_COMPARE(f.dialogs.messages.size(), 1);
        const QString prefix =
            QStringLiteral("The log could not be saved to %1: ").arg(QDir::toNativeSeparators(path));
        QVERIFY2(f.dialogs.messages.constFirst().startsWith(prefix),
                 qPrintable(f.dialogs.messages.constFirst()));
        QCOMPARE(f.dialogs.messageFormats, QList<Qt::TextFormat>({Qt::PlainText}));
        QVERIFY(QFileInfo(blocker.fileName()).isFile());
        QCOMPARE(ViewFixture::logText(lin), QStringLiteral("a line"));
    }
};

QTEST_MAIN(TestLogBox)
#include "tst_logbox.moc"
