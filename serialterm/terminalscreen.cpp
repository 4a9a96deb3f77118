#include "serialterm/terminalscreen.h"

#include <vterm.h>

#include <QtCore/qnamespace.h>

namespace {

TerminalColour colourOf(const VTermColor &c, bool foreground)
{
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
        return {};
    if (VTERM_COLOR_IS_INDEXED(&c))
        return TerminalColour::indexed(c.indexed.idx);
    return TerminalColour::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

TerminalStyle styleOf(const VTermScreenCell &cell)
{
    TerminalStyle style;
    style.foreground = colourOf(cell.fg, true);
    style.background = colourOf(cell.bg, false);
    style.bold = cell.attrs.bold;
    style.italic = cell.attrs.italic;
    style.underline = cell.attrs.underline != VTERM_UNDERLINE_OFF;
    style.inverse = cell.attrs.reverse;
    return style;
}

// A character with its combining marks, as one code point where Unicode
// has one; otherwise the marks are left out of the cell.
char32_t characterOf(const VTermScreenCell &cell)
{
    const uint32_t first = cell.chars[0];
    if (first == 0)
        return U' ';
    if (first == uint32_t(-1))
        return ScreenLine::wideTail;
    if (cell.chars[1] == 0)
        return first;
    int count = 1;
    while (count < VTERM_MAX_CHARS_PER_CELL && cell.chars[count] != 0)
        ++count;
    const QList<uint> composed = QString::fromUcs4(reinterpret_cast<const char32_t *>(cell.chars), count)
                                     .normalized(QString::NormalizationForm_C)
                                     .toUcs4();
    return composed.size() == 1 ? composed.first() : first;
}

bool showsNothing(char32_t c, const TerminalStyle &style)
{
    return c == U' ' && style.background.kind == TerminalColour::Default && !style.inverse
           && !style.underline;
}

ScreenLine lineOf(int columns, const std::function<void(int, VTermScreenCell &)> &cellAt)
{
    ScreenLine line;
    line.cells.reserve(size_t(columns));
    int shown = 0;
    for (int column = 0; column < columns; ++column) {
        VTermScreenCell cell;
        cellAt(column, cell);
        const char32_t c = characterOf(cell);
        const TerminalStyle style = styleOf(cell);
        line.cells.push_back(c);
        if (!showsNothing(c, style))
            shown = column + 1;
        if (!line.runs.isEmpty() && line.runs.last().style == style)
            ++line.runs.last().length;
        else
            line.runs.append({column, 1, style});
    }
    line.cells.resize(size_t(shown));
    while (!line.runs.isEmpty() && line.runs.last().column >= shown)
        line.runs.removeLast();
    if (!line.runs.isEmpty())
        line.runs.last().length = shown - line.runs.last().column;
    return line;
}

void setColour(VTermColor &out, const TerminalColour &colour, const VTermColor &fallback)
{
    if (colour.kind == TerminalColour::Default)
        out = fallback;
    else if (colour.kind == TerminalColour::Indexed)
        vterm_color_indexed(&out, uint8_t(colour.value));
    else
        vterm_color_rgb(&out, uint8_t(colour.value >> 16), uint8_t(colour.value >> 8), uint8_t(colour.value));
}

int toVtermModifiers(int modifiers)
{
    int mod = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        mod |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        mod |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        mod |= VTERM_MOD_CTRL;
    return mod;
}

} // namespace

QString ScreenLine::text() const
{
    QString out;
    out.reserve(qsizetype(cells.size()));
    for (const char32_t c : cells) {
        if (c == wideTail)
            continue;
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar::highSurrogate(c));
            out.append(QChar::lowSurrogate(c));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

int ScreenLine::textPosition(int column) const
{
    int position = 0;
    for (int i = 0; i < column && i < int(cells.size()); ++i) {
        if (cells[size_t(i)] != wideTail)
            position += QChar::requiresSurrogates(cells[size_t(i)]) ? 2 : 1;
    }
    return position + qMax(0, column - int(cells.size()));
}

int ScreenLine::column(int position) const
{
    int at = 0;
    for (int i = 0; i < int(cells.size()); ++i) {
        if (cells[size_t(i)] == wideTail)
            continue;
        if (at >= position)
            return i;
        at += QChar::requiresSurrogates(cells[size_t(i)]) ? 2 : 1;
    }
    return int(cells.size()) + qMax(0, position - at);
}

// The C callbacks of libvterm, handing on to the screen object.
struct TerminalScreenCallbacks {
    static int damage(VTermRect, void *user)
    {
        static_cast<TerminalScreen *>(user)->damaged = true;
        return 1;
    }
    static int moveCursor(VTermPos, VTermPos, int, void *user) { return damage({}, user); }
    static int setTermProp(VTermProp prop, VTermValue *value, void *user)
    {
        static_cast<TerminalScreen *>(user)->onProperty(int(prop), value);
        return 1;
    }
    static int pushLine(int columns, const VTermScreenCell *cells, void *user)
    {
        static_cast<TerminalScreen *>(user)->pushLine(columns, cells);
        return 1;
    }
    static int popLine(int columns, VTermScreenCell *cells, void *user)
    {
        auto *screen = static_cast<TerminalScreen *>(user);
        if (screen->scrollback.empty())
            return 0;
        screen->popLine(columns, cells);
        return 1;
    }
    static void output(const char *bytes, size_t length, void *user)
    {
        static_cast<TerminalScreen *>(user)->onOutput(bytes, length);
    }
    static const VTermScreenCallbacks &table()
    {
        static const VTermScreenCallbacks callbacks = {
            &damage, nullptr, &moveCursor, &setTermProp, nullptr, nullptr, &pushLine, &popLine,
        };
        return callbacks;
    }
};

TerminalScreen::TerminalScreen(int rows, int columns, QObject *parent)
    : QObject(parent), rowCount(qMax(rows, 1)), columnCount(qMax(columns, 1))
{
    vt = vterm_new(rowCount, columnCount);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &TerminalScreenCallbacks::output, this);
    screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &TerminalScreenCallbacks::table(), this);
    // Damage is only noted, and the view repaints once per feed: merging
    // it by scroll keeps a fast stream from calling back for every cell.
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
}

