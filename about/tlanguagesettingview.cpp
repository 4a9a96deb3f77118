#include "about/tlanguagesettingview.h"

#include "settings/appsettings.h"
#include "settings/settingsfile.h"
#include "settings/textfile.h"
#include "widgets/plainmessagebox.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

bool writeLanguageSetting(const QString &path, const QString &language)
{
    // Only a regular file is written, in one step; a link keeps its place.
    if (!writeSettingsFile(path, {{QStringLiteral("General/language"), language}}))
        return false;
    // A fresh reader sees what really is on disk.
    const QSettings check(path, QSettings::IniFormat);
    return check.status() == QSettings::NoError
           && check.value(QStringLiteral("General/language")).toString() == language;
}

TLanguageSettingView::TLanguageSettingView(QWidget *parent) : QWidget(parent)
{
    const QString style = readTextFile(QStringLiteral(":/button_onekeybutton.css"));
    cnButton = new QPushButton(QStringLiteral("中文"), this);
    cnButton->setGeometry(120, 200, 180, 40);
    cnButton->setStyleSheet(style);
    connect(cnButton, &QPushButton::clicked, this, &TLanguageSettingView::cnButtonClicked);
    enButton = new QPushButton(QStringLiteral("English"), this);
    enButton->setGeometry(340, 200, 180, 40);
    enButton->setStyleSheet(style);
    connect(enButton, &QPushButton::clicked, this, &TLanguageSettingView::enButtonClicked);
}

bool TLanguageSettingView::saveLanguage(QString language)
{
    return writeLanguageSetting(settingsFilePath(), language);
}

void TLanguageSettingView::enButtonClicked()
{
    choose(QStringLiteral("en"), 0, QStringLiteral("Ready, Please restart Tessalink."));
}

void TLanguageSettingView::cnButtonClicked()
{
    choose(QStringLiteral("cn"), 1, QStringLiteral("请重新启动一下Tessalink."));
}

void TLanguageSettingView::choose(const QString &language, int chinese, const QString &restartMessage)
{
    if (!saveLanguage(language)) {
        // A choice that is not stored would be lost at the restart the
        // message asks for, so nothing changes and the user learns why.
        showPlainInformation(this, tr("Message"),
                             tr("Cannot write the settings file \"%1\"; the language was not changed.")
                                 .arg(QDir::toNativeSeparators(settingsFilePath())));
        return;
    }
    chineseUi = chinese;
    QMessageBox::information(this, tr("Message"), restartMessage);
}
