#include "app/startup.h"

#include "app/imagesdirectorypreset.h"
#include "app/informationrequest.h"
#include "app/instancemessenger.h"
#include "app/singleinstanceguard.h"
#include "app/startupsettings.h"
#include "boardlink/boardlink.h"
#include "flashing/boardlogrecorder.h"
#include "mainwindow/suspendwhileflashing.h"
#include "mainwindow/tmainwidget.h"
#include "mainwindow/viewmemory.h"
#include "mainwindow/windowfit.h"
#include "process/terminationsignals.h"
#include "settings/appsettings.h"
#include "settings/productinfo.h"
#include "settings/rememberedsettings.h"
#include "settings/sessionlog.h"
#include "sim/usbbackendchoice.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <optional>

QFont applicationFont(int pointSize)
{
    return QFont(QStringLiteral("微软雅黑"), pointSize, QFont::Normal, false);
}

bool installChineseTranslation(QTranslator &translator, const QString &directory)
{
    if (translator.load(QStringLiteral("language-cn"), directory)) {
        QCoreApplication::installTranslator(&translator);
        return true;
    }
    QMessageBox::information(nullptr, QStringLiteral("Message"), QStringLiteral("Load language-cn.qm failed!"));
    return false;
}

void applyLanguageAndFont(const QSettings &settings, QTranslator &translator, const QString &translationDirectory,
                          const QSettings *fallback)
{
    const StartupSettings startup = readStartupSettings(settings, fallback);
    QApplication::setFont(applicationFont(startup.fontSize));
    if (startup.chinese)
        installChineseTranslation(translator, translationDirectory);
    // Follows the setting even when the catalogue could not be loaded.
    chineseUi = startup.chinese ? 1 : 0;
}

namespace {
// The read-only file beside the program, on group "General", or nothing.
std::unique_ptr<QSettings> openFallbackSettings(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    auto settings = std::make_unique<QSettings>(settingsFileToRead(path), QSettings::IniFormat);
    settings->beginGroup(QStringLiteral("General"));
    return settings;
}
}

std::unique_ptr<QWidget> createMainWindow()
{
    auto window = std::make_unique<TMainWidget>();
    // Each does nothing where the program keeps no session log or no
    // remembered settings (tests).
    new BoardLogRecorder(boardLink, window.get());
    new ViewMemory(window->burnSystemWidget);
    return window;
}

void bringToFront(QWidget *window)
{
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

namespace {
// Under TESSALINK_REPORT_RAISE, what a raise request left of the window, on
// stderr: tests of the real program read it there.
void reportRaise(const QWidget *window)
{
    if (qEnvironmentVariableIsSet("TESSALINK_REPORT_RAISE"))
        std::fprintf(stderr, "Raise request: window %s, %s\n", window->isVisible() ? "visible" : "hidden",
                     window->isMinimized() ? "minimised" : "not minimised");
}
}

int runTessalink(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<int> answered = answerInformationRequest(arguments, stdout))
        return *answered;

    const SingleInstanceGuard guard(QStringLiteral("LoxKey"), QStringLiteral("CorvidstoneTessalink"));
    if (guard.anotherCopyRuns()) {
        // Whether or not the running copy took the request, this one ends.
        InstanceMessenger::askToRaise(InstanceMessenger::defaultName());
        return 0;
    }

    useUsbBackendFromEnvironment();
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopId));
    TerminationSignals terminationSignals;
    const QString settingsPath = settingsFilePath();
    QSettings settings(settingsFileToRead(settingsPath), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("General"));
    const std::unique_ptr<QSettings> fallback = openFallbackSettings(fallbackSettingsFilePath());
    QTranslator translator;
    applyLanguageAndFont(settings, translator, applicationDirectory(), fallback.get());
    QApplication::setQuitOnLastWindowClosed(true);
    SessionLog log(SessionLog::defaultDirectory());
    sessionLog = &log;
    RememberedSettings remembered(settingsPath);
    rememberedSettings = &remembered;
    // The directory picked in an earlier run, unless one is given for this run.
    ImagesDirectoryPreset::apply(ViewMemory::rememberedImagesDirectory());
    ImagesDirectoryPreset::applyFromEnvironment();

    std::unique_ptr<QWidget> window = createMainWindow();
    new SuspendWhileFlashing(window.get());
    auto fit = std::make_unique<WindowFit>(window.get());
    InstanceMessenger messenger(InstanceMessenger::defaultName());
    QObject::connect(&messenger, &InstanceMessenger::raiseRequested, window.get(), [shown = fit.get()] {
        bringToFront(shown->topLevel());
        reportRaise(shown->topLevel());
    });
    fit->show();
    const int exitCode = QApplication::exec();
    remembered.flush();
    rememberedSettings = nullptr;
    fit.reset();
    window.reset();
    sessionLog = nullptr;
    return exitCode;
}
