#include "serialterm/serialportdialog.h"

#include "serialterm/escapewhiletyping.h"
#include "serialterm/filereceivecontrol.h"
#include "serialterm/logcontrols.h"
#include "serialterm/portcontrols.h"
#include "serialterm/portreconnector.h"
#include "serialterm/receiveoptions.h"
#include "serialterm/screenpane.h"
#include "serialterm/screenview.h"
#include "serialterm/scrollbackmenu.h"
#include "serialterm/searchbar.h"
#include "serialterm/sendboxkeys.h"
#include "serialterm/serialport.h"
#include "serialterm/serialtext.h"
#include "serialterm/shownlines.h"
#include "serialterm/speedvalidator.h"
#include "serialterm/terminalmodebar.h"
#include "serialterm/terminalkeys.h"
#include "serialterm/terminalnames.h"
#include "serialterm/terminalrenderer.h"
#include "serialterm/terminalscreen.h"
#include "serialterm/viewkeeper.h"
#include "serialterm/xmodemframing.h"
#include "serialterm/xmodemsender.h"
#include "settings/productinfo.h"
#include "settings/providedports.h"
#include "ui_serialportdialog.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QShortcut>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTimer>

namespace {
constexpr int fileChunkSize = 4096;
// Output goes out no faster than the port drains: while more than this waits
// in the port's output buffer, the next file chunk or automatic send is held
// back, so a slow port cannot make the buffer grow without bound.
constexpr qint64 fileBacklogLimit = fileChunkSize;
constexpr int backlogPollMs = 2;
// Keys typed to a closed port within this time of each other make one hint.
constexpr qint64 droppedKeysPauseMs = 2000;
// A receiver's request seen this long before "Send File" still stands:
// receivers ask again about every ten seconds until they give up.
constexpr qint64 standingRequestMs = 20000;
// How long a receiver started after "Send File" may take to ask.
constexpr int modemStartMs = 60000;

QString echoLine(const QString &what, const QString &content)
{
    return QStringLiteral("<font color=gray>%1: %2</font><br>").arg(what, content.toHtmlEscaped());
}

void addItems(QComboBox *box, const QStringList &texts, const QList<int> &data, int current)
{
    for (int i = 0; i < texts.size(); ++i)
        box->addItem(texts.at(i), data.at(i));
    box->setCurrentIndex(current);
}
}

SerialPortDialog::SerialPortDialog(QWidget *parent) : QDialog(parent), ui(new Ui::SerialPortDialogBase)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    fillBoxes();
    addExtraLayouts();
    addInputKeys();

    ui->queryModeBox->hide();
    ui->label_6->hide();
    ui->sendFileProgressBar->hide();
    ui->timeoutBox->hide();
    ui->label_7->hide();

    // A dialog makes its first button the default one, so Enter typed in
    // the port box or the file path would press "Clear" of the receive box.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    ui->recvEdit->setReadOnly(true);
    // The receive box only ever grows; an undo history would keep every
    // byte ever received.
    ui->recvEdit->setUndoRedoEnabled(false);
    ui->led->turnOff();
    renderer = new TerminalRenderer(ui->recvEdit, maxLineLength, this);
    auto *options = new ReceiveOptions(renderer, ui->recvEdit, this);
    optionsRow->addWidget(options);
    addScreen(options);
    addSearch();

    readTimer = new QTimer(this);
    readTimer->setObjectName(QStringLiteral("readTimer"));
    readTimer->setInterval(40);
    port = new SerialPort(ui->portBox->currentText(), SerialPort::Settings(), SerialPort::Polling);

    connect(ui->baudRateBox, &QComboBox::currentIndexChanged, this, &SerialPortDialog::onBaudRateChanged);
    connect(ui->parityBox, &QComboBox::currentIndexChanged, this, &SerialPortDialog::onParityChanged);
    connect(ui->dataBitsBox, &QComboBox::currentIndexChanged, this, &SerialPortDialog::onDataBitsChanged);
    connect(ui->stopBitsBox, &QComboBox::currentIndexChanged, this, &SerialPortDialog::onStopBitsChanged);
    connect(ui->queryModeBox, &QComboBox::currentIndexChanged, this, &SerialPortDialog::onQueryModeChanged);
    connect(ui->timeoutBox, &QSpinBox::valueChanged, this, &SerialPortDialog::onTimeoutChanged);
    connect(ui->portBox, &QComboBox::editTextChanged, this, &SerialPortDialog::onPortNameChanged);
    connect(ui->openCloseButton, &QPushButton::clicked, this, &SerialPortDialog::onOpenCloseButtonClicked);
    connect(ui->sendButton, &QPushButton::clicked, this, &SerialPortDialog::onSendButtonClicked);
    connect(readTimer, &QTimer::timeout, this, &SerialPortDialog::onReadyRead);
    connect(port, &SerialPort::readyRead, this, &SerialPortDialog::onReadyRead);
    connect(port, &SerialPort::lost, this, &SerialPortDialog::onPortLost);
    addPortAndLogControls();

    setWindowIcon(QIcon(QStringLiteral(":/serialport_icon.png")));

    sendFileTimer = new QTimer(this);
    sendFileTimer->setObjectName(QStringLiteral("sendFileTimer"));
    sendFileTimer->setInterval(0);
    connect(sendFileTimer, &QTimer::timeout, this, &SerialPortDialog::sendFileTimerTimeout);
    autoSendTimer = new QTimer(this);
    autoSendTimer->setObjectName(QStringLiteral("autoSendTimer"));
    autoSendTimer->setInterval(1000);
    connect(autoSendTimer, &QTimer::timeout, this, &SerialPortDialog::autoSendTimerTimeout);

    addProtocolBox();
    addReceiveButton();
    setCodeTexts();
    new TerminalNames(this);
    new EscapeWhileTyping(this);
}

