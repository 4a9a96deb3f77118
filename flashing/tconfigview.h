#pragma once
// One configuration view of the Download page: the image entries of one
// operating system (or of a user bin), its flash options, the log and the
// progress of the sequence it runs on the board link.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "flashing/flashsteps.h"

class AllBoardsRun;
class BoardLink;
class BoardSet;
class FlashSequence;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextEdit;

class TConfigView : public QWidget
{
    Q_OBJECT
public:
    TConfigView(int kind, QWidget *parent = nullptr);

    // The board link whose reports the view shows and to which its runs
    // go; null (the default) follows none. A view that follows another link
    // than before no longer hears of the old one.
    void followLink(BoardLink *to);
    BoardLink *followedLink() const { return link; }
    // Offers "All boards" while two boards or more of `boards` are present:
    // checked, a start runs the selection on every ready board at once.
    void offerAllBoards(BoardSet *boards);

    void enableControls(bool enabled);
    void updateActionRadioButtons();
    void loadImagesConfig(const QString &imagesDir, const QString &iniPath);
    void refreshUserDataEntry();
    QLineEdit *fileEditFor(const QString &label) const;
    QCheckBox *fileCheckBoxFor(const QString &label) const;
    QPushButton *browerButtonFor(const QString &label) const;
    void syncFileCheckBoxes();
    void setProgressVisible(bool visible);
    void appendLog(const QString &text);
    // Ends the run under way, if any, before its next step and returns the
    // view to idle; the board keeps what it received so far.
    void stopSequence();
    void restoreControls();
    bool prepareActions();
    QString actionMessage(int index) const;
    void updateRamdiskEntry();
    void updateUserDataEntry();
    // What the view's widgets hold, as the step list needs it.
    SelectionState selectionState() const;

    int viewType = AndroidView;
    QStringList fileLabels;
    QList<QCheckBox *> fileCheckBoxes;
    QList<QLineEdit *> fileEdits;
    QList<QPushButton *> browerButtons;
    QStringList selectedFiles;
    QCheckBox *allBoardsCheckBox = nullptr; // see offerAllBoards()
    QCheckBox *lowFormatCheckBox = nullptr;
    QCheckBox *skipCaliCheckBox = nullptr;
    QCheckBox *hdmiCheckBox = nullptr;
    QComboBox *hdmiComboBox = nullptr;
    QStringList hdmiModes;
    QLabel *ramAddressLabel = nullptr;
    QLineEdit *ramAddressEdit = nullptr;
    QRadioButton *runActionRadioButton = nullptr;
    QRadioButton *installActionRadioButton = nullptr;
    QPushButton *oneKeyBurnButton = nullptr;
    QPushButton *runButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *selectAllButton = nullptr;
    QPushButton *unselectAllButton = nullptr;
    QPushButton *clearLogButton = nullptr;
    QPushButton *browerImagesFolderButton = nullptr;
    QLabel *progressLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *rateLabel = nullptr; // rate and time left of the step's transfer
    QTextEdit *logTextEdit = nullptr;
    QString userDataKey;
    bool lowFormat = false;
    bool busy = false;
    QStringList actionNames;
    QStringList actionArgs;
    int runMode = FlashMode;

signals:
    void listUpdated();
    void needEnableControler(bool enabled, int elseView);
    void imagesPathUpdated();
    void switchView(QString);
    // A run on `link` began; it ended (whatever ended it: a success, a
    // failure, a stop, a cancel or a lost board).
    void runStarted(BoardLink *link);
    void runEnded(BoardLink *link, bool ok);
    // The bytes of the current step of the run on `link`.
    void runProgress(BoardLink *link, qint64 sent, qint64 total);

public slots:
    void buttonSelectStatusChanged();
    void oneKeyBurnButtonClicked();
    void runButtonClicked();
    void selectAll();
    void unselectAll();
    void clearLog();
    void imagesPathUpdatedSlot();
    void runActionRadioButtonClicked();
    void installActionRadioButtonClicked();
    void USBConnected(bool connected);
    void USBReportLog(int logCatalog, QString msg);
    void USBSendFinished(bool ok);
    void USBSendMaxSize(int MaxSize);
    void USBSendCurrentPos(int Pos);
    void USBNewDeviceAttached(QString HwInfo);
    void CpuRecognized();

private slots:
    void browerButtonClicked();
    void cancelButtonClicked();
    void browerImagesFolderButtonClicked();
    void oneKeyBurnButtonClicked_Func();
    void commandLineTextChanged();
    void skipCaliCheckBoxChanged();
    void hdmiStatusChanged();

private:
    void buildWidgets();
    void buildOptions(int y0);
    void buildEntries(int y0);
    void buildBottom();
    void startSequence(int mode);
    bool allBoardsChosen() const;
    bool askForBoardIfLost();
    void startAllBoards();
    void allBoardsFinished(bool ok);
    void showAllBoardsOffer();
    void failSequence();
    void sequenceFinished(bool ok, const QString &reason);
    void showStep(const QString &text);
    void showProgress(qint64 sent, qint64 total);
    // A line of `kind` for the log; the session log gets it too unless
    // `record` is off (the board's own lines, which it gets once).
    void showLogLine(const QString &text, int kind, bool record = true);
    void showInLog(const QString &html);
    void recordLogLine(const QString &html);
    void applyHdmiVisibility(int cpuType);
    void applyOfferedEntry(const QString &label, bool offered);
    void applyEntryRules();
    void keepSizedUserDataAsked();
    void keepRefusedEntriesAsked();
    bool stepsCanStart() const;
    void setActionButtonsEnabled(bool enabled);
    QLineEdit *commandLineEdit() const;
    int cpuType() const;
    int entryIndex(const QString &label) const;

    // Whether the ramdisk and user-data entries follow the board rules yet:
    // from the first time they were applied on, a reload or an unlock must
    // not hand back an entry the board cannot take, whatever its CPU type.
    bool entryRulesApplied = false;
    // Set once the session log could not take a line of this view, which
    // then says so once and stops trying.
    bool sessionLogOff = false;
    BoardLink *link = nullptr; // see followLink()
    // The run under way or the last one.
    FlashSequence *sequence = nullptr;
    // The run on every board under way or the last one, and the boards.
    AllBoardsRun *allRun = nullptr;
    BoardSet *boardSet = nullptr;
    // The entries whose value the last load refused, with their keys.
    QHash<QString, QString> refusedKeys;
};
