#pragma once
// Marks the button that has the keyboard focus once the keyboard has moved
// it (Tab, Shift+Tab, a shortcut), as the platform's own controls do: a ring
// in dark ink just inside the button's edge. Buttons the program paints
// itself would otherwise show nothing, and the style sheets' coloured
// buttons only the style's faint mark. A mouse user sees no change.

#include <QObject>
#include <QPointer>

class QWidget;

class FocusRing : public QObject
{
    Q_OBJECT
public:
    // Watches the focus inside `window`.
    explicit FocusRing(QWidget *window);
    ~FocusRing() override;

    // The button the ring is shown on, if any.
    QWidget *markedWidget() const;
    // The ring's ink.
    static QColor colour();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *focused, bool byKeyboard);
    static bool wantsRing(const QWidget *widget);

    QWidget *window;
    QPointer<QWidget> ring;
    QPointer<QWidget> marked;
    QPointer<QWidget> lastFocused;
};