SerialPortDialog::~SerialPortDialog()
{
    // Closing the window takes the focus from a typed speed, which would
    // apply it to the port deleted here.
    ui->baudRateBox->disconnect(this);
    ui->baudRateBox->lineEdit()->disconnect(this);
    closePort();
    delete ui;
    delete port;
    delete sendingStream;
    delete sendingFile;
}

void SerialPortDialog::fillBoxes()
{
    ui->portBox->refresh();
    ui->portBox->setEditable(true);
    // A simulated board's debug UART is the port to watch where there is one.
    const QStringList provided = providedPorts();
    ui->portBox->setCurrentIndex(provided.isEmpty() ? 0 : qMax(0, ui->portBox->findText(provided.first())));

    addItems(ui->baudRateBox, {"1200", "2400", "4800", "9600", "19200", "115200"},
             {1200, 2400, 4800, 9600, 19200, 115200}, 5);
    addItems(ui->dataBitsBox, {"5", "6", "7", "8"}, {5, 6, 7, 8}, 3);
    addItems(ui->parityBox, {"NONE", "ODD", "EVEN"},
             {SerialPort::NoParity, SerialPort::OddParity, SerialPort::EvenParity}, 0);
    addItems(ui->stopBitsBox, {"1", "2"}, {SerialPort::OneStop, SerialPort::TwoStop}, 0);
    addItems(ui->queryModeBox, {"Polling", "EventDriven"}, {SerialPort::Polling, SerialPort::EventDriven}, 0);
    ui->autoSendComboBox->addItems({"500", "1000", "2000", "3000", "5000", "8000"});
    // An interval is typed digit by digit: completing "50" from the list
    // would make it "500".
    ui->autoSendComboBox->setCompleter(nullptr);
    ui->autoSendComboBox->setCurrentIndex(1);
    ui->autoSendTypeComboBox->addItems({QString(), QString()});
    ui->autoSendTypeComboBox->setCurrentIndex(0);
}

void SerialPortDialog::addExtraLayouts()
{
    // The room a larger window gives goes to the boxes and the screen; the
    // settings column keeps its width. Shared out evenly, the left column
    // would get nothing until the window was twice its width.
    ui->horizontalLayout->setStretchFactor(ui->leftColumn, 1);
    optionsRow = new QHBoxLayout;
    optionsRow->setSpacing(6);
    ui->leftColumn->insertLayout(1, optionsRow);
    portExtras = new QVBoxLayout;
    portExtras->setSpacing(6);
    ui->rightColumn->insertLayout(ui->rightColumn->indexOf(ui->verticalSpacer), portExtras);
}

// Any speed can be typed; it applies when typing ends, while the listed ones
// apply when picked.
void SerialPortDialog::addPortAndLogControls()
{
    ui->baudRateBox->setEditable(true);
    ui->baudRateBox->setInsertPolicy(QComboBox::NoInsert);
    ui->baudRateBox->setCompleter(nullptr);
    ui->baudRateBox->setValidator(
        new SpeedValidator([this] { return port->settings().baudRate; }, ui->baudRateBox));
    connect(ui->baudRateBox->lineEdit(), &QLineEdit::editingFinished, this,
            &SerialPortDialog::onBaudRateTyped);
    // Picking the shown item again after a typed speed must bring it back.
    connect(ui->baudRateBox, &QComboBox::activated, this, &SerialPortDialog::onBaudRateChanged);

    portControls = new PortControls(port, this);
    portExtras->addWidget(portControls);
    connect(portControls, &PortControls::failed, this, &SerialPortDialog::appendWarning);
    reconnector = new PortReconnector(&SerialPort::isPresent, this);
    connect(reconnector, &PortReconnector::present, this, &SerialPortDialog::onPortBack);
    connect(reconnector, &PortReconnector::otherDevice, this, &SerialPortDialog::onOtherDevice);
    connect(portControls, &PortControls::reconnectTurnedOff, reconnector, &PortReconnector::stop);

    logControls = new LogControls(this);
    logLines = std::make_unique<ShownLines>(
        [this](const QString &text, const QDateTime &at) { logShownLine(text, at); });
    portExtras->addWidget(logControls);
    optionsRow->addStretch();
    connect(logControls, &LogControls::failed, this, &SerialPortDialog::appendWarning);
}

void SerialPortDialog::addInputKeys()
{
    terminalMode = new TerminalModeBar(ui->recvEdit, this);
    optionsRow->addWidget(terminalMode, 0, Qt::AlignLeft);
    connect(terminalMode, &TerminalModeBar::typed, this, &SerialPortDialog::sendTyped);
    sendKeys = new SendBoxKeys(ui->sendEdit);
    // A click does nothing while the button is disabled, as during "Auto".
    connect(sendKeys, &SendBoxKeys::sendRequested, ui->sendButton, &QPushButton::click);
}

// In terminal mode the receive view is a screen the board draws on; the
// line view comes back with hex, which shows bytes rather than a screen.
void SerialPortDialog::addScreen(ReceiveOptions *options)
{
    screenPane = new ScreenPane(this);
    const int at = ui->leftColumn->indexOf(ui->recvEdit);
    ui->leftColumn->insertWidget(at + 1, screenPane, ui->leftColumn->stretch(at));
    screenPane->hide();
    screenPane->view()->setAccessibleName(tr("Terminal screen"));
    options->applyTo(screenPane->screen());
    ScreenView *view = screenPane->view();
    terminalMode->addView(view, [view] { view->copy(); })->setScreen(screenPane->screen());
    connect(terminalMode, &TerminalModeBar::toggled, this, &SerialPortDialog::showReceiveView);
    connect(ui->displayHEXCheckBox, &QCheckBox::toggled, this, &SerialPortDialog::showReceiveView);
    connect(screenPane->screen(), &TerminalScreen::answered, this, &SerialPortDialog::sendAnswer);
}

