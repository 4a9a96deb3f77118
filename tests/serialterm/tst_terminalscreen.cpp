// Terminal mode's screen against a pseudo-terminal: what a board's shell,
// line editor and full-screen programs draw, read back as a screen reader
// reads it; the keys the board's modes ask for; the screen's size, its
// scrollback, finding and saving text.
#include "terminaldriver.h"
#include "tests/support/ptypair.h"

#include "serialterm/logcontrols.h"
#include "serialterm/screenpane.h"
#include "serialterm/scrollbackmenu.h"

#include <QAccessible>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>

#include <memory>

class TestTerminalScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void drawsWhatTheBoardDraws_data();
    void drawsWhatTheBoardDraws();
    void keepsColoursAndWideCharacters();
    void drawsTextOnTheGrid_data();
    void drawsTextOnTheGrid();
    void readsThroughTheAccessibilityInterface();
    void followsTheViewsSizeAndAnswersOnlyWhenAsked();
    void sendsKeysAsTheBoardsModesAsk();
    void keepsItsPlaceAndSelectionInTheScrollback();
    void sharesTheBytesWithTheLineView();
    void findsInBothViews();
    void savesTheScrollbackAsText();

private:
    void enterTerminalMode();
    // What the board sends, then the screen once it has taken all of it.
    void boardSends(const QByteArray &bytes);
    ScreenView *view() const { return terminal->screenView(); }
    TerminalScreen *screen() const { return view()->screen(); }
    void chooseFromMenu(QWidget *view, const char *action);

    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<TerminalDriver> terminal;
};

void TestTerminalScreen::init()
{
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isOpen());
    terminal = std::make_unique<TerminalDriver>();
    terminal->dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&terminal->dialog));
}

void TestTerminalScreen::cleanup()
{
    QVERIFY2(terminal->messages.isEmpty(), qPrintable(terminal->messages.join('|')));
    terminal.reset();
    pty.reset();
}

void TestTerminalScreen::enterTerminalMode()
{
    QVERIFY(terminal->open(pty->slavePath));
    terminal->setChecked("terminalModeCheckBox", true);
    QVERIFY(view()->isVisible());
    QVERIFY(!terminal->recvEdit()->isVisible());
    // The view's size is set once its layout has run.
    QCoreApplication::processEvents();
}

void TestTerminalScreen::boardSends(const QByteArray &bytes)
{
    // The screen answers where its cursor is once it has taken everything
    // before the question.
    pty->write(bytes + "\x1b[6n");
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (!answer.endsWith('R') && clock.elapsed() < 5000)
        answer += pty->read(1, 100);
    QVERIFY2(answer.startsWith("\x1b[") && answer.endsWith('R'), answer.toHex(' ').constData());
}

