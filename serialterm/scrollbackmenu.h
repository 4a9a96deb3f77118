#pragma once
// The context menus of the receive views: what the views offer of their
// own (copy, select all), finding text, and saving everything received
// and kept as a text file.

#include <QObject>

#include <functional>

class QMenu;
class QPlainTextEdit;
class QPoint;
class QWidget;
class ScreenView;

class ScrollbackMenu : public QObject
{
    Q_OBJECT
public:
    // Asks the user for the file, starting from the suggested path; empty
    // when the user cancels.
    using FileAsker = std::function<QString(QWidget *parent, const QString &suggested)>;

    ScrollbackMenu(QPlainTextEdit *lineView, ScreenView *screenView, QObject *parent = nullptr);

    // Where the file comes from (the save dialog unless set otherwise).
    void setFileAsker(FileAsker asker) { askFile = std::move(asker); }
    // Saves `text` as UTF-8 to a file the user picks; false when it was
    // not saved (cancelled, or the file could not be written: failed()
    // says why).
    bool save(QWidget *parent, const QString &text);

signals:
    void findRequested();
    // Said as a line for the receive view.
    void failed(const QString &message);
    void saved(const QString &path);

private:
    void showLineMenu(const QPoint &at);
    void showScreenMenu(const QPoint &at);
    void addCommon(QMenu *menu, QWidget *view, const std::function<QString()> &text);

    QPlainTextEdit *lineView;
    ScreenView *screenView;
    FileAsker askFile;
};
