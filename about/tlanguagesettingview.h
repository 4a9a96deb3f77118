#pragma once
// Lets the user choose the interface language for the next start.

#include <QString>
#include <QWidget>

class QPushButton;

// Writes General/language = `language` into the INI file at `path`, keeping
// its other keys, and reads it back. False when the file could not be
// written or does not hold the value afterwards.
bool writeLanguageSetting(const QString &path, const QString &language);

class TLanguageSettingView : public QWidget
{
    Q_OBJECT
public:
    explicit TLanguageSettingView(QWidget *parent);

    // Stores the choice in the settings file; false when that failed.
    bool saveLanguage(QString language);

    QPushButton *enButton = nullptr;
    QPushButton *cnButton = nullptr;

private slots:
    void enButtonClicked();
    void cnButtonClicked();

private:
    void choose(const QString &language, int chinese, const QString &restartMessage);
};
