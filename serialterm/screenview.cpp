#include "serialterm/screenview.h"

#include "serialterm/terminalrenderer.h"
#include "serialterm/terminalscreen.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <limits>

namespace {

constexpr int accessibilityDelayMs = 250;
// Room between the frame and the first column or row.
constexpr int marginX = 3;
constexpr int marginY = 1;

QColor colourOf(const TerminalColour &c, const QColor &fallback, const QColor &base)
{
    if (c.kind == TerminalColour::Default)
        return fallback;
    if (c.kind == TerminalColour::Rgb)
        return QColor::fromRgb(QRgb(c.value));
    return TerminalRenderer::paletteColour(int(c.value), base);
}

QString cellText(char32_t c) { return QString::fromUcs4(&c, 1); }

bool isWordCharacter(char32_t c) { return c != U' ' && c != ScreenLine::wideTail && !QChar::isSpace(c); }

// What a screen reader asks of the view: its text, the cursor and the
// selection, counted in characters of that text.
class ScreenViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ScreenViewAccessible(ScreenView *view) : QAccessibleWidget(view, QAccessible::Terminal) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return view()->screen()->text();
        return QAccessibleWidget::text(t);
    }

    void selection(int, int *start, int *end) const override
    {
        *start = 0;
        *end = 0;
        if (!view()->hasSelection())
            return;
        const QString all = view()->screen()->text();
        *start = int(all.indexOf(view()->selectedText()));
        *end = *start < 0 ? 0 : *start + int(view()->selectedText().size());
        *start = qMax(*start, 0);
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override
    {
        const TerminalScreen *screen = view()->screen();
        const QPoint at = screen->cursor();
        const int index = screen->scrollbackCount() + at.y();
        int position = 0;
        for (int i = 0; i < index; ++i)
            position += int(screen->lineText(i).size()) + 1;
        return position + screen->line(index).textPosition(at.x());
    }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        return view()->screen()->text().mid(start, qMax(0, end - start));
    }
    int characterCount() const override { return int(view()->screen()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = offset;
        *end = offset;
        return {};
    }

private:
    ScreenView *view() const { return static_cast<ScreenView *>(widget()); }
};

QAccessibleInterface *screenViewAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("ScreenView") && object && object->isWidgetType())
        return new ScreenViewAccessible(static_cast<ScreenView *>(object));
    return nullptr;
}

} // namespace

ScreenView::ScreenView(TerminalScreen *screen, QWidget *parent)
    : QAbstractScrollArea(parent), terminal(screen), accessibilityTimer(new QTimer(this))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&screenViewAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    baseFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(baseFont);
    const QFontMetrics metrics(baseFont);
    cell = QSize(qMax(1, metrics.horizontalAdvance(QLatin1Char('M'))), qMax(1, metrics.height()));
    ascent = metrics.ascent();
    makeStyledFonts();
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    accessibilityTimer->setSingleShot(true);
    accessibilityTimer->setInterval(accessibilityDelayMs);
    connect(accessibilityTimer, &QTimer::timeout, this, &ScreenView::notifyAccessibility);
    connect(terminal, &TerminalScreen::changed, this, &ScreenView::onScreenChanged);
    updateScrollBar();
}

QSize ScreenView::sizeHint() const
{
    return QSize(80 * cell.width(), 24 * cell.height()) + QSize(2 * frameWidth() + 16, 2 * frameWidth());
}

qint64 ScreenView::absolute(int index) const { return terminal->droppedLines() + index; }

int ScreenView::indexOf(qint64 line) const { return int(line - terminal->droppedLines()); }

int ScreenView::firstShownLine() const { return verticalScrollBar()->value(); }

void ScreenView::onScreenChanged()
{
    updateScrollBar();
    viewport()->update();
    if (QAccessible::isActive() && !accessibilityTimer->isActive())
        accessibilityTimer->start();
}

// The view shows the screen's rows at the bottom of its range; above them
// lies the scrollback. Away from the bottom, or with a selection, it stays
// on the lines it shows while more come in.
void ScreenView::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const int maximum = qMax(0, terminal->lineCount() - terminal->rows());
    settingBar = true;
    bar->setRange(0, maximum);
    bar->setPageStep(terminal->rows());
    const bool follow = following && !hasSelection();
    bar->setValue(follow ? maximum : qBound(0, indexOf(topLine), maximum));
    topLine = absolute(bar->value());
    settingBar = false;
}

void ScreenView::scrollContentsBy(int, int)
{
    if (!settingBar) {
        const QScrollBar *bar = verticalScrollBar();
        following = bar->value() == bar->maximum();
        topLine = absolute(bar->value());
    }
    viewport()->update();
}

void ScreenView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    fitScreen();
}

void ScreenView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}

