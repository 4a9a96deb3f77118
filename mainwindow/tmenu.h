#pragma once
// The side menu of the Download page: ten entries, one of them a line that
// tells whether a board is connected. Clicking an entry selects it and asks
// the page for that entry's view.

#include <QList>
#include <QString>
#include <QWidget>

class BoardLink;
class MenuButton;

class TMenu : public QWidget
{
    Q_OBJECT
public:
    explicit TMenu(QWidget *parent);

    MenuButton *myBoardButton = nullptr;
    MenuButton *boardStatusButton = nullptr;
    MenuButton *androidButton = nullptr;
    MenuButton *winCEButton = nullptr;
    MenuButton *linuxButton = nullptr;
    MenuButton *ubuntuButton = nullptr;
    MenuButton *nonOSButton = nullptr;
    MenuButton *settingsButton = nullptr;
    MenuButton *languageButton = nullptr;
    MenuButton *aboutButton = nullptr;
    QList<MenuButton *> allButtons;
    QList<MenuButton *> visibleButtons;

    // Tells of `to`'s board from now on, and no longer of the link followed
    // before.
    void followLink(BoardLink *to);

signals:
    void switchView(QString);

private slots:
    void btnClicked();

public slots:
    void USBConnected(bool connected);
    void USBReportLog(int logCatalog, QString msg);
    void USBSendFinished(bool);
    void USBSendMaxSize(int MaxSize);
    void USBSendCurrentPos(int Pos);
    void USBNewDeviceAttached(QString HwInfo);
    void CpuRecognized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    BoardLink *link = nullptr;

    MenuButton *addEntry(const QString &text, const QString &icon, int indent, bool dimmed);
    void updateVisibleButtons();
    void layoutButtons();
};
