#pragma once
// The serial terminal: one serial port, a receive box, a send box with
// automatic repetition, and file sending.

#include <QDialog>
#include <QElapsedTimer>

#include <memory>

#include "serialterm/bytebacklog.h"
#include "serialterm/serialport.h"

#include "serialterm/xmodemsender.h"

#include <QElapsedTimer>

class FileReceiveControl;
class QLabel;
class QPushButton;
class LogControls;
class PortControls;
class PortReconnector;
class ReceiveOptions;
class ScreenPane;
class ScrollbackMenu;
class SearchBar;
class TerminalModeBar;
struct PortIdentity;
class QComboBox;
class QDataStream;
class ShownLines;
class QDateTime;
class QFile;
class QHBoxLayout;
class QVBoxLayout;
class QTimer;
class SendBoxKeys;
class SerialPort;
class TerminalRenderer;
class XmodemSender;

namespace Ui {
class SerialPortDialogBase;
}

class SerialPortDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SerialPortDialog(QWidget *parent = nullptr);
    ~SerialPortDialog() override;

    // Appends one line of rich text to the receive box, unless "Pause" is
    // checked; the caller escapes what must not be taken as markup.
    void appendRecvHtml(const QString &html);

    // Lines of received text are broken once they grow this long, so that
    // data without line breaks keeps the receive box fast.
    static constexpr int maxLineLength = 2000;

    // What writes received data into the receive box; its lineFinished()
    // tells of every line as shown.
    TerminalRenderer *terminalRenderer() const { return renderer; }
    // The receive side of terminal mode.
    ScreenPane *screen() const { return screenPane; }
    ScrollbackMenu *scrollback() const { return scrollbackMenu; }
    FileReceiveControl *fileReceiving() const { return fileReceive; }

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void onPortNameChanged(QString name);
    void onBaudRateChanged(int idx);
    void onParityChanged(int idx);
    void onDataBitsChanged(int idx);
    void onStopBitsChanged(int idx);
    void onQueryModeChanged(int idx);
    void onTimeoutChanged(int val);
    void onOpenCloseButtonClicked();
    void onReadyRead();
    void on_clearRecvEditBoxBtn_clicked();

    void onSendButtonClicked();
    void on_clearSendEditBtn_clicked();
    void on_sendHEXCheckBox_clicked();
    void on_sendFileBrowerBtn_clicked();
    void on_sendFileBtn_clicked();
    void sendFileTimerTimeout();
    void on_autoSendCheckBox_clicked();
    void on_autoSendComboBox_currentIndexChanged(int index);
    void autoSendTimerTimeout();

    void onPortLost();
    void onBaudRateTyped();
    void onPortBack();
    void onOtherDevice(const QString &name, const PortIdentity &found);
    // Writes a line of received text, as shown, to a text log.
    void logShownLine(const QString &text, const QDateTime &firstByteAt);

private:
    void fillBoxes();
    void addExtraLayouts();
    void addPortAndLogControls();
    void addInputKeys();
    void addScreen(ReceiveOptions *options);
    void addSearch();
    bool screenShown() const;
    void showReceiveView();
    void showInLineView(const QByteArray &bytes);
    bool findInView(const QString &text, bool backward);
    void clearFound();
    void sendTyped(const QByteArray &bytes);
    void sendAnswer(const QByteArray &bytes);
    void setCodeTexts();
    void showOpenState();
    void closePort();
    void reportOpenFailure();
    void reportRefusedSettings();
    QString refusalText(SerialPort::Setting setting, int index, const QString &reason) const;
    void keepFraming(QComboBox *box, int kept, SerialPort::Setting setting, int refusedIndex);
    static QString permissionHint(const QString &group);
    void appendWarning(const QString &line);
    void appendNote(const QString &line);
    static QString fileFilter();
    void insertReceived(const QString &text);
    void information(const QString &text);
    bool sendText();
    bool startSendFile();
    void stopSendFile();
    int autoSendInterval() const;
    void setSendWidgetsEnabled(bool enabled);
    bool autoSendsText() const;
    void addProtocolBox();
    void startModemSend();
    void onModemSendFinished(bool ok, const QString &reason);
    void showModemWait(XmodemSender::Waiting what);
    void addReceiveButton();
    void onReceiveClicked();
    void onReceiveEnded();
    void updateReceiveButton();
    // A protocol transfer has the port: nothing else may write to it.
    bool transferHasPort() const;

    Ui::SerialPortDialogBase *ui;
    // Where the terminal's additions to the form sit: a row of options under
    // the receive box's row, and the free space of the right column under
    // the open button.
    QHBoxLayout *optionsRow = nullptr;
    QVBoxLayout *portExtras = nullptr;
    PortControls *portControls = nullptr;
    PortReconnector *reconnector = nullptr;
    TerminalModeBar *terminalMode = nullptr;
    ScreenPane *screenPane = nullptr;
    SearchBar *searchBar = nullptr;
    ScrollbackMenu *scrollbackMenu = nullptr;
    // What was received, for the view that was not shown meanwhile; and
    // how far each view has shown it.
    ByteBacklog backlog;
    qint64 lineViewAt = 0;
    qint64 screenAt = 0;
    LogControls *logControls = nullptr;
    // The received lines as shown, for a text log: fed with every byte, so
    // the log keeps what Pause or hex leave out of the box.
    std::unique_ptr<ShownLines> logLines;
    SendBoxKeys *sendKeys = nullptr;
    // When a key typed in terminal mode last met a closed port.
    QElapsedTimer lastDroppedKey;
    QTimer *readTimer;
    SerialPort *port;
    QFile *sendingFile = nullptr;
    QDataStream *sendingStream = nullptr;
    QTimer *sendFileTimer;
    QTimer *autoSendTimer;
    // Bytes of the file read so far, and the right shift that brings the
    // file's size into the progress bar's int range.
    qint64 fileBytesRead = 0;
    int progressShift = 0;
    bool fileSentByHand = false;
    // A carriage return that ended the last read, held back in case a line
    // feed starts the next one: the box would show CR and LF apart as two
    // line breaks.
    bool heldCarriageReturn = false;
    // Writes received data as a line terminal shows it, unless the old
    // plain display is chosen.
    TerminalRenderer *renderer = nullptr;
    // Sending a file by XMODEM or YMODEM instead of as raw bytes; while it
    // runs, the sender and not the receive box reads the port.
    QComboBox *protocolBox = nullptr;
    XmodemSender *modemSender = nullptr;
    QString modemFileName;
    // What the sender waits for, while it runs.
    QLabel *modemStatusLabel = nullptr;
    QPushButton *receiveFileBtn = nullptr;
    FileReceiveControl *fileReceive = nullptr;
    // When the port last gave bytes: a receiver's request among them is
    // still standing if it came shortly before "Send File".
    QElapsedTimer lastBytesAt;
};