void ScreenView::fitScreen()
{
    const QSize area = viewport()->size() - QSize(2 * marginX, 2 * marginY);
    terminal->setSize(qMax(2, area.height() / cell.height()), qMax(2, area.width() / cell.width()));
}

QFont ScreenView::fontFor(bool bold, bool italic, bool underline) const
{
    return styledFonts[(bold ? 4 : 0) | (italic ? 2 : 0) | (underline ? 1 : 0)];
}

// A monospaced font's letters advance by a fraction of a pixel more or
// less than the whole-pixel cells, and bold or italic ones may be wider
// still; their spacing is set so that a run of any length keeps to the
// grid.
void ScreenView::makeStyledFonts()
{
    for (int style = 0; style < 8; ++style) {
        QFont &font = styledFonts[style];
        font = baseFont;
        font.setBold(style & 4);
        font.setItalic(style & 2);
        font.setUnderline(style & 1);
        const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
        font.setLetterSpacing(QFont::AbsoluteSpacing, cell.width() - advance);
    }
}

void ScreenView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    painter.translate(marginX, marginY);
    const int first = firstShownLine();
    const int shown = viewport()->height() / cell.height() + 1;
    for (int row = 0; row < shown && first + row < terminal->lineCount(); ++row)
        paintLine(painter, first + row, row * cell.height());
}

void ScreenView::paintLine(QPainter &painter, int index, int y) const
{
    const ScreenLine line = terminal->line(index);
    const QColor text = palette().text().color();
    const QColor base = palette().base().color();
    const qint64 at = absolute(index);
    const Place from = qMin(anchor, head);
    const Place to = qMax(anchor, head);
    const int cursorRow = terminal->scrollbackCount() + terminal->cursor().y();
    const int cursorColumn = terminal->cursor().x();
    for (const ScreenRun &run : line.runs) {
        QColor foreground = colourOf(run.style.foreground, text, base);
        QColor background = colourOf(run.style.background, base, base);
        if (run.style.inverse)
            std::swap(foreground, background);
        if (background != base)
            painter.fillRect(run.column * cell.width(), y, run.length * cell.width(), cell.height(),
                             background);
        painter.setFont(fontFor(run.style.bold, run.style.italic, run.style.underline));
        painter.setPen(foreground);
        // Runs of ASCII are drawn at once; any other character on its own
        // cell, so that a glyph of another font cannot shift the grid.
        QString ascii;
        int asciiStart = run.column;
        const auto flush = [&] {
            if (!ascii.isEmpty())
                painter.drawText(asciiStart * cell.width(), y + ascent, ascii);
            ascii.clear();
        };
        for (int column = run.column; column < run.column + run.length && column < int(line.cells.size());
             ++column) {
            const char32_t c = line.cells[size_t(column)];
            if (c < 0x80) {
                if (ascii.isEmpty())
                    asciiStart = column;
                ascii.append(QChar(char16_t(c)));
                continue;
            }
            flush();
            if (c != ScreenLine::wideTail)
                painter.drawText(column * cell.width(), y + ascent, cellText(c));
        }
        flush();
    }
    const auto highlight = [&](int start, int end, const QColor &colour) {
        if (end > start)
            painter.fillRect(start * cell.width(), y, (end - start) * cell.width(), cell.height(), colour);
    };
    if (hasSelection() && at >= from.line && at <= to.line) {
        QColor selection = palette().highlight().color();
        selection.setAlpha(110);
        highlight(at == from.line ? from.column : 0, at == to.line ? to.column : terminal->columns(),
                  selection);
    }
    if (matchLength > 0 && at == matchStart.line)
        highlight(matchStart.column, matchStart.column + matchLength, QColor(255, 200, 0, 140));
    if (index == cursorRow && terminal->cursorVisible()) {
        const QRect box(cursorColumn * cell.width(), y, cell.width(), cell.height());
        if (hasFocus()) {
            painter.fillRect(box, text);
            painter.setPen(base);
            painter.setFont(baseFont);
            const char32_t c =
                cursorColumn < int(line.cells.size()) ? line.cells[size_t(cursorColumn)] : U' ';
            if (c != ScreenLine::wideTail)
                painter.drawText(box.x(), y + ascent, cellText(c));
        } else {
            painter.setPen(text);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }
}

ScreenView::Place ScreenView::placeAt(const QPoint &point) const
{
    const int row = qMax(0, point.y() - marginY) / cell.height();
    const int index = qBound(0, firstShownLine() + row, qMax(0, terminal->lineCount() - 1));
    const int column =
        qBound(0, (point.x() - marginX + cell.width() / 2) / cell.width(), terminal->columns());
    return {absolute(index), column};
}

void ScreenView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    anchor = head = placeAt(event->position().toPoint());
    selecting = true;
    viewport()->update();
}