TerminalScreen::~TerminalScreen() { vterm_free(vt); }

void TerminalScreen::feed(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    vterm_input_write(vt, bytes.constData(), size_t(bytes.size()));
    vterm_screen_flush_damage(screen);
    if (damaged) {
        damaged = false;
        emit changed();
    }
}

void TerminalScreen::setUtf8(bool on)
{
    if (on == decodesUtf8)
        return;
    decodesUtf8 = on;
    vterm_set_utf8(vt, on ? 1 : 0);
}

void TerminalScreen::setSize(int rows, int columns)
{
    rows = qMax(rows, 1);
    columns = qMax(columns, 1);
    if (rows == rowCount && columns == columnCount)
        return;
    rowCount = rows;
    columnCount = columns;
    vterm_set_size(vt, rows, columns);
    vterm_screen_flush_damage(screen);
    damaged = false;
    emit changed();
}

void TerminalScreen::setScrollbackLimit(int lines)
{
    limit = qMax(lines, 0);
    trim();
    emit changed();
}

void TerminalScreen::trim()
{
    while (int(scrollback.size()) > limit) {
        scrollback.pop_front();
        ++dropped;
    }
}

void TerminalScreen::pushLine(int columns, const void *cells)
{
    const auto *row = static_cast<const VTermScreenCell *>(cells);
    scrollback.push_back(lineOf(columns, [row](int column, VTermScreenCell &cell) { cell = row[column]; }));
    trim();
    damaged = true;
}

