#include "app/startup.h"

#include "app/singleinstanceguard.h"
#include "app/startupsettings.h"
#include "process/terminationsignals.h"
#include "sim/usbbackendchoice.h"
#include "mainwindow/tmainwidget.h"
#include "settings/appsettings.h"
#include "settings/sessionlog.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTranslator>
#include <QWidget>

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
    chineseUi = startup.chinese ? 1 : 0;
}

namespace {
// The read-only file beside the program, on group "General", or nothing.
std::unique_ptr<QSettings> openFallbackSettings(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->beginGroup(QStringLiteral("General"));
    return settings;
}
}

std::unique_ptr<QWidget> createMainWindow()
{
    return std::make_unique<TMainWidget>();
}

int runTessalink(int argc, char *argv[])
{
    const SingleInstanceGuard guard(QStringLiteral("LoxKey"), QStringLiteral("CorvidstoneTessalink"));
    if (guard.anotherCopyRuns())
        return 0;

    useUsbBackendFromEnvironment();
    QApplication app(argc, argv);
    TerminationSignals terminationSignals;
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("General"));
    const std::unique_ptr<QSettings> fallback = openFallbackSettings(fallbackSettingsFilePath());
    QTranslator translator;
    applyLanguageAndFont(settings, translator, applicationDirectory(), fallback.get());
    QApplication::setQuitOnLastWindowClosed(true);
    SessionLog log(SessionLog::defaultDirectory());
    sessionLog = &log;

    std::unique_ptr<QWidget> window = createMainWindow();
    window->show();
    const int exitCode = QApplication::exec();
    window.reset();
    sessionLog = nullptr;
    return exitCode;
}