void SerialPortDialog::addSearch()
{
    searchBar = new SearchBar([this](const QString &text, bool backward) { return findInView(text, backward); },
                              this);
    searchBar->setObjectName(QStringLiteral("searchBar"));
    ui->leftColumn->insertWidget(ui->leftColumn->indexOf(screenPane) + 1, searchBar);
    connect(searchBar, &SearchBar::closed, this, &SerialPortDialog::clearFound);
    scrollbackMenu = new ScrollbackMenu(ui->recvEdit, screenPane->view(), this);
    connect(scrollbackMenu, &ScrollbackMenu::findRequested, searchBar, &SearchBar::open);
    connect(scrollbackMenu, &ScrollbackMenu::failed, this, &SerialPortDialog::appendWarning);
    connect(scrollbackMenu, &ScrollbackMenu::saved, this, [this](const QString &path) {
        appendNote(tr("The received text was saved to %1.").arg(QDir::toNativeSeparators(path)));
    });
    connect(terminalMode, &TerminalModeBar::findRequested, searchBar, &SearchBar::open);
    // Plain Ctrl+F is the board's key while terminal mode sends keys: the
    // view takes it first, and Ctrl+Shift+F finds there.
    for (const QKeySequence &keys : {QKeySequence(QKeySequence::Find), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)})
        connect(new QShortcut(keys, this), &QShortcut::activated, searchBar, &SearchBar::open);
}

bool SerialPortDialog::screenShown() const
{
    return terminalMode->isOn() && !ui->displayHEXCheckBox->isChecked();
}

// The view coming into sight is given what it missed while the other one
// was shown.
void SerialPortDialog::showReceiveView()
{
    const bool screen = screenShown();
    if (screen != screenPane->isHidden())
        return;
    clearFound();
    ui->recvEdit->setVisible(!screen);
    screenPane->setVisible(screen);
    if (screen) {
        screenPane->screen()->feed(backlog.since(screenAt));
        screenAt = backlog.total();
        if (terminalMode->isOn())
            screenPane->view()->setFocus(Qt::OtherFocusReason);
    } else {
        showInLineView(backlog.since(lineViewAt));
        lineViewAt = backlog.total();
    }
}

bool SerialPortDialog::findInView(const QString &text, bool backward)
{
    if (screenShown())
        return screenPane->view()->find(text, backward);
    QPlainTextEdit *edit = ui->recvEdit;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (edit->find(text, flags))
        return true;
    // Round the end, from the other end of the text.
    const QTextCursor kept = edit->textCursor();
    QTextCursor start(edit->document());
    start.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    edit->setTextCursor(start);
    if (edit->find(text, flags))
        return true;
    edit->setTextCursor(kept);
    return false;
}

void SerialPortDialog::clearFound()
{
    screenPane->view()->clearMatch();
    QTextCursor cursor = ui->recvEdit->textCursor();
    if (cursor.hasSelection()) {
        cursor.clearSelection();
        ui->recvEdit->setTextCursor(cursor);
    }
}

// Texts the code sets; applied again after a language change, which resets
// the form's own texts.
void SerialPortDialog::setCodeTexts()
{
    setWindowTitle(tr("Serial assistant (courtesy of Corvidstone, https://%1)").arg(QLatin1String(makerWebAddress)));
    ui->autoSendTypeComboBox->setItemText(0, tr("The text to be sent"));
    ui->autoSendTypeComboBox->setItemText(1, tr("File"));
    // The form's own text would offer to send while a transfer runs.
    if (sendingFile || (modemSender && modemSender->isRunning()))
        ui->sendFileBtn->setText(tr("Cancel Sending"));
    if (fileReceive)
        fileReceive->setTexts();
    if (protocolBox) {
        protocolBox->setItemText(0, tr("Raw"));
        protocolBox->setToolTip(
            tr("How \"Send File\" sends the file: as it is, or by a protocol the board's receiver answers"));
    }
}

void SerialPortDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        setCodeTexts();
    }
}

void SerialPortDialog::showOpenState()
{
    if (!port->isOpen() && modemSender && modemSender->isRunning())
        modemSender->cancel();
    if (!port->isOpen() && fileReceive && fileReceive->isRunning())
        fileReceive->cancel();
    const bool open = port->isOpen();
    if (open && port->queryMode() == SerialPort::Polling)
        readTimer->start();
    else
        readTimer->stop();
    ui->led->turnOn(open);
    portControls->showPortState();
}

// A transfer running on the port is cancelled while the board can still be
// told, so that its receiver or sender stops at once instead of waiting
// out its own time-outs on a silent line.
void SerialPortDialog::closePort()
{
    if (!port->isOpen())
        return;
    if (modemSender && modemSender->isRunning()) {
        modemSender->cancel();
        modemSender->repeatCancelNow();
    }
    if (fileReceive && fileReceive->isRunning())
        fileReceive->cancel();
    port->device()->waitForBytesWritten(500);
    port->close();
}

void SerialPortDialog::onPortNameChanged(QString)
{
    // The new name is used at the next opening.
    reconnector->stop();
    if (port->isOpen()) {
        closePort();
        showOpenState();
    }
}

void SerialPortDialog::onBaudRateChanged(int idx) { port->setBaudRate(ui->baudRateBox->itemData(idx).toInt()); }

void SerialPortDialog::onBaudRateTyped()
{
    const int baud = ui->baudRateBox->currentText().toInt();
    if (baud <= 0 || baud == port->settings().baudRate)
        return;
    if (port->setBaudRate(baud))
        return;
    appendWarning(tr("The port %1 does not take the speed %2: %3")
                      .arg(port->portName())
                      .arg(baud)
                      .arg(port->controlError()));
    // The box shows the speed the port kept.
    ui->baudRateBox->setEditText(QString::number(port->settings().baudRate));
}

// A framing the open port refuses is said in a line, and the box shows the
// one the port kept, as for a speed.
void SerialPortDialog::onParityChanged(int idx)
{
    const auto parity = SerialPort::Parity(ui->parityBox->itemData(idx).toInt());
    if (parity != port->settings().parity && !port->setParity(parity))
        keepFraming(ui->parityBox, port->settings().parity, SerialPort::ParitySetting, idx);
}

