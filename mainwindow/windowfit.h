#pragma once
// A window of fixed size (the main window, 900 x 723) that does not fit the
// free area of its screen at the screen's scale (at 125 % it is 1125 x 904
// pixels, taller than a 1366 x 768 laptop's screen) is shown inside a
// frameless frame as large as that area allows, which scrolls it: every
// control stays within reach, and Tab scrolls to the control it reaches.
// Where the window fits it is shown as it is, its own top-level window as
// ever. The choice is made again when the window's screen, or that screen's
// free area, changes.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QScreen;
class QWindow;
class QScrollArea;
class QWidget;

class WindowFit : public QObject
{
    Q_OBJECT
public:
    // Fits `content`, a window without a parent, which must outlive this
    // object; it is given back as a window of its own when this goes.
    explicit WindowFit(QWidget *content);
    ~WindowFit() override;

    // Shows the window, fitted to its screen.
    void show();
    // What is shown as the top-level window: the content or its frame.
    QWidget *topLevel() const;
    bool isScrolled() const { return scrolled; }

    // The frame's size for content of `size` in `available` (both in the
    // window's units), with scroll bars `scrollBar` wide where they are
    // needed; `size` itself when it fits.
    static QSize fittedSize(const QSize &size, const QSize &available, int scrollBar);

private:
    void refit();
    void followScreen();

    QWidget *content;
    Qt::WindowFlags contentFlags;
    QScrollArea *frame = nullptr;
    QPointer<QWindow> followedWindow;
    QPointer<QScreen> followedScreen;
    bool scrolled = false;
};
