#include "flashing/tconfigview.h"

#include "boardlink/boardlink.h"
#include "boardlink/boardreply.h"
#include "boardlink/boardset.h"
#include "boardlink/cputype.h"
#include "flashing/allboardsrun.h"
#include "flashing/flashsequence.h"
#include "flashing/imagesconfig.h"
#include "flashing/imagesdirectory.h"
#include "flashing/logboxmenu.h"
#include "flashing/progresstext.h"
#include "settings/appsettings.h"
#include "settings/sessionlog.h"
#include "settings/textfile.h"
#include "widgets/plainmessagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>

#include <climits>

namespace {
// Widgets are placed by pixel inside this area, without a layout, so a new one needs its
// coordinates checked against its neighbours.
const int kViewWidth = 691;
const int kViewHeight = 653;
// A board that stays busy adds a status line to every log on each poll, so
// the logs keep only their newest lines, and no undo history.
const int kLogLineLimit = 2000;

// Adds no slash after applicationDirectory(), so that string must already end in one.
QString defaultImagesIni()
{
    return applicationDirectory() + QStringLiteral("images/") + QLatin1String(kBoardConfigFileName);
}

// Adds the slash itself: "D:/images" gives "D:/images/Corvidstone.ini".
QString iniIn(const QString &dir)
{
    return dir + QLatin1Char('/') + QLatin1String(kBoardConfigFileName);
}

QPushButton *styledButton(const QString &text, const char *styleResource, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setStyleSheet(readTextFile(QString::fromLatin1(styleResource)));
    return button;
}

// The action buttons' sheet asks for 16 points in a fixed 200-pixel button;
// where a text would not fit (a wide fallback font, a longer translation),
// step the size down until it does rather than clip the text.
void fitTextToButton(QPushButton *button)
{
    const int sheetPadding = 5;
    const int smallestPoints = 12;
    // The sheet's font reaches a widget only when it is polished, which otherwise waits for the
    // first show. Without this the loop would measure the wrong font.
    button->ensurePolished();
    // Needs the final geometry, so callers set it first: 200 pixels less 5 on either side leave
    // 190 for the text.
    const int room = button->width() - 2 * sheetPadding;
    QFont font = button->font();
    const int sheetPoints = font.pointSize();
    // Stops at 12 points even if the text is still too wide. A font sized in pixels reports -1
    // points, so it passes through the loop and the test below unchanged.
    while (font.pointSize() > smallestPoints
           && QFontMetrics(font).horizontalAdvance(button->text()) > room)
        font.setPointSize(font.pointSize() - 1);
    // A size given with setFont would lose to the style sheet, so the smaller size is added to the
    // sheet as a further rule.
    if (font.pointSize() != sheetPoints)
        button->setStyleSheet(button->styleSheet()
                              + QStringLiteral("QPushButton{font-size:%1pt;}").arg(font.pointSize()));
}

// Takes null, because several option widgets exist only in some kinds of view.
void setEnabledIf(QWidget *widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}
}

TConfigView::TConfigView(int kind, QWidget *parent)
    : QWidget(parent),
      viewType(kind),
      fileLabels(entryLabelsForKind(kind)),
      hdmiModes(hdmiModeNames()),
      userDataKey(QString::fromLatin1(kDefaultUserDataKey))
{
    resize(kViewWidth, kViewHeight);
    buildWidgets();
    if (QFile::exists(defaultImagesIni()))
        loadImagesConfig(applicationDirectory() + QStringLiteral("images/"), defaultImagesIni());
    // A directory given before the view was made (at start-up) counts as
    // picked: the view starts with its files.
    imagesPathUpdatedSlot();
}

// ---------------------------------------------------------------- building

void TConfigView::buildWidgets()
{
    setStyleSheet(QStringLiteral(
        "QScrollArea{border: 0px solid rgb(192,192,192);background-image:url(:/viewbackground.png)}"));
    const bool userBin = isUserBinViewKind(viewType);
    // The radio buttons take a row of their own, so the options and entries of the user-bin views
    // start 26 pixels lower.
    const int y0 = userBin ? 34 : 8;
    if (userBin) {
        runActionRadioButton = new QRadioButton(QStringLiteral("Download and run"), this);
        runActionRadioButton->setGeometry(5, 8, 200, 18);
        installActionRadioButton = new QRadioButton(QStringLiteral("Install to NAND Flash"), this);
        installActionRadioButton->setGeometry(213, 8, 200, 18);
        // The pair must not exclude each other on its own: the slots set both.
        runActionRadioButton->setAutoExclusive(false);
        installActionRadioButton->setAutoExclusive(false);
        connect(runActionRadioButton, &QRadioButton::clicked, this,
                &TConfigView::runActionRadioButtonClicked);
        connect(installActionRadioButton, &QRadioButton::clicked, this,
                &TConfigView::installActionRadioButtonClicked);
        updateActionRadioButtons();
    }
    buildOptions(y0);

    QString section = tr("Select the files for flash your board:");
    if (viewType == UserBinRunView)
        section = tr("Please choose the user-bin to run: ");
    else if (viewType == UserBinInstallView)
        section = tr("Please choose the user-bin to flash: ");
    auto *sectionLabel = new QLabel(QStringLiteral("<b>%1</b>").arg(section), this);
    sectionLabel->setGeometry(5, y0 + 59, 280, 18);
    if (!userBin) {
        browerImagesFolderButton = styledButton(tr("Location \"images\" path"), ":/button3.css", this);
        browerImagesFolderButton->setGeometry(285, y0 + 59, 160, 23);
        connect(browerImagesFolderButton, &QPushButton::clicked, this,
                &TConfigView::browerImagesFolderButtonClicked);
    }
    selectAllButton = styledButton(tr("Select all"), ":/button3.css", this);
    selectAllButton->setGeometry(473, y0 + 59, 80, 23);
    connect(selectAllButton, &QPushButton::clicked, this, &TConfigView::selectAll);
    unselectAllButton = styledButton(tr("Invert Selection"), ":/button3.css", this);
    unselectAllButton->setGeometry(558, y0 + 59, 120, 23);
    connect(unselectAllButton, &QPushButton::clicked, this, &TConfigView::unselectAll);
    selectAllButton->setVisible(!userBin);
    unselectAllButton->setVisible(!userBin);

    buildEntries(y0);
    buildBottom();
    // Needs the finished entry lists. An editor that starts with text, such as a command line
    // found beside the program, gets its tick here.
    syncFileCheckBoxes();
}