void SerialPortDialog::onDataBitsChanged(int idx)
{
    const int bits = ui->dataBitsBox->itemData(idx).toInt();
    if (bits != port->settings().dataBits && !port->setDataBits(bits))
        keepFraming(ui->dataBitsBox, port->settings().dataBits, SerialPort::DataBits, idx);
}

void SerialPortDialog::onStopBitsChanged(int idx)
{
    const auto stopBits = SerialPort::StopBits(ui->stopBitsBox->itemData(idx).toInt());
    if (stopBits != port->settings().stopBits && !port->setStopBits(stopBits))
        keepFraming(ui->stopBitsBox, port->settings().stopBits, SerialPort::StopBitsSetting, idx);
}

void SerialPortDialog::keepFraming(QComboBox *box, int kept, SerialPort::Setting setting, int refusedIndex)
{
    appendWarning(refusalText(setting, refusedIndex, port->controlError()));
    box->setCurrentIndex(box->findData(kept));
}

// What the port said no to, with the box's item at `index` (or the speed
// chosen) for the value.
QString SerialPortDialog::refusalText(SerialPort::Setting setting, int index, const QString &reason) const
{
    const QString name = port->portName();
    switch (setting) {
    case SerialPort::Speed: break;
    case SerialPort::DataBits:
        return tr("The port %1 does not take %2 data bits: %3")
            .arg(name, ui->dataBitsBox->itemText(index), reason);
    case SerialPort::ParitySetting:
        return tr("The port %1 does not take the parity %2: %3")
            .arg(name, ui->parityBox->itemText(index), reason);
    case SerialPort::StopBitsSetting:
        return tr("The port %1 does not take %2 stop bits: %3")
            .arg(name, ui->stopBitsBox->itemText(index), reason);
    }
    return tr("The port %1 does not take the speed %2: %3")
        .arg(name, QString::number(port->settings().baudRate), reason);
}

// The device opened with its own framing where it took not the one chosen;
// the boxes keep the choice, for a port that takes it.
void SerialPortDialog::reportRefusedSettings()
{
    const SerialPort::Settings chosen = port->settings();
    for (const SerialPort::Refusal &refusal : port->refusedSettings()) {
        int index = 0;
        if (refusal.setting == SerialPort::DataBits)
            index = ui->dataBitsBox->findData(chosen.dataBits);
        else if (refusal.setting == SerialPort::ParitySetting)
            index = ui->parityBox->findData(chosen.parity);
        else if (refusal.setting == SerialPort::StopBitsSetting)
            index = ui->stopBitsBox->findData(chosen.stopBits);
        appendWarning(refusalText(refusal.setting, index, refusal.reason));
    }
}

void SerialPortDialog::onQueryModeChanged(int idx)
{
    port->setQueryMode(SerialPort::QueryMode(ui->queryModeBox->itemData(idx).toInt()));
}

void SerialPortDialog::onTimeoutChanged(int val) { port->setTimeout(val); }

void SerialPortDialog::onOpenCloseButtonClicked()
{
    reconnector->stop();
    if (port->isOpen()) {
        closePort();
    } else {
        port->setPortName(ui->portBox->currentText());
        if (!port->open())
            reportOpenFailure();
        else
            reportRefusedSettings();
    }
    showOpenState();
}

void SerialPortDialog::reportOpenFailure()
{
    QString reason;
    switch (port->openFailure()) {
    case SerialPort::NoSuchPort:
        reason = tr("there is no such port.");
        break;
    case SerialPort::PermissionDenied:
        reason = permissionHint(port->deviceGroup());
        break;
    case SerialPort::PortBusy:
        reason = port->holder().known() ? tr("the port is busy; %1 (process %2) is using it.")
                                              .arg(port->holder().program)
                                              .arg(port->holder().pid)
                                        : tr("the port is busy; another program is using it.");
        break;
    default:
        reason = port->errorString();
        break;
    }
    appendWarning(tr("The port %1 cannot be opened: %2").arg(port->portName(), reason));
}

QString SerialPortDialog::permissionHint(const QString &group)
{
    // Joining root's group is no advice to give.
    if (group.isEmpty() || group == QLatin1String("root"))
        return tr("permission denied.");
    return tr("permission denied. Join the group %1, which owns the device (sudo usermod -aG %1 $USER), "
              "then log in again.")
        .arg(group);
}

// Said even while paused: the user must learn what happened to the port.
// Ended like an echo line, so that whatever comes next starts on a line of
// its own and not in the warning's colour.
void SerialPortDialog::appendWarning(const QString &line)
{
    ui->recvEdit->appendHtml(QStringLiteral("<font color=red>%1</font><br>").arg(line.toHtmlEscaped()));
    if (screenShown())
        screenPane->showNote(line, true);
}

void SerialPortDialog::onPortLost()
{
    showOpenState();
    appendWarning(tr("The port %1 is no longer available and has been closed.").arg(port->portName()));
    if (portControls->reconnects())
        reconnector->watch(port->portName(), port->identity());
}

// A port that is there but does not open yet (its rights not yet set, say)
// is tried again at the next look.
void SerialPortDialog::onPortBack()
{
    if (!port->reopen())
        return;
    reconnector->stop();
    showOpenState();
    appendNote(tr("Reconnected to %1.").arg(port->portName()));
}

void SerialPortDialog::onOtherDevice(const QString &name, const PortIdentity &found)
{
    appendWarning(tr("Another device is now at %1 (%2): it is left alone; the port is opened again when the "
                     "device that was lost comes back.")
                      .arg(name, found.description()));
}

void SerialPortDialog::appendNote(const QString &line)
{
    ui->recvEdit->appendHtml(QStringLiteral("<font color=gray>%1</font><br>").arg(line.toHtmlEscaped()));
    if (screenShown())
        screenPane->showNote(line, false);
}

void SerialPortDialog::logShownLine(const QString &text, const QDateTime &firstByteAt)
{
    logControls->writeLine(text, firstByteAt);
}

bool SerialPortDialog::transferHasPort() const
{
    return (modemSender->isRunning() && !modemSender->waitsForStart()) || fileReceive->isRunning();
}

