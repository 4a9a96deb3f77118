#pragma once
// The main window with the keyboard: the focus starts on the view (never on
// the title band's Close, where Space would quit), Tab goes through the side
// menu, Quick Boot, the view from top to bottom down to its action button,
// then the Utilities page, the tabs and the title buttons; and the main
// actions have keys of their own:
//   Alt+S  Start flashing, or Download and Run, of the view shown
//   Alt+L  Location "images" path of the view shown
//   Alt+Q  Quick Boot
//   Alt+D, Alt+T, Alt+U  the Download, Serial Port and Utilities tabs
// A key whose button is hidden or disabled does nothing.

#include <QList>
#include <QObject>

class QWidget;
class TMainWidget;

class WindowKeyboard : public QObject
{
    Q_OBJECT
public:
    explicit WindowKeyboard(TMainWidget *window);

    // The widgets Tab goes through, in order (hidden ones included; Tab
    // passes over them).
    QList<QWidget *> tabOrder() const { return chain; }

    // The focusable children of `page`, in reading order: by rows from top
    // to bottom (widgets whose middles lie within a few pixels of each other
    // share a row), each row from left to right.
    static QList<QWidget *> readingOrder(QWidget *page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTabOrder();
    void addShortcuts();
    void focusView();

    TMainWidget *window;
    QList<QWidget *> chain;
    bool focused = false;
};
