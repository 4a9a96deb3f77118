#include "mainwindow/windowaccessibility.h"

#include "flashing/flashsteps.h"
#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/thomeview.h"
#include "mainwindow/tmainwidget.h"
#include "widgets/namedcomboaccessible.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextEdit>

namespace {
// "Linux Kernel: " -> "Linux Kernel"
QString entryName(const QString &label)
{
    QString name = label.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}
}

void nameViewControls(TConfigView *view)
{
    installNamedComboAccessibility();
    const QString commandLine = commandLineLabelForKind(view->viewType);
    for (int i = 0; i < view->fileLabels.size(); ++i) {
        const QString &label = view->fileLabels.at(i);
        if (label == commandLine) {
            view->fileEdits.at(i)->setAccessibleName(entryName(label));
            continue;
        }
        //: A path field, named after its entry, e.g. "Linux Kernel: path".
        view->fileEdits.at(i)->setAccessibleName(
            QCoreApplication::translate("WindowAccessibility", "%1: path").arg(entryName(label)));
        //: The "..." button beside a path field.
        view->browerButtons.at(i)->setAccessibleName(
            QCoreApplication::translate("WindowAccessibility", "Browse for %1").arg(entryName(label)));
    }
    if (view->hdmiComboBox)
        nameComboBox(view->hdmiComboBox,
                     QCoreApplication::translate("WindowAccessibility", "HDMI resolution"));
    if (view->ramAddressEdit) {
        view->ramAddressLabel->setBuddy(view->ramAddressEdit);
        view->ramAddressEdit->setAccessibleName(
            QCoreApplication::translate("WindowAccessibility", "RAM address of the user bin"));
    }
    view->logTextEdit->setAccessibleName(QCoreApplication::translate("WindowAccessibility", "Log"));
    view->progressBar->setAccessibleName(QCoreApplication::translate("WindowAccessibility", "Progress"));
}

void nameWindowControls(TMainWidget *window)
{
    BurnSystemWidget *page = window->burnSystemWidget;
    for (QWidget *view : std::as_const(page->views)) {
        if (auto *configView = qobject_cast<TConfigView *>(view))
            nameViewControls(configView);
    }
    page->homeView->webView->setAccessibleName(
        QCoreApplication::translate("WindowAccessibility", "Home page"));
}