void SerialPortDialog::onReadyRead()
{
    // Until the receiver asks, the board's output shows and keys go out:
    // the user may start the receiver after "Send File".
    if (transferHasPort() || port->bytesAvailable() <= 0)
        return;
    const QByteArray bytes = port->readAll();
    lastBytesAt.start();
    logControls->writeRaw(bytes);
    if (logControls->logsText()) {
        logLines->setUtf8(renderer->utf8());
        logLines->setInterpreting(renderer->interpreting());
        logLines->feed(bytes);
    }
    backlog.append(bytes);
    if (modemSender->waitsForStart())
        modemSender->noticeStartRequests(bytes);
    // Paused bytes are dropped for both views.
    if (ui->pauseRecvCheckBox->isChecked()) {
        lineViewAt = screenAt = backlog.total();
        return;
    }
    if (screenShown()) {
        screenPane->screen()->feed(bytes);
        screenAt = backlog.total();
    } else {
        showInLineView(bytes);
        lineViewAt = backlog.total();
    }
}

void SerialPortDialog::showInLineView(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (ui->displayHEXCheckBox->isChecked()) {
        QByteArray shown = bytes;
        if (heldCarriageReturn)
            shown.prepend('\r');
        heldCarriageReturn = false;
        if (renderer->timestamps())
            return renderer->receiveHex(shown);
        insertReceived(textToHex(QString::fromLatin1(shown)));
        return;
    }
    if (renderer->interpreting() || renderer->timestamps()) {
        heldCarriageReturn = false;
        return renderer->receive(bytes);
    }
    QString text = renderer->plainText(bytes);
    if (heldCarriageReturn)
        text.prepend(QLatin1Char('\r'));
    heldCarriageReturn = text.endsWith(QLatin1Char('\r'));
    if (heldCarriageReturn)
        text.chop(1);
    insertReceived(text);
}

// One insertion per read, with over-long lines broken so that no block of
// the receive box grows without bound; written at the end past the user's
// cursor, so that their view and selection stay.
void SerialPortDialog::insertReceived(const QString &text)
{
    if (text.isEmpty())
        return;
    const ViewKeeper keeper(ui->recvEdit);
    QTextCursor end(ui->recvEdit->document());
    end.movePosition(QTextCursor::End);
    const int lineLength = end.positionInBlock();
    const QString lines = breakLongLines(text, lineLength, maxLineLength);
    // A burst longer than the box holds would push out everything before
    // its last lines at once; skip laying those out.
    const qsizetype start = lastLinesStart(lines, ui->recvEdit->maximumBlockCount());
    if (start < 0) {
        end.insertText(lines, QTextCharFormat());
    } else {
        ui->recvEdit->clear();
        QTextCursor(ui->recvEdit->document()).insertText(lines.mid(start));
    }
}

void SerialPortDialog::on_clearRecvEditBoxBtn_clicked()
{
    ui->recvEdit->clear();
    screenPane->screen()->clear();
    lineViewAt = screenAt = backlog.total();
}

void SerialPortDialog::appendRecvHtml(const QString &html)
{
    if (ui->pauseRecvCheckBox->isChecked())
        return;
    ui->recvEdit->appendHtml(html);
    const QScrollBar *bar = ui->recvEdit->verticalScrollBar();
    if (ui->autoCleanRecvEditCheckBox->isChecked() && bar->value() > bar->minimum())
        ui->recvEdit->clear();
}

void SerialPortDialog::information(const QString &text)
{
    QMessageBox::information(this, tr("Message"), text, QMessageBox::Ok);
}

bool SerialPortDialog::autoSendsText() const { return ui->autoSendTypeComboBox->currentIndex() == 0; }

void SerialPortDialog::onSendButtonClicked()
{
    if (port->isOpen()) {
        sendKeys->remember(ui->sendEdit->toPlainText());
        sendText();
    } else {
        information(tr("Please open the serial port."));
    }
}

// Keys typed in terminal mode; to a closed port they are dropped, with a
// hint for each burst of them rather than a message box for each key.
void SerialPortDialog::sendTyped(const QByteArray &bytes)
{
    // A key pressed in the middle of an XMODEM block would break the block.
    if (transferHasPort())
        return;
    if (port->isOpen()) {
        port->write(bytes);
        return;
    }
    if (!lastDroppedKey.isValid() || lastDroppedKey.hasExpired(droppedKeysPauseMs)) {
        ui->recvEdit->appendHtml(
            echoLine(tr("Terminal"), tr("the port is closed; typed keys are not sent.")));
        if (screenShown())
            screenPane->showNote(
                QStringLiteral("%1: %2").arg(tr("Terminal"), tr("the port is closed; typed keys are not sent.")), false);
    }
    lastDroppedKey.start();
}

// What the screen answers a board's question (where the cursor is, what
// terminal this is) goes out as typed keys do.
void SerialPortDialog::sendAnswer(const QByteArray &bytes)
{
    if (port->isOpen() && !transferHasPort())
        port->write(bytes);
}

bool SerialPortDialog::sendText()
{
    const bool hex = ui->sendHEXCheckBox->isChecked();
    QString text = ui->sendEdit->toPlainText();
    // Text goes out as typed in terminal mode: its line breaks, and the
    // line end appended, are what Enter sends. Hex is bytes as written.
    const QString ending = QString::fromLatin1(lineEndingBytes(terminalMode->lineEnding()));
    if (!hex)
        text.replace(QLatin1Char('\n'), ending);
    if (ui->autoAddReturnCheckBox->isChecked())
        text += hex ? QStringLiteral(" 0A 0D") : ending;
    const QString content = hex ? hexToText(text) : text;
    bool sent = false;
    if (!content.isEmpty()) {
        QStringEncoder encoder(!hex && renderer->utf8() ? QStringConverter::Utf8 : QStringConverter::Latin1);
        const QByteArray bytes = encoder(content);
        if (encoder.hasError()) {
            appendWarning(tr("The text holds characters that Latin-1 cannot encode; nothing was sent. "
                             "Choose UTF-8 to send it."));
        } else {
            if (ui->showBackCheckBox->isChecked())
                appendRecvHtml(echoLine(tr("Send"), ui->displayHEXCheckBox->isChecked() ? content : text));
            sent = port->write(bytes) > 0;
        }
    }
    if (!ui->autoSendCheckBox->isChecked() && autoSendsText() && ui->autoClearSendEditCheckBox->isChecked())
        ui->sendEdit->clear();
    return sent;
}

