#pragma once

#include <QFont>
#include <QString>

#include <memory>

class QSettings;
class QTranslator;
class QWidget;

// The whole start-up: single-instance guard, application object, settings,
// language and font, main window, event loop and orderly end. Returns the
// event loop's exit code, or 0 when another copy is running (that copy is
// asked to bring its window to the front).
int runTessalink(int argc, char *argv[]);

// The application font: "微软雅黑" at `pointSize`, normal weight, upright.
QFont applicationFont(int pointSize);

// Loads the catalogue "language-cn" from `directory` into `translator` and
// installs it. When it cannot be loaded, says so in a message box and leaves
// the interface untranslated. Returns whether it was installed.
bool installChineseTranslation(QTranslator &translator, const QString &directory);

// Reads language and font size from `settings` (open on group "General"),
// taking what it lacks from `fallback` (open on the same group) when given,
// sets the application font and `chineseUi`, and in Chinese mode installs
// `translator` with the catalogue from `translationDirectory`.
void applyLanguageAndFont(const QSettings &settings, QTranslator &translator, const QString &translationDirectory,
                          const QSettings *fallback = nullptr);

// The main window, without a parent.
std::unique_ptr<QWidget> createMainWindow();

// Shows `window`, restored if it was minimised, above the other windows and
// with the keyboard focus, as a second copy of the program asks.
void bringToFront(QWidget *window);
