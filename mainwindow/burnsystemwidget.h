#pragma once
// The Download page: the side menu and Quick Boot at the left, and beside
// them a stack of nine views of which at most one is visible.

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class TAboutView;
class TConfigView;
class THomeView;
class TLanguageSettingView;
class TMenu;

class BoardLink;
class BurnSystemWidget : public QWidget
{
    Q_OBJECT
public:
    // Follows `link` from the start (none while it is null).
    explicit BurnSystemWidget(QWidget *parent, BoardLink *link = nullptr);

    QString currentViewName() const { return currentView; }

    // The views, the side menu and Quick Boot act on `to` and tell of its
    // board from now on: they are brought up to what is known of it, as if
    // it had just been found (or lost), and no longer hear of the link
    // followed before.
    void followLink(BoardLink *to);
    BoardLink *followedLink() const { return link; }

    TMenu *menu = nullptr;
    THomeView *homeView = nullptr;
    TAboutView *aboutView = nullptr;
    TLanguageSettingView *languageSettingView = nullptr;
    TConfigView *androidView = nullptr;
    TConfigView *winCEView = nullptr;
    TConfigView *linuxView = nullptr;
    TConfigView *ubuntuView = nullptr;
    TConfigView *nonOSViewRun = nullptr;
    TConfigView *nonOSViewInstall = nullptr;
    QList<QWidget *> views;
    QPushButton *quickBootButton = nullptr;

    // Its receiver slots stay private; only the link's wiring reaches them.
    template <typename Receiver> friend void connectBoardLinkSignals(BoardLink *, Receiver *);

signals:
    // After followLink(), once everything on the page follows `link`.
    void linkFollowed(BoardLink *link);

private slots:
    void needEnableControler(bool enabled, int elseView);
    void imagesPathUpdatedSlot();
    void quickStartButtonClicked();
    void USBConnected(bool connected);
    void USBSendFinished(bool result);
    void USBReportLog(int logCatalog, QString msg);
    void USBSendMaxSize(int MaxSize);
    void USBSendCurrentPos(int Pos);
    void USBNewDeviceAttached(QString HwInfo);
    void CpuRecognized();
    void switchView(QString name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct ConfigViewEntry {
        int kind;
        TConfigView *view;
    };
    QList<ConfigViewEntry> configViews() const;
    TConfigView *configViewNamed(const QString &name) const;
    bool boardConnected() const;
    void wireLink();
    void catchUp();

    QString currentView;
    BoardLink *link = nullptr;
};