// An option the kind does not have gets no widget, and later code tests the pointer instead of the
// kind. This must run before buildEntries, whose last step sets the skip-cali box from the command
// line.
void TConfigView::buildOptions(int y0)
{
    auto *header = new QLabel(QStringLiteral("<b>%1:</b>").arg(tr("Flash options")), this);
    header->setGeometry(5, y0, 459, 18);
    if (viewType != UserBinRunView) {
        lowFormatCheckBox = new QCheckBox(QStringLiteral("Low format flash"), this);
        lowFormatCheckBox->setGeometry(8, y0 + 26, 166, 25);
        lowFormatCheckBox->setChecked(lowFormat);
    }
    if (isOsViewKind(viewType)) {
        skipCaliCheckBox = new QCheckBox(tr("Skip cali"), this);
        skipCaliCheckBox->setGeometry(182, y0 + 26, 100, 25);
        connect(skipCaliCheckBox, &QCheckBox::stateChanged, this,
                &TConfigView::skipCaliCheckBoxChanged);
        // Hidden rather than left out for WinCEView, so the code that works on the box needs no
        // special case.
        skipCaliCheckBox->setVisible(viewType != WinCEView);
        hdmiCheckBox = new QCheckBox(tr("Enable HDMI, Resolution: "), this);
        hdmiCheckBox->setGeometry(290, y0 + 26, 196, 25);
        connect(hdmiCheckBox, &QCheckBox::stateChanged, this, &TConfigView::hdmiStatusChanged);
        hdmiComboBox = new QComboBox(this);
        hdmiComboBox->setGeometry(486, y0 + 29, 166, 19);
        hdmiComboBox->addItems(hdmiModes);
        // The sixth mode is shown until a configuration file or the user chooses another.
        hdmiComboBox->setCurrentIndex(5);
    }
    if (isUserBinViewKind(viewType)) {
        ramAddressLabel = new QLabel(QString::fromLatin1(kRamAddressStep), this);
        // The install view also has the low-format box, which ends at 8 + 166 = 174, so the
        // address starts to the right of it at 182.
        const int x = viewType == UserBinRunView ? 8 : 182;
        // The label is measured so that the editor starts 2 pixels after the text, whatever the
        // font.
        const int w = ramAddressLabel->fontMetrics().horizontalAdvance(ramAddressLabel->text());
        ramAddressLabel->setGeometry(x, y0 + 26, w, 25);
        ramAddressEdit = new QLineEdit(this);
        ramAddressEdit->setGeometry(x + w + 2, y0 + 26, 100, 25);
        ramAddressEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ramAddressEdit->setToolTip(QStringLiteral("Image will be loaded here by Hyperload."));
    }
}

void TConfigView::buildEntries(int y0)
{
    const QString commandLineLabel = commandLineLabelForKind(viewType);
    const QString besideExecutable = applicationDirectory() + QLatin1String(kBoardConfigFileName);
    for (int i = 0; i < fileLabels.size(); ++i) {
        const QString &label = fileLabels.at(i);
        // An entry takes 58 pixels: the box at r and the editor 25 below it. With y0 = 8 the rows
        // start at 93, 151, 209 and so on; a sixth would start at 383 and end at 433, just above
        // the information header at 436.
        const int r = y0 + 85 + 58 * i;
        auto *check = new QCheckBox(label, this);
        check->setGeometry(8, r, 675, 25);
        auto *browse = styledButton(QStringLiteral("..."), ":/button_browerbutton.css", this);
        browse->setGeometry(627, r + 25, 50, 25);
        connect(browse, &QPushButton::clicked, this, &TConfigView::browerButtonClicked);
        auto *edit = new QLineEdit(this);
        if (label == commandLineLabel) {
            // A command line is not a file to pick. The button is still created and appended, or
            // the lists would no longer match by index.
            browse->hide();
            edit->setGeometry(28, r + 25, 647, 25);
            // Set before the slot is connected, because the entry is not in the lists yet and the
            // slot could not find it. The call after the loop makes up for it.
            edit->setText(readIniValue(besideExecutable, commandLineKeyForKind(viewType)));
            connect(edit, &QLineEdit::textChanged, this, &TConfigView::commandLineTextChanged);
        } else {
            edit->setGeometry(28, r + 25, 597, 25);
            edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // This entry stays ticked and locked. selectAll, unselectAll, syncFileCheckBoxes and
            // enableControls keep to the same rule, so a change here has to be made there too.
            if (label == QLatin1String(kNoOsImageLabel)) {
                check->setChecked(true);
                check->setEnabled(false);
            }
        }
        // textEdited is emitted for typing but not for setText, so code that fills an editor has
        // to set the tick itself.
        if (label != QLatin1String(kNoOsImageLabel)) {
            // A path typed by hand is meant to be flashed like one chosen with
            // "...": the entry follows whether its editor holds text.
            connect(edit, &QLineEdit::textEdited, check,
                    [check](const QString &text) { check->setChecked(!text.isEmpty()); });
        }
        // The three lists grow together, in the order of fileLabels; browerButtonClicked and
        // enableControls use one index for all of them.
        fileCheckBoxes.append(check);
        browerButtons.append(browse);
        fileEdits.append(edit);
    }
    commandLineTextChanged();
}

