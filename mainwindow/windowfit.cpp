#include "mainwindow/windowfit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

namespace {
// The frame: closing it asks the window inside, which may refuse (a flash
// that runs).
class ScrollingFrame : public QScrollArea
{
public:
    explicit ScrollingFrame(QWidget *content) : inside(content)
    {
        setWindowFlags(content->windowFlags());
        setWindowTitle(content->windowTitle());
        setWindowIcon(content->windowIcon());
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        QCloseEvent asked;
        QCoreApplication::sendEvent(inside, &asked);
        event->setAccepted(asked.isAccepted());
    }

private:
    QWidget *inside;
};
}

WindowFit::WindowFit(QWidget *fitted) : content(fitted), contentFlags(fitted->windowFlags()) {}

WindowFit::~WindowFit()
{
    if (frame && frame->widget() == content) {
        frame->takeWidget();
        content->setParent(nullptr, contentFlags);
    }
    delete frame;
}

QWidget *WindowFit::topLevel() const { return scrolled ? static_cast<QWidget *>(frame) : content; }

QSize WindowFit::fittedSize(const QSize &size, const QSize &available, int scrollBar)
{
    bool vertical = size.height() > available.height();
    const bool horizontal = size.width() + (vertical ? scrollBar : 0) > available.width();
    if (horizontal && !vertical)
        vertical = size.height() + scrollBar > available.height();
    if (!vertical && !horizontal)
        return size;
    return QSize(qMin(size.width() + (vertical ? scrollBar : 0), available.width()),
                 qMin(size.height() + (horizontal ? scrollBar : 0), available.height()));
}

void WindowFit::show()
{
    refit();
    topLevel()->show();
    followScreen();
}

void WindowFit::refit()
{
    QScreen *screen = topLevel()->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const int scrollBar = content->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize fitted = fittedSize(content->size(), available.size(), scrollBar);
    const bool wasShown = topLevel()->isVisible();
    if (fitted == content->size()) {
        if (!scrolled)
            return;
        // Back to a window of its own, where the frame stood.
        const QPoint at = frame->pos();
        frame->takeWidget();
        content->setParent(nullptr, contentFlags);
        content->move(at);
        frame->hide();
        scrolled = false;
        if (wasShown)
            content->show();
        return;
    }
    if (!frame)
        frame = new ScrollingFrame(content);
    if (!scrolled) {
        content->hide();
        frame->setWidget(content);
        content->show();
        scrolled = true;
    }
    frame->resize(fitted);
    // Within the free area, across the middle of it.
    frame->move(available.left() + (available.width() - fitted.width()) / 2, available.top());
    if (wasShown)
        frame->show();
}

void WindowFit::followScreen()
{
    if (followedWindow)
        disconnect(followedWindow, nullptr, this, nullptr);
    if (followedScreen)
        disconnect(followedScreen, nullptr, this, nullptr);
    followedWindow = topLevel()->windowHandle();
    followedScreen = followedWindow ? followedWindow->screen() : nullptr;
    // Fitting again may change which window is the top-level one.
    auto again = [this] {
        refit();
        followScreen();
    };
    if (followedWindow)
        connect(followedWindow, &QWindow::screenChanged, this, again);
    if (followedScreen)
        connect(followedScreen, &QScreen::availableGeometryChanged, this, again);
}
