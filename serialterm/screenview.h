#pragma once
// The receive view of terminal mode: draws a TerminalScreen with its
// scrollback, follows new output while it is at the bottom with nothing
// selected, and keeps the user's place and selection otherwise. Its size
// sets the screen's rows and columns. A screen reader reads its text
// through the accessibility interface.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>

class QTimer;
class TerminalScreen;

class ScreenView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit ScreenView(TerminalScreen *screen, QWidget *parent = nullptr);

    TerminalScreen *screen() const { return terminal; }

    bool hasSelection() const;
    QString selectedText() const;
    void copy() const;
    void selectAll();
    void clearSelection();

    // Finds `text` (any case) after the current match, or before it, going
    // round at the ends; shows and highlights what it found. The first
    // search starts at the top of the view, or at its bottom backwards.
    bool find(const QString &text, bool backward);
    void clearMatch();
    // The text of the highlighted match; empty when there is none.
    QString matchedText() const;

    // The index (as TerminalScreen::line() counts) of the top line shown.
    int firstShownLine() const;
    bool followsOutput() const { return following; }
    QSize cellSize() const { return cell; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;

private:
    // A place in the text: `line` counts from the first line ever shown,
    // so it stays with its text when old lines are dropped.
    struct Place {
        qint64 line = -1;
        int column = 0;
        friend bool operator<(const Place &a, const Place &b)
        {
            return a.line < b.line || (a.line == b.line && a.column < b.column);
        }
        friend bool operator==(const Place &a, const Place &b)
        {
            return a.line == b.line && a.column == b.column;
        }
    };

    void onScreenChanged();
    void updateScrollBar();
    void fitScreen();
    Place placeAt(const QPoint &point) const;
    qint64 absolute(int index) const;
    int indexOf(qint64 line) const;
    void showLine(int index);
    void paintLine(QPainter &painter, int index, int y) const;
    QFont fontFor(bool bold, bool italic, bool underline) const;
    void makeStyledFonts();
    void notifyAccessibility();

    TerminalScreen *terminal;
    QFont baseFont;
    QFont styledFonts[8]; // by fontFor()'s arguments
    QSize cell;
    int ascent = 0;
    bool following = true;
    qint64 topLine = 0;
    bool settingBar = false;
    Place anchor;
    Place head;
    bool selecting = false;
    Place matchStart;
    int matchLength = 0;
    QTimer *accessibilityTimer;
    QString lastAccessibleText;
};