void TConfigView::buildBottom()
{
    auto *infoHeader = new QLabel(QStringLiteral("<b>%1: </b>").arg(tr("Information")), this);
    infoHeader->setGeometry(5, 436, 603, 18);
    clearLogButton = styledButton(tr("Clear"), ":/button3.css", this);
    clearLogButton->setGeometry(583, 441, 100, 23);
    connect(clearLogButton, &QPushButton::clicked, this, &TConfigView::clearLog);
    logTextEdit = new QTextEdit(this);
    logTextEdit->setGeometry(8, 467, 675, 95);
    logTextEdit->setReadOnly(true);
    logTextEdit->setUndoRedoEnabled(false);
    logTextEdit->document()->setMaximumBlockCount(kLogLineLimit);
    logTextEdit->setStyleSheet(QStringLiteral("background-color:rgb(221,240,255)"));
    new LogBoxMenu(logTextEdit);

    if (viewType == UserBinRunView) {
        runButton = styledButton(tr("Download and Run"), ":/button_onekeybutton.css", this);
        runButton->setGeometry(471, 570, 200, 40);
        fitTextToButton(runButton);
        connect(runButton, &QPushButton::clicked, this, &TConfigView::runButtonClicked);
    } else {
        oneKeyBurnButton = styledButton(tr("Start flashing"), ":/button_onekeybutton.css", this);
        oneKeyBurnButton->setGeometry(471, 570, 200, 40);
        fitTextToButton(oneKeyBurnButton);
        connect(oneKeyBurnButton, &QPushButton::clicked, this,
                &TConfigView::oneKeyBurnButtonClicked);
    }
    // While a run is under way it stands in place of the action button.
    cancelButton = styledButton(tr("Cancel"), ":/button_stop.css", this);
    cancelButton->setGeometry(471, 570, 200, 40);
    fitTextToButton(cancelButton);
    connect(cancelButton, &QPushButton::clicked, this, &TConfigView::cancelButtonClicked);
    cancelButton->hide();
    progressLabel = new QLabel(this);
    progressLabel->setGeometry(8, 570, 440, 20);
    progressBar = new QProgressBar(this);
    progressBar->setGeometry(8, 592, 440, 16);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setStyleSheet(readTextFile(QStringLiteral(":/progressbar.css")));
    rateLabel = new QLabel(this);
    rateLabel->setObjectName(QStringLiteral("rateLabel"));
    rateLabel->setGeometry(8, 610, 440, 18);
    rateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rateLabel->setTextFormat(Qt::PlainText);
    setProgressVisible(false);
}

// ----------------------------------------------------------------- entries

int TConfigView::entryIndex(const QString &label) const
{
    // Compares with the text of the check box, which was created from the label. The result is -1
    // when the view has no such entry, and the lookups below turn that into null, which their
    // callers must test for.
    for (int i = 0; i < fileCheckBoxes.size(); ++i) {
        if (fileCheckBoxes.at(i)->text() == label)
            return i;
    }
    return -1;
}

QLineEdit *TConfigView::fileEditFor(const QString &label) const
{
    const int i = entryIndex(label);
    return i < 0 ? nullptr : fileEdits.at(i);
}

QCheckBox *TConfigView::fileCheckBoxFor(const QString &label) const
{
    const int i = entryIndex(label);
    return i < 0 ? nullptr : fileCheckBoxes.at(i);
}

QPushButton *TConfigView::browerButtonFor(const QString &label) const
{
    const int i = entryIndex(label);
    return i < 0 ? nullptr : browerButtons.at(i);
}

QLineEdit *TConfigView::commandLineEdit() const
{
    const QString label = commandLineLabelForKind(viewType);
    return label.isEmpty() ? nullptr : fileEditFor(label);
}

// Makes the ticks follow the editors: text gives a tick, no text removes it. Ticks the user set by
// hand are overwritten, so this belongs after a load and not after a single edit.
void TConfigView::syncFileCheckBoxes()
{
    for (int i = 0; i < fileCheckBoxes.size(); ++i) {
        const bool noOsImage = fileCheckBoxes.at(i)->text() == QLatin1String(kNoOsImageLabel);
        fileCheckBoxes.at(i)->setChecked(noOsImage || !fileEdits.at(i)->text().isEmpty());
    }
}

void TConfigView::buttonSelectStatusChanged()
{
    // Rebuilt from the boxes in entry order, so repeated calls add no duplicates. The signal goes
    // out when the list is complete.
    selectedFiles.clear();
    for (QCheckBox *check : std::as_const(fileCheckBoxes)) {
        if (check->isChecked())
            selectedFiles.append(check->text());
    }
    emit listUpdated();
}

void TConfigView::selectAll()
{
    // Disabled boxes are passed over, since applyEntryRules disables the entries the attached
    // board cannot take.
    for (QCheckBox *check : std::as_const(fileCheckBoxes)) {
        if (check->isEnabled())
            check->setChecked(true);
    }
    if (QCheckBox *noOs = fileCheckBoxFor(QString::fromLatin1(kNoOsImageLabel)))
        noOs->setChecked(true);
    buttonSelectStatusChanged();
}

void TConfigView::unselectAll()
{
    // Inverts rather than clears: of a ticked, an unticked and a disabled entry, the first loses
    // its tick, the second gains one and the third stays as it is.
    for (QCheckBox *check : std::as_const(fileCheckBoxes)) {
        if (check->isEnabled())
            check->setChecked(!check->isChecked());
    }
    if (QCheckBox *noOs = fileCheckBoxFor(QString::fromLatin1(kNoOsImageLabel)))
        noOs->setChecked(true);
    buttonSelectStatusChanged();
}

