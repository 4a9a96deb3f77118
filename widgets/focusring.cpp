#include "widgets/focusring.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QRadioButton>

namespace {
// A transparent child of the marked button that draws the ring above it.
class RingOverlay : public QWidget
{
public:
    explicit RingOverlay(QWidget *button) : QWidget(button)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(FocusRing::colour(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};
}

FocusRing::FocusRing(QWidget *watchedWindow) : QObject(watchedWindow), window(watchedWindow)
{
    // Focus events tell how the focus came: by the keyboard or otherwise.
    qApp->installEventFilter(this);
}

FocusRing::~FocusRing() { delete ring.data(); }

QWidget *FocusRing::markedWidget() const { return ring && ring->isVisible() ? marked.data() : nullptr; }

QColor FocusRing::colour() { return QColor(44, 72, 88); }

// Check boxes and radio buttons show their own focus beside their text.
bool FocusRing::wantsRing(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) && !qobject_cast<const QCheckBox *>(widget)
           && !qobject_cast<const QRadioButton *>(widget);
}

void FocusRing::follow(QWidget *focused, bool byKeyboard)
{
    marked = nullptr;
    if (!byKeyboard || !wantsRing(focused) || !window->isAncestorOf(focused)) {
        if (ring)
            ring->hide();
        return;
    }
    if (!ring)
        ring = new RingOverlay(focused);
    else
        ring->setParent(focused);
    marked = focused;
    ring->setGeometry(focused->rect());
    ring->raise();
    ring->show();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn && watched->isWidgetType()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *widget = static_cast<QWidget *>(watched);
        // Coming back to the window keeps what was shown before.
        if (reason == Qt::ActiveWindowFocusReason && widget == lastFocused)
            return false;
        lastFocused = widget;
        // The window is marked once the keyboard has moved the focus in it;
        // a focus passed on when a button is disabled comes with a tab
        // reason too, but no ring for someone who never used the keyboard.
        const bool keyReason = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                               || reason == Qt::ShortcutFocusReason;
        follow(widget, keyReason && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange));
    } else if (watched == marked && ring) {
        if (type == QEvent::Resize)
            ring->setGeometry(marked->rect());
        else if (type == QEvent::ChildAdded)
            ring->raise();
    }
    return false;
}