void SerialPortDialog::on_clearSendEditBtn_clicked() { ui->sendEdit->clear(); }

void SerialPortDialog::on_sendHEXCheckBox_clicked()
{
    const QString text = ui->sendEdit->toPlainText();
    if (text.isEmpty())
        return;
    ui->sendEdit->setPlainText(ui->sendHEXCheckBox->isChecked() ? textToHex(text) : hexToText(text));
}

void SerialPortDialog::on_sendFileBrowerBtn_clicked()
{
    const QString start = ui->sendFileEdit->text().isEmpty() ? QStringLiteral(".") : ui->sendFileEdit->text();
    const QString path = QFileDialog::getOpenFileName(this, tr("Select File"), start, fileFilter());
    if (!path.isEmpty())
        ui->sendFileEdit->setText(QDir::toNativeSeparators(path));
}

QString SerialPortDialog::fileFilter()
{
#ifdef Q_OS_WIN
    return tr("Files(*.*)");
#else
    // Off Windows many images have no dot in their name (zImage).
    return tr("Files(*)");
#endif
}

void SerialPortDialog::on_sendFileBtn_clicked()
{
    // The protocol picked while a raw transfer runs applies to the next one:
    // the button cancels the running one.
    if (port->isOpen() && ((protocolBox->currentIndex() > 0 && !sendingFile) || modemSender->isRunning()))
        startModemSend();
    else if (port->isOpen())
        startSendFile();
    else
        information(tr("Please open the serial port."));
}

bool SerialPortDialog::startSendFile()
{
    if (!port->isOpen())
        return false;
    if (sendingFile) {
        // The button reads "Cancel Sending" while a transfer runs.
        stopSendFile();
        return false;
    }
    const bool askedByHand = !ui->autoSendCheckBox->isChecked() && !autoSendsText();
    const QString path = ui->sendFileEdit->text();
    if (path.isEmpty()) {
        if (askedByHand)
            information(tr("Please select the file you want to send."));
        return false;
    }
    sendingFile = new QFile(path);
    if (!sendingFile->open(QIODevice::ReadOnly)) {
        if (askedByHand)
            information(tr("File open failed."));
        delete sendingFile;
        sendingFile = nullptr;
        return false;
    }
    // The bar counts in ints: a file past 2 GiB is counted in units of a
    // power of two bytes.
    progressShift = 0;
    while ((sendingFile->size() >> progressShift) > INT_MAX)
        ++progressShift;
    fileBytesRead = 0;
    ui->sendFileProgressBar->setRange(0, int(sendingFile->size() >> progressShift));
    ui->sendFileProgressBar->setValue(0);
    ui->sendFileProgressBar->show();
    ui->sendButton->setEnabled(false);
    ui->sendEdit->setEnabled(false);
    delete sendingStream;
    sendingStream = new QDataStream(sendingFile);
    if (ui->showBackCheckBox->isChecked())
        appendRecvHtml(echoLine(tr("Send File"), path));
    ui->sendFileBtn->setText(tr("Cancel Sending"));
    fileSentByHand = !ui->autoSendCheckBox->isChecked();
    ui->sendFileBrowerBtn->setEnabled(false);
    ui->sendFileEdit->setEnabled(false);
    updateReceiveButton();
    sendFileTimer->setInterval(0);
    sendFileTimer->start();
    return true;
}

void SerialPortDialog::sendFileTimerTimeout()
{
    // The transfer ends when the port has written the last byte, not when
    // the file is read: closing the port earlier would drop what it holds.
    if (port->isOpen() && sendingStream && sendingStream->atEnd() && port->bytesToWrite() > 0) {
        sendFileTimer->setInterval(backlogPollMs);
        return;
    }
    if (port->isOpen() && sendingStream && !sendingStream->atEnd()) {
        if (port->bytesToWrite() > fileBacklogLimit) {
            sendFileTimer->setInterval(backlogPollMs);
            return;
        }
        sendFileTimer->setInterval(0);
        char chunk[fileChunkSize];
        const int read = sendingStream->readRawData(chunk, fileChunkSize);
        if (read >= 0) {
            fileBytesRead += read;
            ui->sendFileProgressBar->setValue(int(fileBytesRead >> progressShift));
            port->write(QByteArray(chunk, read));
            return;
        }
        information(tr("An error occurred during file read."));
    }
    stopSendFile();
}

void SerialPortDialog::stopSendFile()
{
    delete sendingStream;
    sendingStream = nullptr;
    delete sendingFile;
    sendingFile = nullptr;
    sendFileTimer->stop();
    ui->sendFileProgressBar->hide();
    ui->sendFileBtn->setText(tr("Send File"));
    updateReceiveButton();
    // With "Auto" on, a transfer started by hand leaves the widgets as
    // automatic sending has them.
    setSendWidgetsEnabled(!ui->autoSendCheckBox->isChecked());
}

int SerialPortDialog::autoSendInterval() const { return ::autoSendInterval(ui->autoSendComboBox->currentText()); }