void TestTerminalScreen::drawsWhatTheBoardDraws_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("cursor back, overwrite") << QByteArray("abc\x1b[2Dx") << "axc";
    QTest::newRow("backspace") << QByteArray("abc\b\bX") << "aXc";
    QTest::newRow("progress on one line") << QByteArray("10%\r20%\r100%") << "100%";
    QTest::newRow("erase to the end of the line") << QByteArray("hello world\x1b[6D\x1b[K") << "hello";
    QTest::newRow("erase to the start of the line")
        << QByteArray("hello world\x1b[6D\x1b[1K") << "      world";
    QTest::newRow("clear the screen") << QByteArray("one\r\ntwo\x1b[H\x1b[2Jthree") << "three";
    QTest::newRow("insert a character") << QByteArray("ac\x1b[D\x1b[@b") << "abc";
    QTest::newRow("delete a character") << QByteArray("abXc\x1b[2D\x1b[P") << "abc";
    QTest::newRow("insert a line") << QByteArray("1\r\n2\x1b[H\x1b[Lnew") << "new\n1\n2";
    QTest::newRow("delete a line") << QByteArray("1\r\n2\r\n3\x1b[2;1H\x1b[M") << "1\n3";
    QTest::newRow("scroll region") << QByteArray("a\r\nb\r\nc\x1b[2;3r\x1b[3;1H\nd\x1b[r") << "a\nc\nd";
    QTest::newRow("cursor to row and column") << QByteArray("\x1b[3;5Hx\x1b[1;1Hy") << "y\n\n    x";
    QTest::newRow("tab stops") << QByteArray("a\tb") << "a       b";
    QTest::newRow("tab stop set by the board") << QByteArray("\x1b[3g\x1b[5G\x1bH\ra\tb") << "a   b";
    QTest::newRow("line feed keeps the column") << QByteArray("ab\ncd") << "ab\n  cd";
    QTest::newRow("alternate screen left")
        << QByteArray("/ # \x1b[?1049h\x1b[Hfull screen\x1b[?1049l") << "/ #";
    QTest::newRow("alternate screen shown") << QByteArray("/ # vi\r\n\x1b[?1049h\x1b[H\x1b[2Jedit") << "edit";
    QTest::newRow("window title is no text") << QByteArray("\x1b]0;board\x07ok") << "ok";
    // A BusyBox line editor: "echo hello world", Home, X. It moves back
    // over the line and writes the rest of it again after the X.
    QTest::newRow("shell line edited")
        << QByteArray("/ # echo hello world\x1b[16DXecho hello world\x1b[16D") << "/ # Xecho hello world";
    // Backspace in the middle of a line: the tail is drawn again, one
    // column to the left, and the last cell blanked.
    QTest::newRow("shell line, backspace in the middle") << QByteArray("/ # echo helllo\x1b[2D\b"
                                                                       "lo \x1b[3D")
                                                         << "/ # echo hello";
    // vi: the alternate screen, a scroll region above the status line, a
    // drawn file, then one line changed in place.
    QTest::newRow("vi-style redraw") << QByteArray(
        "/ # vi notes\r\n\x1b[?1049h\x1b[1;23r\x1b[H\x1b[2J"
        "first line\r\nsecond line\r\n~\r\n~\x1b[24;1H\"notes\" 2L, 23C"
        "\x1b[2;1H\x1b[Ksecond LINE\x1b[24;1H\x1b[K-- INSERT --\x1b[2;7H")
                                     << "first line\nsecond LINE\n~\n~\n"
                                        "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                                        "-- INSERT --";
}

// Each sequence against a fresh screen of 24 rows and 80 columns, read back
// as text: lines without their trailing blanks, empty rows at the bottom
// left out.
void TestTerminalScreen::drawsWhatTheBoardDraws()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    enterTerminalMode();
    screen()->setSize(24, 80);
    boardSends(bytes);
    QCOMPARE(screen()->text(), shown);
}

void TestTerminalScreen::keepsColoursAndWideCharacters()
{
    enterTerminalMode();
    boardSends(
        "\x1b[31mred\x1b[0m \x1b[1;38;5;208mo\x1b[0m\x1b[48;2;1;2;3mt\x1b[0m \xe6\x97\xa5\xe6\x9c\xac!");
    const ScreenLine line = screen()->line(screen()->scrollbackCount());
    QCOMPARE(line.text(), QStringLiteral("red ot 日本!"));
    QCOMPARE(line.runs.at(0).style.foreground, TerminalColour::indexed(1));
    QCOMPARE(line.runs.at(0).length, 3);
    const ScreenRun orange = line.runs.at(2);
    QCOMPARE(orange.column, 4);
    QCOMPARE(orange.style.foreground, TerminalColour::indexed(208));
    QVERIFY(orange.style.bold);
    QCOMPARE(line.runs.at(3).style.background, TerminalColour::rgb(1, 2, 3));
    QCOMPARE(line.runs.at(4).column, 6);
    QCOMPARE(line.runs.at(4).style, TerminalStyle());
    // Wide characters take two cells each: "!" lands in column 11.
    QCOMPARE(line.column(int(line.text().indexOf('!'))), 11);
    QCOMPARE(screen()->cursor(), QPoint(12, 0));
}

void TestTerminalScreen::drawsTextOnTheGrid_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("runLength");
    QTest::newRow("plain") << QByteArray() << 0;
    QTest::newRow("bold") << QByteArray("\x1b[1m") << 0;
    QTest::newRow("italic") << QByteArray("\x1b[3m") << 0;
    QTest::newRow("colour runs") << QByteArray() << 3;
    QTest::newRow("bold colour runs") << QByteArray("\x1b[1m") << 5;
}

