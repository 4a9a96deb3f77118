#include "serialterm/logcontrols.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

namespace {
// Room for a file name of about this many characters before it is elided.
constexpr int shownNameLength = 28;

QString askSaveFile(QWidget *parent, const QString &suggested)
{
    // The log is added to an existing file, so there is nothing to confirm.
    return QFileDialog::getSaveFileName(parent, LogControls::tr("Log File"), suggested, QString(), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}
}

LogControls::LogControls(QWidget *parent)
    : QWidget(parent), button(new QPushButton(this)), modeBox(new QComboBox(this)),
      fileLabel(new QLabel(this)), askFile(askSaveFile)
{
    button->setObjectName(QStringLiteral("logButton"));
    modeBox->setObjectName(QStringLiteral("logModeBox"));
    fileLabel->setObjectName(QStringLiteral("logFileLabel"));
    button->setAutoDefault(false);
    modeBox->addItem(QString(), TerminalLog::RawBytes);
    modeBox->addItem(QString(), TerminalLog::TextLines);
    fileLabel->setTextFormat(Qt::PlainText);
    fileLabel->setMinimumWidth(fileLabel->fontMetrics().averageCharWidth() * shownNameLength);

    // Two rows, to fit the terminal's narrow right column.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button, 0, 0);
    layout->addWidget(modeBox, 0, 1);
    layout->addWidget(fileLabel, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    connect(button, &QPushButton::clicked, this, &LogControls::onButtonClicked);
    setTexts();
}

void LogControls::setFileAsker(FileAsker asker) { askFile = std::move(asker); }

void LogControls::setTexts()
{
    button->setText(log.isOpen() ? tr("Stop Log") : tr("Start Log…"));
    modeBox->setItemText(0, tr("Raw bytes"));
    modeBox->setItemText(1, tr("Text with timestamps"));
}

void LogControls::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setTexts();
}

QString LogControls::suggestedPath(const QDateTime &now)
{
    return QDir::home().filePath(
        QStringLiteral("tessalink-%1.log").arg(now.toString(QStringLiteral("yyyyMMdd-hhmmss"))));
}

void LogControls::onButtonClicked()
{
    if (log.isOpen())
        stop();
    else
        start();
}

void LogControls::start()
{
    const QString path = askFile(this, suggestedPath(QDateTime::currentDateTime()));
    if (path.isEmpty())
        return;
    if (!log.open(path, TerminalLog::Mode(modeBox->currentData().toInt()))) {
        emit failed(tr("The log file %1 cannot be opened: %2")
                        .arg(QDir::toNativeSeparators(path), log.errorString()));
        return;
    }
    showFile();
}

void LogControls::stop()
{
    log.close();
    showFile();
}

void LogControls::writeRaw(const QByteArray &bytes) { checkWritten(log.writeRaw(bytes)); }

void LogControls::writeLine(const QString &text, const QDateTime &at)
{
    checkWritten(log.writeLine(text, at));
}

void LogControls::checkWritten(bool written)
{
    if (written)
        return;
    showFile();
    emit failed(
        tr("Logging to %1 has stopped: %2").arg(QDir::toNativeSeparators(log.fileName()), log.errorString()));
}

void LogControls::showFile()
{
    const bool logging = log.isOpen();
    setTexts();
    modeBox->setEnabled(!logging);
    const QString path = QDir::toNativeSeparators(log.fileName());
    const QString name = logging ? QFileInfo(log.fileName()).fileName() : QString();
    fileLabel->setText(fileLabel->fontMetrics().elidedText(name, Qt::ElideMiddle, fileLabel->minimumWidth()));
    // A tool tip that looks like markup is shown as markup: such a path is
    // given escaped, which the tip then shows as it is.
    fileLabel->setToolTip(!logging ? QString() : Qt::mightBeRichText(path) ? path.toHtmlEscaped() : path);
}