void TConfigView::browerButtonClicked()
{
    // One slot serves all browse buttons, and the sender's place in the list names the entry. A
    // call from anything else gives -1 and ends here.
    const int i = int(browerButtons.indexOf(qobject_cast<QPushButton *>(sender())));
    if (i < 0 || fileLabels.at(i) == commandLineLabelForKind(viewType))
        return;
    QLineEdit *edit = fileEdits.at(i);
    // The dialog opens at the path already entered, or in the working directory when the editor is
    // empty.
    const QString start = edit->text().isEmpty() ? QStringLiteral(".") : edit->text();
    const QString file =
        QFileDialog::getOpenFileName(this, tr("Select File"), start, tr("Image Files(*)"));
    if (file.isEmpty())
        return;
    edit->setText(QDir::toNativeSeparators(file));
    // setText does not emit textEdited, so the tick that typing would bring is set here.
    fileCheckBoxes.at(i)->setChecked(true);
}

// ---------------------------------------------------------- configuration

void TConfigView::loadImagesConfig(const QString &imagesDir, const QString &iniPath)
{
    if (isUserBinViewKind(viewType))
        return;
    const ImagesConfig config = readImagesConfig(viewType, imagesDir, iniPath, userDataKey);
    lowFormat = config.lowFormat;
    if (lowFormatCheckBox)
        lowFormatCheckBox->setChecked(lowFormat);
    if (hdmiCheckBox && config.hdmi.action == LcdTypeEffect::SwitchOn) {
        hdmiCheckBox->setChecked(true);
        hdmiComboBox->setCurrentIndex(config.hdmi.modeIndex);
    } else if (hdmiCheckBox && config.hdmi.action == LcdTypeEffect::SwitchOff) {
        hdmiCheckBox->setChecked(false);
    }
    refusedKeys.clear();
    for (const LoadedEntry &entry : config.entries) {
        QLineEdit *edit = fileEditFor(entry.label);
        if (!edit)
            continue;
        edit->setText(entry.text);
        if (entry.isCommandLine)
            commandLineTextChanged();
        if (entry.outsideImages) {
            refusedKeys.insert(entry.label, entry.key);
            showLogLine(outsideImagesMessage(entry.key), FlashSequence::Error);
        }
    }
    syncFileCheckBoxes();
    keepRefusedEntriesAsked();
    keepSizedUserDataAsked();
    // Entries already switched off for the board stay off: an image the
    // board cannot take must not come back checked, where the user could not
    // uncheck it.
    if (entryRulesApplied)
        applyEntryRules();
}

void TConfigView::imagesPathUpdatedSlot()
{
    // Tested again on arrival, as the directory may be gone by now; the view then keeps the
    // entries it shows.
    if (!imagesDirectory.isEmpty() && QFile::exists(iniIn(imagesDirectory)))
        loadImagesConfig(imagesDirectory, iniIn(imagesDirectory));
}

void TConfigView::refreshUserDataEntry()
{
    // Rereads the user-data entry alone, so paths the user changed in other entries survive a
    // change of board. The picked directory goes before the one beside the program; with neither,
    // the entry stays as it is.
    if (viewType != AndroidView)
        return;
    QLineEdit *edit = fileEditFor(QString::fromLatin1(kUserDataLabel));
    if (!edit)
        return;
    QString dir;
    QString ini;
    if (!imagesDirectory.isEmpty()) {
        // The rest of the view comes from the picked directory; an image
        // from anywhere else would mix two directories (a disc taken out).
        if (!QFile::exists(iniIn(imagesDirectory))) {
            edit->clear();
            appendLog(QStringLiteral("<font color=red>%1</font>")
                          .arg(tr("Incorrect directory, Cannot find the file \"Corvidstone.ini\".")
                                   .toHtmlEscaped()));
            return;
        }
        dir = imagesDirectory;
        ini = iniIn(imagesDirectory);
    } else if (QFile::exists(defaultImagesIni())) {
        dir = applicationDirectory() + QStringLiteral("images");
        ini = defaultImagesIni();
    } else {
        return;
    }
    // A key the file does not have gives an empty value and so an empty path, which clears the
    // image of the former key.
    edit->setText(composeImagePath(dir, readIniValue(ini, userDataKey)));
    keepSizedUserDataAsked();
    // Comes after the tick may have been set above, so a board that takes no user data still ends
    // with the entry cleared and off.
    if (entryRulesApplied)
        updateUserDataEntry();
}

// An entry whose value was refused stays checked and empty, so the start
// names the key rather than running without the image.
void TConfigView::keepRefusedEntriesAsked()
{
    for (auto it = refusedKeys.cbegin(); it != refusedKeys.cend(); ++it) {
        QCheckBox *check = fileCheckBoxFor(it.key());
        QLineEdit *edit = fileEditFor(it.key());
        if (check && edit && edit->text().isEmpty())
            check->setChecked(true);
    }
}

// A board that needs the user-data image of its eMMC size, in a directory
// that names none: the entry stays checked and empty, so the start says what
// is missing rather than running without user data.
void TConfigView::keepSizedUserDataAsked()
{
    if (viewType != AndroidView || userDataKey == QLatin1String(kDefaultUserDataKey))
        return;
    QLineEdit *edit = fileEditFor(QString::fromLatin1(kUserDataLabel));
    QCheckBox *check = fileCheckBoxFor(QString::fromLatin1(kUserDataLabel));
    if (edit && check && edit->text().isEmpty())
        check->setChecked(true);
}