// A line of the screen's full width ends in its last cell, however many
// runs of however many styles it is drawn in: letters that drift off the
// grid would overlap the next run and leave the cursor, the selection and
// a found word beside the text they mark.
void TestTerminalScreen::drawsTextOnTheGrid()
{
    QFETCH(QByteArray, before);
    QFETCH(int, runLength);
    enterTerminalMode();
    const int columns = screen()->columns();
    QVERIFY(columns >= 40);
    // The line across the screen, and below it, after an empty row, its
    // first letter alone: the two differ by the cells between, whatever the
    // glyphs' own overhang.
    QByteArray line = "\x1b[?25l" + before;
    for (int column = 0; column < columns; ++column) {
        if (runLength > 0 && column % runLength == 0)
            line += "\x1b[" + QByteArray::number(31 + column / runLength % 6) + "m";
        line += 'M';
    }
    boardSends(line + "\x1b[3;1H\x1b[31mM");
    QCOMPARE(screen()->lineText(screen()->scrollbackCount()), QString(columns, 'M'));
    const QImage image = view()->viewport()->grab().toImage();
    const QColor base = view()->palette().base().color();
    QList<QPair<int, int>> rows; // the ink's left and right of each row of text
    bool inRow = false;
    for (int y = 0; y < image.height(); ++y) {
        int left = image.width();
        int right = -1;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.lightness() - base.lightness()) > 60 || pixel.hue() != base.hue()) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
        if (right >= 0 && !inRow)
            rows.append({left, right});
        else if (right >= 0)
            rows.last() = {qMin(rows.last().first, left), qMax(rows.last().second, right)};
        inRow = right >= 0;
    }
    QCOMPARE(rows.size(), 2);
    const int cell = view()->cellSize().width();
    QCOMPARE(rows.at(0).first, rows.at(1).first);
    const int between = rows.at(0).second - rows.at(1).second;
    QVERIFY2(qAbs(between - (columns - 1) * cell) <= 1,
             qPrintable(QString("%1 px between the first and the last of %2 cells of %3 px")
                            .arg(between)
                            .arg(columns)
                            .arg(cell)));
}

// A screen reader reads the screen's text, where the cursor is, and what
// is selected; names it, and learns of changes.
void TestTerminalScreen::readsThroughTheAccessibilityInterface()
{
    enterTerminalMode();
    boardSends("U-Boot 2024.01\r\n=> printenv\r\n=> ");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(view());
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Terminal);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Terminal screen"));
    const QString expected = QStringLiteral("U-Boot 2024.01\n=> printenv\n=>");
    QCOMPARE(accessible->text(QAccessible::Value), expected);
    QAccessibleTextInterface *text = accessible->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), int(expected.size()));
    QCOMPARE(text->text(0, text->characterCount()), expected);
    // After "=> " on the third line.
    QCOMPARE(text->cursorPosition(), int(expected.size()) + 1);
    QCOMPARE(text->selectionCount(), 0);
    view()->selectAll();
    QCOMPARE(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(text->text(start, end), expected);
}

// The screen takes the view's rows and columns, tells the board nothing of
// it, and answers what the board asks (the cursor's place, the terminal's
// kind).
void TestTerminalScreen::followsTheViewsSizeAndAnswersOnlyWhenAsked()
{
    enterTerminalMode();
    const auto fits = [this] {
        // A few pixels of margin around the cells.
        const QSize area = view()->viewport()->size();
        return qAbs(screen()->columns() - area.width() / view()->cellSize().width()) <= 1
               && qAbs(screen()->rows() - area.height() / view()->cellSize().height()) <= 1;
    };
    QVERIFY(fits());
    const QSize before(screen()->columns(), screen()->rows());
    const int settingsWidth = terminal->widget<QWidget>("openCloseButton")->width();
    terminal->dialog.resize(terminal->dialog.width() + 100 * view()->cellSize().width(),
                            terminal->dialog.height() + 10 * view()->cellSize().height());
    QTRY_VERIFY(screen()->columns() > before.width() && screen()->rows() > before.height());
    QVERIFY(fits());
    // The room given to the window goes to the screen, not to the port's
    // settings beside it.
    QVERIFY2(screen()->columns() >= before.width() + 99,
             qPrintable(QStringLiteral("%1 -> %2 columns").arg(before.width()).arg(screen()->columns())));
    QCOMPARE(terminal->widget<QWidget>("openCloseButton")->width(), settingsWidth);
    QCOMPARE(pty->readFor(200), QByteArray());

    pty->write("\x1b[5;7H\x1b[6n");
    QCOMPARE(pty->read(6), QByteArray("\x1b[5;7R"));
    pty->write("\x1b[c");
    QByteArray attributes = pty->read(3);
    while (!attributes.endsWith('c') && attributes.size() < 32)
        attributes += pty->read(1, 200);
    QVERIFY2(attributes.startsWith("\x1b[?") && attributes.endsWith('c'), attributes.constData());
    // Text alone asks nothing.
    pty->write("hello\r\n");
    QTRY_VERIFY(screen()->text().contains("hello"));
    QCOMPARE(pty->readFor(100), QByteArray());
}

