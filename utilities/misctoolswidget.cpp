#include "utilities/misctoolswidget.h"

#include "settings/appsettings.h"
#include "utilities/appbutton.h"
#include "widgets/artwork.h"
#include "widgets/plainmessagebox.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

namespace {
constexpr int buttonSpacing = 40;
}

QString toolFileName(const QString &baseName)
{
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

QString toolPathBeside(const QString &directory, const QString &fileName)
{
    return withTrailingSeparator(directory) + fileName;
}

QString locateTool(const QString &directory, const QString &fileName, bool searchPath)
{
    const QString beside = toolPathBeside(directory, fileName);
    // A directory of the same name does not count as the tool.
    if (QFileInfo(beside).isFile())
        return beside;
    // Empty when nothing is found, which the caller takes as "not found".
    return searchPath ? QStandardPaths::findExecutable(fileName) : QString();
}

MiscToolsWidget::MiscToolsWidget(QWidget *parent) : QWidget(parent)
{
    background = artworkPixmap(QStringLiteral(":/viewbackground.png"));
    const QPixmap cardScribe = artworkPixmap(QStringLiteral(":/cardscribe.png"));
    const QPixmap putty = artworkPixmap(QStringLiteral(":/putty.png"));
    cardScribeButton = new AppButton(tr("CardScribe"), cardScribe, cardScribe, this);
    puttyButton = new AppButton(QStringLiteral("putty"), putty, putty, this);
    appButtons << cardScribeButton << puttyButton;
    connect(cardScribeButton, &QAbstractButton::clicked, this, &MiscToolsWidget::openWindowApps);
    connect(puttyButton, &QAbstractButton::clicked, this, &MiscToolsWidget::openWindowApps);
}

void MiscToolsWidget::paintEvent(QPaintEvent *)
{
    // The picture is narrower than the page: draw it again flush right so
    // that its right part fills the rest.
    QPainter painter(this);
    painter.drawPixmap(0, 0, background);
    painter.drawPixmap(width() - background.deviceIndependentSize().toSize().width(), 0, background);
}

void MiscToolsWidget::resizeEvent(QResizeEvent *)
{
    // Each step adds the button's own width: a first button 64 wide sits at 40 and the next at 40
    // + 64 + 40 = 144.
    int x = buttonSpacing;
    for (QWidget *button : std::as_const(appButtons)) {
        button->move(x, buttonSpacing);
        x += button->width() + buttonSpacing;
    }
}

void MiscToolsWidget::openWindowApps()
{
    const QString directory = applicationDirectory();
    QString fileName;
    bool searchPath = false;
    if (sender() == cardScribeButton) {
        fileName = toolFileName(QStringLiteral("CardScribe"));
    } else if (sender() == puttyButton) {
        fileName = toolFileName(QStringLiteral("putty"));
        searchPath = true;   // a terminal program is often installed system-wide
    }
    const QString path = fileName.isEmpty() ? QString() : locateTool(directory, fileName, searchPath);
    if (!path.isEmpty()) {
        // Started on its own, in our working directory; we neither wait for
        // it nor keep track of it.
        if (!QProcess::startDetached(path, {}))
            qWarning("Cannot start %s", qPrintable(path));
        return;
    }
    // Names only the place beside the application, even when the search path was tried too.
    const QString lookedFor = fileName.isEmpty() ? QString() : toolPathBeside(directory, fileName);
    showPlainInformation(nullptr, tr("not found"), QDir::toNativeSeparators(lookedFor));
}