void SerialPortDialog::setSendWidgetsEnabled(bool enabled)
{
    ui->clearSendEditBtn->setEnabled(enabled);
    // A transfer the user started keeps its "Cancel Sending" usable when
    // "Auto" is turned on meanwhile.
    // A protocol transfer is always one the user started.
    const bool modemRuns = modemSender && modemSender->isRunning();
    ui->sendFileBtn->setEnabled(enabled || (sendingFile && fileSentByHand) || modemRuns);
    // While a file goes out, "Auto" unchecked only frees "Cancel Sending":
    // a typed send would land in the middle of the file's bytes.
    const bool idle = enabled && !sendingFile && !modemRuns;
    for (QWidget *widget : {static_cast<QWidget *>(ui->sendEdit), static_cast<QWidget *>(ui->sendButton),
                            static_cast<QWidget *>(ui->sendFileBrowerBtn), static_cast<QWidget *>(ui->sendFileEdit)})
        widget->setEnabled(idle);
}

void SerialPortDialog::on_autoSendCheckBox_clicked()
{
    autoSendTimer->stop();
    if (!port->isOpen()) {
        ui->autoSendCheckBox->setChecked(false);
        setSendWidgetsEnabled(true);
        return;
    }
    if (!ui->autoSendCheckBox->isChecked()) {
        setSendWidgetsEnabled(true);
        return;
    }
    if (autoSendsText()) {
        if (ui->sendEdit->toPlainText().isEmpty()) {
            information(tr("Please enter the content you want to send."));
            ui->autoSendCheckBox->setChecked(false);
            return;
        }
        // Automatic sending repeats the box, so it must not be cleared.
        ui->autoClearSendEditCheckBox->setChecked(false);
    } else if (ui->sendFileEdit->text().isEmpty()) {
        information(tr("Please select the file you want to automatically send."));
        ui->autoSendCheckBox->setChecked(false);
        return;
    }
    autoSendTimer->setInterval(autoSendInterval());
    autoSendTimer->start();
    setSendWidgetsEnabled(false);
}

void SerialPortDialog::on_autoSendComboBox_currentIndexChanged(int)
{
    if (ui->autoSendCheckBox->isChecked())
        on_autoSendCheckBox_clicked();
}

void SerialPortDialog::autoSendTimerTimeout()
{
    // Nothing may come between the receiver's answers and the blocks.
    if (modemSender->isRunning())
        return;
    if (!ui->autoSendCheckBox->isChecked())
        return;
    const bool text = autoSendsText();
    const bool nothing = !port->isOpen() || (text && ui->sendEdit->toPlainText().isEmpty())
                         || (!text && ui->sendFileEdit->text().isEmpty());
    bool stop = false;
    if (text && !nothing && port->bytesToWrite() > fileBacklogLimit)
        return; // the port is still busy with earlier sends: skip this tick
    if (text)
        stop = nothing || !sendText();
    else if (nothing)
        stop = true;
    else if (!sendFileTimer->isActive())
        stop = !startSendFile();
    if (stop) {
        ui->autoSendCheckBox->setChecked(false);
        on_autoSendCheckBox_clicked();
    }
}

void SerialPortDialog::addProtocolBox()
{
    protocolBox = new QComboBox(this);
    protocolBox->setObjectName(QStringLiteral("protocolBox"));
    // Its texts are set with the code's other texts.
    protocolBox->addItem(QString());
    protocolBox->addItem(QStringLiteral("XMODEM"), 128);
    protocolBox->addItem(QStringLiteral("XMODEM-1K"), 1024);
    protocolBox->addItem(QStringLiteral("YMODEM"), 1024);
    for (QBoxLayout *layout : findChildren<QBoxLayout *>()) {
        const int at = layout->indexOf(ui->sendFileBtn);
        if (at >= 0)
            layout->insertWidget(at, protocolBox);
    }
    modemSender = new XmodemSender(port->device(), this);
    modemSender->setSharesStart(true);
    modemSender->setTimeouts(modemStartMs, modemStartMs);
    modemStatusLabel = new QLabel(this);
    modemStatusLabel->setObjectName(QStringLiteral("modemStatusLabel"));
    modemStatusLabel->setWordWrap(true);
    modemStatusLabel->setTextFormat(Qt::PlainText);
    modemStatusLabel->setMaximumWidth(260);
    modemStatusLabel->hide();
    for (QBoxLayout *layout : findChildren<QBoxLayout *>()) {
        const int at = layout->indexOf(ui->sendFileProgressBar);
        if (at >= 0)
            layout->insertWidget(at + 1, modemStatusLabel);
    }
    connect(modemSender, &XmodemSender::waitingFor, this, &SerialPortDialog::showModemWait);
    connect(modemSender, &XmodemSender::progress, this, [this](qint64 sent, qint64 total) {
        ui->sendFileProgressBar->setRange(0, int(qMax<qint64>(total, 1)));
        ui->sendFileProgressBar->setValue(int(total == 0 ? 1 : sent));
    });
    connect(modemSender, &XmodemSender::finished, this, &SerialPortDialog::onModemSendFinished);
    // A raw log holds every byte received, the receiver's answers too.
    connect(modemSender, &XmodemSender::received, logControls, &LogControls::writeRaw);
}

// Starts the chosen protocol's transfer of the file, or cancels the one
// that runs.
void SerialPortDialog::startModemSend()
{
    if (modemSender->isRunning()) {
        modemSender->cancel();
        return;
    }
    // The whole file goes into memory; past this a raw send suits better.
    constexpr qint64 maxSize = qint64(64) << 20;
    const QString path = ui->sendFileEdit->text();
    if (path.isEmpty()) {
        information(tr("Please select the file you want to send."));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        information(tr("File open failed."));
        return;
    }
    if (file.size() > maxSize) {
        information(tr("The file is larger than 64 MiB, too large to send by %1; send it as Raw.")
                        .arg(protocolBox->currentText()));
        return;
    }
    const QByteArray data = file.readAll();
    modemFileName = QFileInfo(path).fileName();
    const bool ymodem = protocolBox->currentIndex() == 3;
    appendNote(tr("%1: sending %2 (%3 bytes); start the receiver on the board.")
                   .arg(protocolBox->currentText(), modemFileName)
                   .arg(data.size()));
    setSendWidgetsEnabled(false);
    protocolBox->setEnabled(false);
    ui->sendFileBtn->setEnabled(true);
    ui->sendFileBtn->setText(tr("Cancel Sending"));
    ui->sendFileProgressBar->show();
    receiveFileBtn->setEnabled(false);
    modemSender->start(ymodem ? XmodemSender::Protocol::Ymodem : XmodemSender::Protocol::Xmodem, data,
                       modemFileName, protocolBox->currentData().toInt());
    // A receiver started before the click has asked already.
    const char request = Xmodem::startRequest(backlog.since(backlog.total() - 2));
    if (request && lastBytesAt.isValid() && !lastBytesAt.hasExpired(standingRequestMs))
        modemSender->answerEarlierRequest(request);
}