// Cursor keys follow the board's choice of normal or application mode (vi
// and less ask for the latter); a paste is marked when the board asked.
void TestTerminalScreen::sendsKeysAsTheBoardsModesAsk()
{
    enterTerminalMode();
    QTest::keyClick(view(), Qt::Key_Up);
    QCOMPARE(pty->read(3), QByteArray("\x1b[A"));
    boardSends("\x1b[?1h");
    QTest::keyClick(view(), Qt::Key_Up);
    QTest::keyClick(view(), Qt::Key_Home);
    QCOMPARE(pty->read(6), QByteArray("\x1bOA\x1bOH"));
    boardSends("\x1b[?1l\x1b[?2004h");
    QTest::keyClick(view(), Qt::Key_Left);
    QCOMPARE(pty->read(3), QByteArray("\x1b[D"));
    QGuiApplication::clipboard()->setText(QStringLiteral("ls\n"));
    QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pty->read(15), QByteArray("\x1b[200~ls\r\x1b[201~"));
    QCOMPARE(pty->readFor(50), QByteArray());
}

// Away from the bottom, the view stays on its lines as more come and old
// ones are dropped; a selection holds it too. The lines kept are the box's.
void TestTerminalScreen::keepsItsPlaceAndSelectionInTheScrollback()
{
    enterTerminalMode();
    terminal->widget<QSpinBox>("scrollbackBox")->setValue(300);
    QCOMPARE(screen()->scrollbackLimit(), 300);
    QByteArray lines;
    for (int i = 0; i < 200; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    boardSends(lines);
    QVERIFY(view()->followsOutput());
    QCOMPARE(view()->firstShownLine(), screen()->scrollbackCount());
    QScrollBar *bar = view()->verticalScrollBar();
    bar->setValue(100);
    QVERIFY(!view()->followsOutput());
    const QString top = screen()->lineText(view()->firstShownLine());
    QCOMPARE(top, QStringLiteral("line 100"));
    boardSends(lines.replace("line", "more"));
    QCOMPARE(screen()->scrollbackCount(), 300);
    QCOMPARE(screen()->lineText(view()->firstShownLine()), top);

    bar->setValue(bar->maximum());
    QVERIFY(view()->followsOutput());
    const QPoint cell(view()->cellSize().width(), view()->cellSize().height());
    const QPoint start(0, cell.y() / 2);
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(view()->viewport(), start + QPoint(4 * cell.x(), 0));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, start + QPoint(4 * cell.x(), 0));
    const QString selected = view()->selectedText();
    QCOMPARE(selected.size(), 4);
    const int shown = view()->firstShownLine();
    boardSends("after\r\n");
    QCOMPARE(view()->firstShownLine(), shown - 1); // one old line dropped
    QCOMPARE(view()->selectedText(), selected);
}

// Bytes that came while the other view was shown are there when it comes
// back; a raw log holds them once, whichever view shows them.
void TestTerminalScreen::sharesTheBytesWithTheLineView()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("raw.log");
    terminal->dialog.findChild<LogControls *>()->setFileAsker(
        [path](QWidget *, const QString &) { return path; });
    terminal->click("logButton");
    QVERIFY(terminal->open(pty->slavePath));
    pty->write("booting\r\n");
    QTRY_COMPARE(terminal->received(), QStringLiteral("booting\n"));
    terminal->setChecked("terminalModeCheckBox", true);
    QCOMPARE(screen()->text(), QStringLiteral("booting"));
    boardSends("login: ");
    terminal->setChecked("terminalModeCheckBox", false);
    QTRY_VERIFY(terminal->received().startsWith(QStringLiteral("booting\nlogin: ")));
    // Hex shows bytes: in terminal mode it brings back the line view,
    // whose keys then go to the port as the screen's did.
    terminal->setChecked("displayHEXCheckBox", true);
    terminal->setChecked("terminalModeCheckBox", true);
    QVERIFY(terminal->recvEdit()->isVisible());
    QTest::keyClick(terminal->recvEdit(), Qt::Key_A);
    QCOMPARE(pty->read(1), QByteArray("a"));
    terminal->click("logButton");
    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    QVERIFY2(logged.startsWith("booting\r\nlogin: "), logged.constData());
    QCOMPARE(logged.count("booting"), 1);
}

