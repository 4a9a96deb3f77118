#pragma once
// The screen of a VT220/xterm-compatible terminal, kept by libvterm: cursor
// movement, erasing, insert and delete, scroll regions, the alternate
// screen, tab stops, wide characters, 256 and true colours. Lines that
// scroll off the top of the main screen go to a scrollback of a set length.
// What the screen answers the board (a cursor position report, the device
// attributes) comes out of answered(); nothing else is ever sent, so a new
// size is never reported unless the board asks.

#include "serialterm/terminalparser.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <deque>
#include <functional>
#include <string>

struct VTerm;
struct VTermScreen;

// One style over `length` cells from `column` on.
struct ScreenRun {
    int column = 0;
    int length = 0;
    TerminalStyle style;
};

// One line of the screen or the scrollback, a character per cell: the
// second cell of a wide character holds `wideTail`. Blank cells at the end
// are left out.
struct ScreenLine {
    static constexpr char32_t wideTail = 0xFFFFFFFF;
    std::u32string cells;
    QList<ScreenRun> runs;

    // The line as text: wide characters once, no blanks at the end.
    QString text() const;
    // Where the cell `column` starts in text().
    int textPosition(int column) const;
    // The cell at text position `position`.
    int column(int position) const;
};

class TerminalScreen : public QObject
{
    Q_OBJECT
public:
    explicit TerminalScreen(int rows = 24, int columns = 80, QObject *parent = nullptr);
    ~TerminalScreen() override;
    TerminalScreen(const TerminalScreen &) = delete;
    TerminalScreen &operator=(const TerminalScreen &) = delete;

    void feed(const QByteArray &bytes);

    // Takes effect for the bytes fed next.
    void setUtf8(bool utf8);
    bool utf8() const { return decodesUtf8; }

    void setSize(int rows, int columns);
    int rows() const { return rowCount; }
    int columns() const { return columnCount; }

    // How many lines the scrollback keeps; the oldest go first.
    void setScrollbackLimit(int lines);
    int scrollbackLimit() const { return limit; }
    int scrollbackCount() const { return int(scrollback.size()); }
    // Lines dropped from the top of the scrollback so far: a line's number
    // counted from the first line ever shown is droppedLines() + its index.
    qint64 droppedLines() const { return dropped; }

    // The scrollback's lines, oldest first, then the screen's rows.
    int lineCount() const { return scrollbackCount() + rowCount; }
    ScreenLine line(int index) const;
    QString lineText(int index) const { return line(index).text(); }
    // Every line, joined by line feeds, without the empty rows at the
    // bottom of the screen.
    QString text() const;

    // The cursor as (column, row) on the screen.
    QPoint cursor() const;
    bool cursorVisible() const { return showsCursor; }
    bool alternateScreen() const { return onAlternateScreen; }
    QString title() const { return windowTitle; }

    // Empties the scrollback and moves the cursor's row to the top of the
    // screen, as a terminal's "Clear" does; the board's modes stay.
    void clear();

    // The bytes a key sends as the board's modes have them (application
    // cursor keys): for the arrows, Home and End; empty for other keys.
    // `key` is a Qt::Key, `modifiers` Qt::KeyboardModifiers.
    QByteArray cursorKeyBytes(int key, int modifiers);
    // Pasted bytes, put between the paste marks when the board asked for
    // them (bracketed paste).
    QByteArray pastedBytes(const QByteArray &bytes);

signals:
    // The screen or its cursor changed.
    void changed();
    // The board asked something of the terminal; these bytes answer it.
    void answered(const QByteArray &bytes);
    void titleChanged(const QString &title);

private:
    void pushLine(int columns, const void *cells);
    void popLine(int columns, void *cells);
    void onOutput(const char *bytes, size_t length);
    void onProperty(int property, const void *value);
    QByteArray capture(const std::function<void()> &keys);
    void trim();

    friend struct TerminalScreenCallbacks;

    VTerm *vt = nullptr;
    VTermScreen *screen = nullptr;
    int rowCount;
    int columnCount;
    bool decodesUtf8 = true;
    int limit = 800;
    qint64 dropped = 0;
    std::deque<ScreenLine> scrollback;
    bool showsCursor = true;
    bool onAlternateScreen = false;
    QString windowTitle;
    bool capturing = false;
    QByteArray captured;
    bool damaged = false;
};