void SerialPortDialog::showModemWait(XmodemSender::Waiting what)
{
    QString text;
    switch (what) {
    case XmodemSender::Waiting::ForStart:
        text = tr("Waiting for the receiver on the board to ask for the file (U-Boot: loady or loadx; Linux: rb "
                  "or rx). The board's output still shows, and keys still go to it.");
        break;
    case XmodemSender::Waiting::ForHeaderAck: text = tr("Waiting for the receiver to take the file's name and size."); break;
    case XmodemSender::Waiting::ForDataStart: text = tr("Waiting for the receiver to ask for the file's data."); break;
    case XmodemSender::Waiting::ForBlockAck:
        text = modemSender->usesChecksums()
                   ? tr("Sending blocks with 8-bit checksums, as the receiver asked; waiting for it to take each one.")
                   : tr("Sending blocks with CRC-16, as the receiver asked; waiting for it to take each one.");
        break;
    case XmodemSender::Waiting::ForEndAck: text = tr("Waiting for the receiver to confirm the end of the file."); break;
    case XmodemSender::Waiting::ForNextFile: text = tr("Waiting for the receiver to ask for the next file."); break;
    case XmodemSender::Waiting::ForBatchEndAck: text = tr("Waiting for the receiver to confirm the end of the batch."); break;
    }
    modemStatusLabel->setText(text);
    modemStatusLabel->setVisible(modemSender->isRunning());
}

void SerialPortDialog::addReceiveButton()
{
    receiveFileBtn = new QPushButton(this);
    receiveFileBtn->setObjectName(QStringLiteral("receiveFileBtn"));
    receiveFileBtn->setAutoDefault(false);
    for (QBoxLayout *layout : findChildren<QBoxLayout *>()) {
        const int at = layout->indexOf(ui->sendFileBtn);
        if (at >= 0)
            layout->insertWidget(at + 1, receiveFileBtn);
    }
    fileReceive = new FileReceiveControl(port->device(), receiveFileBtn, this);
    connect(receiveFileBtn, &QPushButton::clicked, this, &SerialPortDialog::onReceiveClicked);
    connect(fileReceive, &FileReceiveControl::note, this, &SerialPortDialog::appendNote);
    connect(fileReceive, &FileReceiveControl::warning, this, &SerialPortDialog::appendWarning);
    connect(fileReceive->fileReceiver(), &XmodemReceiver::received, logControls, &LogControls::writeRaw);
    connect(fileReceive->fileReceiver(), &XmodemReceiver::progress, this, [this](qint64 got, qint64 total) {
        ui->sendFileProgressBar->setRange(0, total > 0 ? int(qMin<qint64>(total, INT_MAX)) : 0);
        if (total > 0)
            ui->sendFileProgressBar->setValue(int(qMin(got, total)));
    });
    connect(fileReceive, &FileReceiveControl::started, this, [this] {
        setSendWidgetsEnabled(false);
        ui->sendFileBtn->setEnabled(false);
        protocolBox->setEnabled(false);
        ui->sendFileProgressBar->setRange(0, 0);
        ui->sendFileProgressBar->show();
        modemStatusLabel->setText(tr("Waiting for the sender on the board, then receiving."));
        modemStatusLabel->show();
    });
    connect(fileReceive, &FileReceiveControl::ended, this, &SerialPortDialog::onReceiveEnded);
    connect(protocolBox, &QComboBox::currentIndexChanged, this, &SerialPortDialog::updateReceiveButton);
    updateReceiveButton();
}

// Receiving needs a protocol (raw bytes have no end to tell) and a port
// that no transfer is using.
void SerialPortDialog::updateReceiveButton()
{
    if (!receiveFileBtn)
        return;
    const bool protocol = protocolBox->currentIndex() > 0;
    receiveFileBtn->setEnabled(fileReceive->isRunning()
                               || (protocol && !modemSender->isRunning() && !sendingFile));
}

void SerialPortDialog::onReceiveClicked()
{
    if (!port->isOpen() && !fileReceive->isRunning()) {
        information(tr("Please open the serial port."));
        return;
    }
    const bool ymodem = protocolBox->currentIndex() == 3;
    fileReceive->startOrCancel(this, ymodem ? XmodemReceiver::Protocol::Ymodem : XmodemReceiver::Protocol::Xmodem,
                               protocolBox->currentText());
}

void SerialPortDialog::onReceiveEnded()
{
    ui->sendFileProgressBar->hide();
    modemStatusLabel->hide();
    ui->sendFileBtn->setEnabled(true);
    protocolBox->setEnabled(true);
    updateReceiveButton();
    setSendWidgetsEnabled(!ui->autoSendCheckBox->isChecked());
    onReadyRead();
}

void SerialPortDialog::onModemSendFinished(bool ok, const QString &reason)
{
    const QString protocol = protocolBox->currentText();
    if (ok)
        appendNote(tr("%1: %2 sent.").arg(protocol, modemFileName));
    else
        appendWarning(tr("%1: sending %2 failed: %3").arg(protocol, modemFileName, reason));
    ui->sendFileProgressBar->hide();
    modemStatusLabel->hide();
    ui->sendFileBtn->setText(tr("Send File"));
    protocolBox->setEnabled(true);
    updateReceiveButton();
    setSendWidgetsEnabled(!ui->autoSendCheckBox->isChecked());
    // What the board printed once its receiver was done.
    onReadyRead();
}
