#pragma once
// What the Download page remembers from one run to the next: the images
// directory picked with 'Location "images" path', the last system view
// chosen (shown again once a board is there), and the user bin's RAM address
// as typed, for each CPU. Kept in rememberedSettings; nothing is remembered
// where there is none.

#include <QObject>
#include <QString>

class BoardLink;
class BurnSystemWidget;

class ViewMemory : public QObject
{
    Q_OBJECT
public:
    // Selects the remembered view and follows the page's changes.
    explicit ViewMemory(BurnSystemWidget *page);

    // The images directory to start with: applied before the views are made,
    // as a directory given at start-up is.
    static QString rememberedImagesDirectory();

    static QString imagesDirectoryKey() { return QStringLiteral("Window/imagesDirectory"); }
    static QString viewKey() { return QStringLiteral("Window/systemView"); }
    // "UserBin/address-210" and so on; empty for no known CPU.
    static QString addressKey(int cpuType);

private:
    void restoreView();
    void viewChosen(const QString &name);
    void addressTyped(const QString &text);
    void boardRecognized();
    void followBoard(BoardLink *link);
    int cpuType() const;

    BurnSystemWidget *page;
    BoardLink *followed = nullptr; // the page's link
};