void ScreenView::mouseMoveEvent(QMouseEvent *event)
{
    if (!selecting)
        return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    if (point.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    head = placeAt(point);
    viewport()->update();
}

void ScreenView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && selecting) {
        selecting = false;
        if (hasSelection() && QApplication::clipboard()->supportsSelection())
            QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ScreenView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const Place at = placeAt(event->position().toPoint() - QPoint(cell.width() / 2, 0));
    const ScreenLine line = terminal->line(indexOf(at.line));
    const auto word = [&line](int column) {
        return column >= 0 && column < int(line.cells.size()) && isWordCharacter(line.cells[size_t(column)]);
    };
    if (!word(at.column))
        return;
    int start = at.column;
    int end = at.column + 1;
    while (word(start - 1))
        --start;
    while (word(end))
        ++end;
    anchor = {at.line, start};
    head = {at.line, end};
    viewport()->update();
}

bool ScreenView::hasSelection() const { return anchor.line >= 0 && !(anchor == head); }

QString ScreenView::selectedText() const
{
    if (!hasSelection())
        return {};
    const Place from = qMax(qMin(anchor, head), Place{terminal->droppedLines(), 0});
    const Place to = qMax(anchor, head);
    QStringList lines;
    for (qint64 at = from.line; at <= to.line; ++at) {
        const ScreenLine line = terminal->line(indexOf(at));
        const QString text = line.text();
        const int start = at == from.line ? line.textPosition(from.column) : 0;
        const int end = at == to.line ? line.textPosition(to.column) : int(text.size());
        lines.append(text.mid(start, qMax(0, end - start)));
    }
    return lines.join(QLatin1Char('\n'));
}

void ScreenView::copy() const
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

// Up to the last line that shows anything: the empty rows under a prompt
// are no text.
void ScreenView::selectAll()
{
    int last = terminal->lineCount() - 1;
    while (last > 0 && terminal->lineText(last).isEmpty())
        --last;
    anchor = {terminal->droppedLines(), 0};
    head = {absolute(last), terminal->columns()};
    viewport()->update();
}

void ScreenView::clearSelection()
{
    anchor = head = Place{};
    viewport()->update();
}

void ScreenView::clearMatch()
{
    matchLength = 0;
    viewport()->update();
}

QString ScreenView::matchedText() const
{
    if (matchLength <= 0)
        return {};
    const ScreenLine line = terminal->line(indexOf(matchStart.line));
    const int start = line.textPosition(matchStart.column);
    return line.text().mid(start, line.textPosition(matchStart.column + matchLength) - start);
}

bool ScreenView::find(const QString &text, bool backward)
{
    if (text.isEmpty())
        return false;
    // A line is searched whole unless the search starts within it.
    constexpr int wholeLine = std::numeric_limits<int>::min();
    const int count = terminal->lineCount();
    int index = backward ? qMin(count - 1, firstShownLine() + terminal->rows() - 1) : firstShownLine();
    int from = backward ? wholeLine : 0;
    if (matchLength > 0 && indexOf(matchStart.line) >= 0) {
        index = indexOf(matchStart.line);
        const int start = terminal->line(index).textPosition(matchStart.column);
        from = backward ? start - 1 : start + 1;
    }
    for (int step = 0; step <= count; ++step) {
        const ScreenLine line = terminal->line(index);
        const QString lineText = line.text();
        qsizetype found = -1;
        if (!backward)
            found = lineText.indexOf(text, from, Qt::CaseInsensitive);
        else if (from == wholeLine)
            found = lineText.lastIndexOf(text, -1, Qt::CaseInsensitive);
        else if (from >= 0)
            found = lineText.lastIndexOf(text, from, Qt::CaseInsensitive);
        if (found >= 0) {
            const int column = line.column(int(found));
            matchStart = {absolute(index), column};
            matchLength = line.column(int(found + text.size())) - column;
            showLine(index);
            viewport()->update();
            return true;
        }
        index = backward ? (index - 1 + count) % count : (index + 1) % count;
        from = backward ? wholeLine : 0;
    }
    clearMatch();
    return false;
}

// Scrolls so that the line is in view, in the middle when it was not.
void ScreenView::showLine(int index)
{
    const int first = firstShownLine();
    if (index >= first && index < first + terminal->rows())
        return;
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(qBound(0, index - terminal->rows() / 2, bar->maximum()));
}

void ScreenView::notifyAccessibility()
{
    if (!QAccessible::isActive())
        return;
    const QString now = terminal->text();
    if (now == lastAccessibleText)
        return;
    QAccessibleTextUpdateEvent event(this, 0, lastAccessibleText, now);
    QAccessible::updateAccessibility(&event);
    lastAccessibleText = now;
}