void TConfigView::browerImagesFolderButtonClicked()
{
#ifdef Q_OS_WIN
    const QString start = QStringLiteral("c:/");
#else
    const QString start = QDir::homePath();
#endif
    const QString dir = QFileDialog::getExistingDirectory(
        this, tr("Select the images directory from DVD"), start,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (dir.isEmpty())
        return;
    // Tested before the shared path changes, so after a wrong choice all views stay on the
    // directory they had.
    if (!QFile::exists(iniIn(dir))) {
        QMessageBox::information(this, tr("Message"),
                                 tr("Incorrect directory, Cannot find the file \"Corvidstone.ini\"."),
                                 QMessageBox::Ok);
        return;
    }
    // Must be set before the signal: it carries no path, and imagesPathUpdatedSlot reads this
    // variable.
    imagesDirectory = dir;
    emit imagesPathUpdated();
}

// --------------------------------------------------------- log, progress

void TConfigView::appendLog(const QString &text)
{
    showInLog(text);
    recordLogLine(text);
}

void TConfigView::showInLog(const QString &html)
{
    logTextEdit->append(html);
    QTextCursor cursor = logTextEdit->textCursor();
    cursor.movePosition(QTextCursor::End);
    logTextEdit->setTextCursor(cursor);
}

// The file gets the words the box shows, one line per line of the box.
void TConfigView::recordLogLine(const QString &html)
{
    if (!sessionLog || sessionLogOff)
        return;
    const QString plain = QTextDocumentFragment::fromHtml(html)
                              .toPlainText()
                              .replace(QChar::LineSeparator, QLatin1Char(' '))
                              .replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (sessionLog->write(viewNameForKind(viewType), plain))
        return;
    sessionLogOff = true;
    logTextEdit->append(QStringLiteral("<font color=red>%1</font>")
                            .arg(tr("The session log is off: %1 cannot be written.")
                                     .arg(QDir::toNativeSeparators(sessionLog->directory()))
                                     .toHtmlEscaped()));
}

void TConfigView::clearLog()
{
    logTextEdit->clear();
}

void TConfigView::setProgressVisible(bool visible)
{
    progressLabel->setVisible(visible);
    progressBar->setVisible(visible);
    rateLabel->setVisible(visible);
}

void TConfigView::USBReportLog(int logCatalog, QString msg)
{
    // While this view's run is under way its sequence reports the board's
    // lines, in order with its own. What the link still reports of a
    // cancelled run would come after the lines that end it.
    if ((sequence && sequence->isRunning()) || (link && link->isCancelling())
        || (allRun && allRun->isRunning()))
        return;
    showLogLine(msg, logCatalog == 1 ? FlashSequence::Error : FlashSequence::Info, false);
}

void TConfigView::showLogLine(const QString &text, int kind, bool record)
{
    // Log lines carry text the board sent; show it as text, not markup.
    QString format = QStringLiteral("<font color=black>%1</font>");
    if (kind == FlashSequence::Error)
        format = QStringLiteral("<font color=red>%1</font>");
    else if (kind == FlashSequence::Success)
        format = QStringLiteral("<font color=blue>%1</font>");
    else if (kind == FlashSequence::Warning)
        format = QStringLiteral("<font color=#b35900>%1</font>");
    if (record)
        appendLog(format.arg(text.toHtmlEscaped()));
    else
        showInLog(format.arg(text.toHtmlEscaped()));
}

// The running sequence reports the progress of this view's transfers.
void TConfigView::USBSendMaxSize(int) {}
void TConfigView::USBSendCurrentPos(int) {}

void TConfigView::showStep(const QString &text)
{
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressLabel->setText(text);
    rateLabel->clear();
}

void TConfigView::showProgress(qint64 sent, qint64 total)
{
    // Without a known size there is no proportion to show, so the bar stays as it is.
    if (total <= 0)
        return;
    // The bar counts in int: sources past 2 GiB are shown in halves.
    int shift = 0;
    // A total of 5 GiB, 5368709120, is still above INT_MAX after one halving and becomes
    // 1342177280 after the second, so shift is 2. Both numbers are shifted alike, which keeps
    // their proportion.
    while ((total >> shift) > INT_MAX)
        ++shift;
    progressBar->setMaximum(int(total >> shift));
    progressBar->setValue(int(sent >> shift));
}

// ------------------------------------------------------- enabling, idle

void TConfigView::enableControls(bool enabled)
{
    for (int i = 0; i < fileCheckBoxes.size(); ++i) {
        const bool noOsImage = fileLabels.at(i) == QLatin1String(kNoOsImageLabel);
        fileCheckBoxes.at(i)->setEnabled(enabled && !noOsImage);
        fileEdits.at(i)->setEnabled(enabled);
        browerButtons.at(i)->setEnabled(enabled);
    }
    // Widgets this kind does not have are null here, and setEnabledIf skips them. The cancel and
    // clear buttons are not listed, so they can be used during a run.
    const QList<QWidget *> controls = {
        selectAllButton, unselectAllButton, oneKeyBurnButton, runButton,
        lowFormatCheckBox, ramAddressEdit, runActionRadioButton, installActionRadioButton,
        skipCaliCheckBox, hdmiCheckBox, hdmiComboBox, browerImagesFolderButton};
    for (QWidget *control : controls)
        setEnabledIf(control, enabled);
    // Unlocking must not hand back entries the attached board cannot take.
    if (enabled && entryRulesApplied)
        applyEntryRules();
}

void TConfigView::setActionButtonsEnabled(bool enabled)
{
    setEnabledIf(oneKeyBurnButton, enabled);
    setEnabledIf(runButton, enabled);
}

void TConfigView::restoreControls()
{
    if (busy)
        return;
    setProgressVisible(false);
    enableControls(true);
    applyEntryRules();
    emit needEnableControler(true, viewType);
    if (oneKeyBurnButton)
        oneKeyBurnButton->show();
    if (runButton)
        runButton->show();
    cancelButton->hide();
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressLabel->clear();
    rateLabel->clear();
    if (cpuType() != NoCpuType)
        applyHdmiVisibility(cpuType());
}

void TConfigView::USBConnected(bool connected)
{
    // The other boards of a run on all of them go on; this one fails alone.
    if (connected || (allRun && allRun->isRunning()))
        return;
    busy = false;
    restoreControls();
}

// --------------------------------------------------------------- sequence

void TConfigView::oneKeyBurnButtonClicked()
{
    startSequence(FlashMode);
}

void TConfigView::runButtonClicked()
{
    startSequence(DownloadAndRunMode);
}

void TConfigView::startSequence(int mode)
{
    if (busy)
        return;
    runMode = mode;
    // The work starts 10 ms later from the event loop, so the click can return first. busy is not
    // set until then, and the disabled buttons keep out a second click.
    setActionButtonsEnabled(false);
    QTimer::singleShot(10, this, &TConfigView::oneKeyBurnButtonClicked_Func);
}

SelectionState TConfigView::selectionState() const
{
    SelectionState state;
    state.kind = viewType;
    state.hasLowFormat = lowFormatCheckBox != nullptr;
    state.lowFormat = lowFormatCheckBox && lowFormatCheckBox->isChecked();
    state.hasHdmi = hdmiCheckBox != nullptr;
    // An option the board does not offer is hidden, and the user could
    // neither see nor untick it: it is not sent.
    state.hdmi = hdmiCheckBox && hdmiCheckBox->isChecked() && !hdmiCheckBox->isHidden();
    state.hdmiMode = hdmiComboBox ? hdmiComboBox->currentText() : QString();
    state.hasRamAddress = ramAddressEdit != nullptr;
    state.ramAddress = ramAddressEdit ? ramAddressEdit->text() : QString();
    for (int i = 0; i < fileCheckBoxes.size(); ++i) {
        const QString label = fileCheckBoxes.at(i)->text();
        const QString text = fileEdits.at(i)->text();
        // A path typed or picked since replaces the refused value.
        state.entries.append({label, fileCheckBoxes.at(i)->isChecked(), text,
                              text.isEmpty() ? refusedKeys.value(label) : QString()});
    }
    return state;
}

namespace {
QList<FlashStep> stepsOf(const QStringList &names, const QStringList &args)
{
    QList<FlashStep> steps;
    for (int i = 0; i < names.size(); ++i)
        steps.append({names.at(i), args.value(i)});
    return steps;
}
}

bool TConfigView::prepareActions()
{
    actionNames.clear();
    actionArgs.clear();
    const StepList list = buildStepList(selectionState());
    if (!list.ok()) {
        // A board whose CPU has no default address leaves the field empty.
        const bool noDefault = list.failure.code == StepListFailure::NoAddress && link && link->IsConnected()
                               && defaultRamAddress(cpuType()).isEmpty();
        // The message may name a path from the configuration file.
        showPlainInformation(this, tr("Message"),
                             noDefault ? noDefaultAddressMessage(cpuType())
                                       : stepListFailureMessage(list.failure));
        return false;
    }
    for (const FlashStep &step : list.steps) {
        actionNames.append(step.name);
        actionArgs.append(step.arg);
    }
    // A step the board cannot take would stop the run half-way, after the
    // steps before it have changed the board: refuse before sending any.
    if (!allBoardsChosen() && !stepsCanStart()) {
        const QString why =
            stepRefusalMessage(stepsOf(actionNames, actionArgs), cpuType(), runMode);
        actionNames.clear();
        actionArgs.clear();
        showPlainInformation(this, tr("Message"), why);
        return false;
    }
    return true;
}

bool TConfigView::stepsCanStart() const
{
    // Needs no sequence object, so the question can be put before one is created.
    return FlashSequence::stepsCanStart(stepsOf(actionNames, actionArgs), cpuType(), runMode);
}

QString TConfigView::actionMessage(int index) const
{
    // The leading "::" is needed: within the class the plain name would find this method itself.
    return ::actionMessage(stepsOf(actionNames, actionArgs), index, runMode);
}

void TConfigView::oneKeyBurnButtonClicked_Func()
{
    if (busy)
        return;
    if (!askForBoardIfLost()) {
        setActionButtonsEnabled(true);
        return;
    }
    if (!prepareActions()) {
        setActionButtonsEnabled(true);
        return;
    }
    setProgressVisible(true);
    enableControls(false);
    emit needEnableControler(false, viewType);
    if (oneKeyBurnButton)
        oneKeyBurnButton->hide();
    if (runButton)
        runButton->hide();
    cancelButton->show();
    setActionButtonsEnabled(true);
    if (!logTextEdit->document()->isEmpty())
        appendLog(QStringLiteral(
            "<font color=black>-----------------------------------------------------------</font>"));
    busy = true;
    if (allBoardsChosen()) {
        startAllBoards();
        return;
    }
    // A fresh sequence for each run, on the link the view follows now.
    if (sequence)
        sequence->deleteLater();
    sequence = new FlashSequence(link, this);
    connect(sequence, &FlashSequence::stepStarted, this,
            [this](int, int, const QString &, const QString &text) { showStep(text); });
    connect(sequence, &FlashSequence::progress, this,
            [this, runLink = link](qint64 sent, qint64 total, qint64 rate, int secondsLeft) {
                showProgress(sent, total);
                emit runProgress(runLink, sent, total);
                rateLabel->setText(rateText(rate, secondsLeft));
            });
    connect(sequence, &FlashSequence::logLine, this,
            [this, run = sequence](const QString &text, FlashSequence::LogKind kind) {
                showLogLine(text, kind, !run->relaysBoardLine());
            });
    connect(sequence, &FlashSequence::finished, this, &TConfigView::sequenceFinished);
    connect(sequence, &FlashSequence::finished, this,
            [this, runLink = link](bool ok) { emit runEnded(runLink, ok); });
    // Images with a sum file are read for their sums before the first step.
    connect(sequence, &FlashSequence::checkingSums, this,
            [this] { progressLabel->setText(tr("Checking the images' SHA-256 ...")); });
    progressLabel->clear();
    emit runStarted(link);
    sequence->start(stepsOf(actionNames, actionArgs), viewType, runMode);
}

void TConfigView::failSequence()
{
    // The message box runs an event loop of its own, so other slots can run while it is open; the
    // run must count as over by then. The controls stay locked until the box is closed or the
    // board goes away.
    busy = false;
    QMessageBox::information(this, tr("Message"), tr("An error occurred during flashing."),
                             QMessageBox::Ok);
    restoreControls();
}

void TConfigView::sequenceFinished(bool ok, const QString &reason)
{
    if (!busy)
        return;
    if (ok) {
        busy = false;
        restoreControls();
        return;
    }
    // The sequence has logged what was cut.
    if (sequence->failure() == FlashSequence::Cancelled) {
        busy = false;
        restoreControls();
        return;
    }
    // The reason names a file whose sum disagrees: tell which one.
    if (sequence->failure() == FlashSequence::BadImage) {
        busy = false;
        showLogLine(reason, FlashSequence::Error);
        showPlainInformation(this, tr("Message"), reason);
        restoreControls();
        return;
    }
    // A board that went away returns every view to idle through USBConnected,
    // without a message.
    if (sequence->failure() != FlashSequence::BoardLost)
        failSequence();
}

void TConfigView::USBSendFinished(bool)
{
    // The running sequence follows the steps.
}

void TConfigView::stopSequence()
{
    if (!busy || (!sequence && !allRun))
        return;
    busy = false;
    if (allRun && allRun->isRunning())
        allRun->stop();
    else if (sequence)
        sequence->stop();
    showLogLine(tr("The flash was stopped before its end."), FlashSequence::Error);
    restoreControls();
}

// Stops the run after the packet in hand; the board keeps what it took.
void TConfigView::cancelButtonClicked()
{
    if (busy && allRun && allRun->isRunning())
        allRun->cancel();
    else if (busy && sequence)
        sequence->cancel();
}

// ------------------------------------------------------------ all boards

void TConfigView::offerAllBoards(BoardSet *boards)
{
    boardSet = boards;
    allBoardsCheckBox = new QCheckBox(tr("All boards"), this);
    allBoardsCheckBox->setObjectName(QStringLiteral("allBoardsCheckBox"));
    // In the log's header row, left of Clear, where nothing else is.
    allBoardsCheckBox->setGeometry(440, 441, 135, 23);
    allBoardsCheckBox->hide();
    connect(boards, &BoardSet::boardChanged, this, &TConfigView::showAllBoardsOffer);
    showAllBoardsOffer();
}

void TConfigView::showAllBoardsOffer()
{
    const bool several = boardSet->presentCount() >= 2;
    // While a run on all of them goes on the choice stays as it was.
    if (allRun && allRun->isRunning())
        return;
    if (!several)
        allBoardsCheckBox->setChecked(false);
    allBoardsCheckBox->setVisible(several);
}

// The board this view followed was lost and has not come back: another
// board present is never flashed in its place unasked. The user picks one
// (it becomes the selected board) or none (nothing is sent). With no other
// board ready the run goes on, and says the board is missing.
bool TConfigView::askForBoardIfLost()
{
    if (!boardSet || !link || link->IsConnected() || allBoardsChosen())
        return true;
    QList<BoardLink *> ready;
    QStringList names;
    for (BoardLink *board : boardSet->links()) {
        if (!boardSet->isReady(board))
            continue;
        ready << board;
        names << QStringLiteral("%1 (%2)").arg(BoardSet::portOf(board),
                                               cpuCodeForType(board->cpuTypeValue()));
    }
    if (ready.isEmpty())
        return true;
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("whichBoardDialog"));
    dialog.setWindowTitle(tr("Message"));
    dialog.setLabelText(tr("The board on %1 was lost and has not come back. Which board is to be flashed?")
                            .arg(BoardSet::portOf(link)));
    dialog.setComboBoxItems(names);
    dialog.setComboBoxEditable(false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    BoardLink *chosen = ready.value(int(names.indexOf(dialog.textValue())));
    return chosen && boardSet->select(chosen) && link == chosen;
}

bool TConfigView::allBoardsChosen() const
{
    return allBoardsCheckBox && allBoardsCheckBox->isVisibleTo(this) && allBoardsCheckBox->isChecked();
}

// Every board ready as the run starts: one plugged in later waits.
void TConfigView::startAllBoards()
{
    QList<AllBoardsRun::Board> boards;
    for (BoardLink *board : boardSet->links()) {
        if (boardSet->isReady(board))
            boards.append({BoardSet::portOf(board), board});
    }
    if (allRun)
        allRun->deleteLater();
    allRun = new AllBoardsRun(boards, this);
    connect(allRun, &AllBoardsRun::logLine, this,
            [this](const QString &text, FlashSequence::LogKind kind) { showLogLine(text, kind); });
    connect(allRun, &AllBoardsRun::progress, this, &TConfigView::showProgress);
    connect(allRun, &AllBoardsRun::boardStarted, this, &TConfigView::runStarted);
    connect(allRun, &AllBoardsRun::boardEnded, this, &TConfigView::runEnded);
    connect(allRun, &AllBoardsRun::boardProgress, this, &TConfigView::runProgress);
    connect(allRun, &AllBoardsRun::finished, this, &TConfigView::allBoardsFinished);
    allBoardsCheckBox->setEnabled(false);
    progressLabel->setText(boards.size() == 1 ? tr("Flashing 1 board ...")
                                              : tr("Flashing %1 boards at once ...").arg(boards.size()));
    allRun->start(stepsOf(actionNames, actionArgs), viewType, runMode);
}

void TConfigView::allBoardsFinished(bool ok)
{
    showLogLine(tr("%1 of %2 boards done.").arg(allRun->succeeded()).arg(allRun->boardCount()),
                ok ? FlashSequence::Success : FlashSequence::Error);
    allBoardsCheckBox->setEnabled(true);
    if (!busy)
        return;
    busy = false;
    restoreControls();
    showAllBoardsOffer();
}

// ------------------------------------------------------------- user bin

void TConfigView::updateActionRadioButtons()
{
    if (!runActionRadioButton || !installActionRadioButton)
        return;
    runActionRadioButton->setChecked(viewType == UserBinRunView);
    installActionRadioButton->setChecked(viewType == UserBinInstallView);
}

void TConfigView::runActionRadioButtonClicked()
{
    // With auto-exclusion off, a click on the ticked button would untick it, so both states are
    // set here. setChecked does not emit clicked, so the two slots cannot set each other off.
    runActionRadioButton->setChecked(true);
    installActionRadioButton->setChecked(false);
    emit switchView(QStringLiteral("nonOSViewRun"));
}

void TConfigView::installActionRadioButtonClicked()
{
    installActionRadioButton->setChecked(true);
    runActionRadioButton->setChecked(false);
    emit switchView(QStringLiteral("nonOSViewInstall"));
}

// ------------------------------------------------- options, board rules

int TConfigView::cpuType() const { return link ? link->cpuTypeValue() : 0; }

void TConfigView::followLink(BoardLink *to)
{
    if (link)
        link->disconnect(this);
    link = to;
    if (link)
        connectBoardLinkSignals(link, this);
}

void TConfigView::commandLineTextChanged()
{
    QLineEdit *edit = commandLineEdit();
    if (!edit || !skipCaliCheckBox)
        return;
    // With the slot connected, setChecked would run skipCaliCheckBoxChanged and rewrite the
    // command line while it is being typed. The null receiver removes all connections of this
    // signal, so any further one would have to be made again below.
    disconnect(skipCaliCheckBox, &QCheckBox::stateChanged, nullptr, nullptr);
    const SkipCaliState state = skipCaliFromCommandLine(edit->text());
    if (state != SkipCaliState::Keep)
        skipCaliCheckBox->setChecked(state == SkipCaliState::On);
    connect(skipCaliCheckBox, &QCheckBox::stateChanged, this, &TConfigView::skipCaliCheckBoxChanged);
}

void TConfigView::skipCaliCheckBoxChanged()
{
    const QString label = commandLineLabelForKind(viewType);
    if (label.isEmpty())
        return;
    // The entry is ticked even when its editor is empty; only rewriting the text needs something
    // to work on.
    if (QCheckBox *check = fileCheckBoxFor(label))
        check->setChecked(true);
    QLineEdit *edit = fileEditFor(label);
    if (!edit || edit->text().isEmpty())
        return;
    // This comes back through textChanged to commandLineTextChanged, which sets the box with this
    // slot disconnected, so the two do not call each other without end.
    edit->setText(commandLineWithSkipCali(edit->text(), skipCaliCheckBox->isChecked()));
}

void TConfigView::hdmiStatusChanged()
{
    if (!hdmiCheckBox->isChecked())
        return;
    const QString hint = tr("Hint: To use only the HDMI output, do not connect the LCD.");
    if (logTextEdit->toPlainText().split(QLatin1Char('\n')).constLast() == hint)
        return;
    const QString line = QStringLiteral("<font color=green>%1</font>").arg(hint);
    logTextEdit->append(line);
    recordLogLine(line);
}

void TConfigView::applyHdmiVisibility(int type)
{
    // The tick survives hiding, and selectionState reports a hidden option as off.
    if (hdmiCheckBox)
        hdmiCheckBox->setVisible(cpuOffersHdmi(type));
    if (hdmiComboBox)
        hdmiComboBox->setVisible(cpuOffersHdmi(type));
}

void TConfigView::applyOfferedEntry(const QString &label, bool offered)
{
    QLineEdit *edit = fileEditFor(label);
    QCheckBox *check = fileCheckBoxFor(label);
    QPushButton *browse = browerButtonFor(label);
    if (!edit || !check || !browse)
        return;
    // Switching an entry on again does not bring back its path or tick, which were dropped when it
    // was switched off.
    if (offered) {
        edit->setEnabled(true);
        check->setEnabled(true);
        browse->show();
        return;
    }
    // The text has to go as well as the tick, because syncFileCheckBoxes ticks every entry that
    // holds text.
    edit->clear();
    edit->setEnabled(false);
    check->setChecked(false);
    check->setEnabled(false);
    browse->hide();
}

void TConfigView::updateRamdiskEntry()
{
    const QString label = ramdiskLabelForKind(viewType);
    if (!label.isEmpty())
        applyOfferedEntry(label, cpuOffersRamdisk(cpuType()));
}

void TConfigView::updateUserDataEntry()
{
    const QString label = entryLabelForRole(viewType, EntryRole::UserData);
    // User data follows the same processor test as the ramdisk, so both are offered or neither is.
    if (!label.isEmpty())
        applyOfferedEntry(label, cpuOffersRamdisk(cpuType()));
}

void TConfigView::applyEntryRules()
{
    updateRamdiskEntry();
    updateUserDataEntry();
    // Once this is set, loadImagesConfig, refreshUserDataEntry and enableControls repeat the rules
    // after their own changes.
    entryRulesApplied = true;
}

void TConfigView::CpuRecognized()
{
    const int type = cpuType();
    const QString address = defaultRamAddress(type);
    if (ramAddressEdit && !ramAddressEdit->isModified()) {
        // A CPU without a default address gets an empty field and a hint,
        // and the start asks for the address.
        ramAddressEdit->setText(address);
        ramAddressEdit->setPlaceholderText(address.isEmpty() ? tr("hex address") : QString());
    }
    applyHdmiVisibility(type);
    applyEntryRules();
}

void TConfigView::USBNewDeviceAttached(QString HwInfo)
{
    const UserDataKeyChoice choice = chooseUserDataKey(viewType, cpuType(), HwInfo);
    // Another key means another board: the entry must not keep the image
    // chosen for the board before.
    const bool otherKey = choice.key != userDataKey;
    // Stored before the refresh, which reads the key from this field. otherKey covers a return
    // from a sized key to "Android-UserData" without a reload request; reload covers a request
    // under an unchanged key.
    userDataKey = choice.key;
    if (choice.reload || otherKey)
        refreshUserDataEntry();
}
