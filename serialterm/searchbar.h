#pragma once
// The row that finds text in the receive view's scrollback: what to find,
// Next and Previous, and whether it was found. Enter finds the next,
// Shift+Enter the previous, Escape closes the row.

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class SearchBar : public QWidget
{
    Q_OBJECT
public:
    // Finds the text in the view shown, after the last match or before it;
    // true when it found it.
    using Finder = std::function<bool(const QString &text, bool backward)>;

    explicit SearchBar(Finder finder, QWidget *parent = nullptr);

    // Shows the row with the focus in its text, selected.
    void open();
    void findNext() { find(false); }
    void findPrevious() { find(true); }

signals:
    // The row was closed: the views drop their highlights.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void find(bool backward);
    void closeSearch();
    void setTexts();

    Finder findText;
    QLineEdit *edit;
    QPushButton *previousButton;
    QPushButton *nextButton;
    QLabel *resultLabel;
    QToolButton *closeButton;
};