void TestTerminalScreen::findsInBothViews()
{
    enterTerminalMode();
    QByteArray lines;
    for (int i = 0; i < 100; ++i)
        lines += (i % 30 == 7 ? "Kernel panic " : "line ") + QByteArray::number(i) + "\r\n";
    boardSends(lines);
    // Plain Ctrl+F is the board's here (forward a character in a shell).
    QTest::keyClick(view(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(pty->read(1), QByteArray("\x06"));
    auto *bar = terminal->widget<QWidget>("searchBar");
    QVERIFY(!bar->isVisible());
    QTest::keyClick(view(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(bar->isVisible());
    auto *edit = terminal->widget<QLineEdit>("searchEdit");
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, QStringLiteral("kernel PANIC"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(view()->matchedText(), QStringLiteral("Kernel panic"));
    const auto matchedLine = [this] {
        for (int i = view()->firstShownLine(); i < view()->firstShownLine() + screen()->rows(); ++i) {
            if (screen()->lineText(i).startsWith("Kernel panic"))
                return screen()->lineText(i);
        }
        return QString();
    };
    const QString first = matchedLine();
    QVERIFY(!first.isEmpty());
    terminal->click("findNextButton");
    QVERIFY(matchedLine() != first);
    terminal->click("findPreviousButton");
    QVERIFY(!matchedLine().isEmpty());
    QTest::keyClicks(edit, QStringLiteral("zzz"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(terminal->widget<QLabel>("searchResultLabel")->text(), QStringLiteral("Not found"));
    QCOMPARE(view()->matchedText(), QString());
    // Escape closes the row, not the window.
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QVERIFY(terminal->dialog.isVisible());

    // The line view: plain Ctrl+F, the match selected.
    terminal->setChecked("terminalModeCheckBox", false);
    pty->write("dmesg: Oops at 0x0\n");
    QTRY_VERIFY(terminal->received().contains("Oops"));
    terminal->recvEdit()->setFocus();
    QTest::keyClick(terminal->recvEdit(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("oops"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(terminal->recvEdit()->textCursor().selectedText(), QStringLiteral("Oops"));
}

// Runs a view's context menu and picks the action, as the user does.
void TestTerminalScreen::chooseFromMenu(QWidget *view, const char *action)
{
    bool picked = false;
    QTimer picker;
    connect(&picker, &QTimer::timeout, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        picker.stop();
        QAction *chosen = menu->findChild<QAction *>(QString::fromLatin1(action));
        if (!chosen)
            chosen = [&]() -> QAction * {
                for (QAction *a : menu->actions())
                    if (a->objectName() == QLatin1String(action))
                        return a;
                return nullptr;
            }();
        menu->close();
        if (chosen) {
            picked = true;
            chosen->trigger();
        }
    });
    picker.start(20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(view, &event);
    QTRY_VERIFY(picked);
}

// Everything kept, as text; the file the user picks, nothing else.
void TestTerminalScreen::savesTheScrollbackAsText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("session.txt");
    QString offered;
    terminal->dialog.scrollback()->setFileAsker([&](QWidget *, const QString &suggested) {
        offered = suggested;
        return path;
    });
    enterTerminalMode();
    QByteArray lines;
    for (int i = 0; i < 60; ++i)
        lines += "\x1b[32mline\x1b[0m " + QByteArray::number(i) + "\r\n";
    boardSends(lines + "\xe6\xb8\xa9\xe5\xba\xa6 ok\r\n=> ");
    QVERIFY(screen()->scrollbackCount() > 0);
    chooseFromMenu(view()->viewport(), "saveTextAction");
    QVERIFY2(offered.endsWith(".txt"), qPrintable(offered));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    QVERIFY2(text.startsWith("line 0\nline 1\n"), qPrintable(text));
    QVERIFY2(text.endsWith("line 59\n温度 ok\n=>\n"), qPrintable(text));
    QVERIFY(
        terminal->received().contains("The received text was saved to " + QDir::toNativeSeparators(path)));
    saved.close();

    // The line view's menu saves its text the same way.
    terminal->setChecked("terminalModeCheckBox", false);
    QVERIFY(QFile::remove(path));
    chooseFromMenu(terminal->recvEdit()->viewport(), "saveTextAction");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("The received text was saved to"));
}

PTY_TEST_MAIN(TestTerminalScreen)
#include "tst_terminalscreen.moc"