void TerminalScreen::popLine(int columns, void *cells)
{
    auto *row = static_cast<VTermScreenCell *>(cells);
    const ScreenLine line = scrollback.back();
    scrollback.pop_back();
    VTermColor foreground;
    VTermColor background;
    vterm_state_get_default_colors(vterm_obtain_state(vt), &foreground, &background);
    for (int column = 0; column < columns; ++column) {
        VTermScreenCell &cell = row[column];
        cell = VTermScreenCell{};
        const char32_t c = column < int(line.cells.size()) ? line.cells[size_t(column)] : U' ';
        cell.chars[0] = c == ScreenLine::wideTail ? uint32_t(-1) : c == U' ' ? 0 : uint32_t(c);
        const bool wide =
            column + 1 < int(line.cells.size()) && line.cells[size_t(column + 1)] == ScreenLine::wideTail;
        cell.width = wide ? 2 : 1;
        TerminalStyle style;
        for (const ScreenRun &run : line.runs) {
            if (column >= run.column && column < run.column + run.length)
                style = run.style;
        }
        cell.attrs.bold = style.bold;
        cell.attrs.italic = style.italic;
        cell.attrs.underline = style.underline ? VTERM_UNDERLINE_SINGLE : VTERM_UNDERLINE_OFF;
        cell.attrs.reverse = style.inverse;
        setColour(cell.fg, style.foreground, foreground);
        setColour(cell.bg, style.background, background);
    }
    damaged = true;
}

void TerminalScreen::onOutput(const char *bytes, size_t length)
{
    if (capturing)
        captured.append(bytes, qsizetype(length));
    else
        emit answered(QByteArray(bytes, qsizetype(length)));
}

void TerminalScreen::onProperty(int property, const void *value)
{
    const auto *v = static_cast<const VTermValue *>(value);
    switch (property) {
    case VTERM_PROP_CURSORVISIBLE: showsCursor = v->boolean; break;
    case VTERM_PROP_ALTSCREEN: onAlternateScreen = v->boolean; break;
    case VTERM_PROP_TITLE:
        windowTitle = QString::fromUtf8(v->string);
        emit titleChanged(windowTitle);
        break;
    default: break;
    }
    damaged = true;
}

ScreenLine TerminalScreen::line(int index) const
{
    if (index < 0 || index >= lineCount())
        return {};
    if (index < scrollbackCount())
        return scrollback[size_t(index)];
    const int row = index - scrollbackCount();
    return lineOf(columnCount, [this, row](int column, VTermScreenCell &cell) {
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    });
}

QString TerminalScreen::text() const
{
    int last = lineCount() - 1;
    while (last >= scrollbackCount() && lineText(last).isEmpty())
        --last;
    QStringList lines;
    for (int i = 0; i <= last; ++i)
        lines.append(lineText(i));
    return lines.join(QLatin1Char('\n'));
}

QPoint TerminalScreen::cursor() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return QPoint(pos.col, pos.row);
}

void TerminalScreen::clear()
{
    const int row = cursor().y();
    if (!onAlternateScreen && row > 0) {
        const QByteArray up = QByteArray::number(row);
        const QByteArray local = "\x1b[" + up + "S\x1b[" + up + "A";
        vterm_input_write(vt, local.constData(), size_t(local.size()));
        vterm_screen_flush_damage(screen);
    }
    dropped += qint64(scrollback.size());
    scrollback.clear();
    damaged = false;
    emit changed();
}

QByteArray TerminalScreen::capture(const std::function<void()> &keys)
{
    capturing = true;
    captured.clear();
    keys();
    capturing = false;
    return captured;
}

QByteArray TerminalScreen::cursorKeyBytes(int key, int modifiers)
{
    VTermKey vtermKey;
    switch (key) {
    case Qt::Key_Up: vtermKey = VTERM_KEY_UP; break;
    case Qt::Key_Down: vtermKey = VTERM_KEY_DOWN; break;
    case Qt::Key_Left: vtermKey = VTERM_KEY_LEFT; break;
    case Qt::Key_Right: vtermKey = VTERM_KEY_RIGHT; break;
    case Qt::Key_Home: vtermKey = VTERM_KEY_HOME; break;
    case Qt::Key_End: vtermKey = VTERM_KEY_END; break;
    default: return {};
    }
    return capture([this, vtermKey, modifiers] {
        vterm_keyboard_key(vt, vtermKey, VTermModifier(toVtermModifiers(modifiers)));
    });
}

QByteArray TerminalScreen::pastedBytes(const QByteArray &bytes)
{
    return capture([this] { vterm_keyboard_start_paste(vt); }) + bytes
           + capture([this] { vterm_keyboard_end_paste(vt); });
}
