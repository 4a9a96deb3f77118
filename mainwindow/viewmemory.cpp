#include "mainwindow/viewmemory.h"

#include "boardlink/boardlink.h"
#include "boardlink/cputype.h"
#include "flashing/imagesdirectory.h"
#include "flashing/tconfigview.h"
#include "mainwindow/burnsystemwidget.h"
#include "mainwindow/menubutton.h"
#include "mainwindow/tmenu.h"
#include "settings/rememberedsettings.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {
const char *const systemViews[] = {"androidView", "winCEView",    "linuxView",
                                   "ubuntuView",  "nonOSViewRun", "nonOSViewInstall"};

bool isSystemView(const QString &name)
{
    for (const char *view : systemViews) {
        if (name == QLatin1String(view))
            return true;
    }
    return false;
}

QList<TConfigView *> userBinViews(const BurnSystemWidget *page)
{
    return {page->nonOSViewRun, page->nonOSViewInstall};
}
}

ViewMemory::ViewMemory(BurnSystemWidget *watchedPage) : QObject(watchedPage), page(watchedPage)
{
    if (!rememberedSettings)
        return;
    restoreView();
    connect(page->menu, &TMenu::switchView, this, &ViewMemory::viewChosen);
    for (QWidget *view : std::as_const(page->views)) {
        auto *configView = qobject_cast<TConfigView *>(view);
        if (!configView)
            continue;
        connect(configView, &TConfigView::switchView, this, &ViewMemory::viewChosen);
        // Only a directory the user picked: one given at start-up is not kept.
        connect(configView, &TConfigView::imagesPathUpdated, this, [] {
            if (rememberedSettings)
                rememberedSettings->setValue(imagesDirectoryKey(), imagesDirectory);
        });
    }
    for (TConfigView *view : userBinViews(page)) {
        if (view && view->ramAddressEdit)
            connect(view->ramAddressEdit, &QLineEdit::textEdited, this, &ViewMemory::addressTyped);
    }
    // After the views, which fill in the CPU's default address first.
    followBoard(page->followedLink());
    connect(page, &BurnSystemWidget::linkFollowed, this, [this](BoardLink *link) {
        followBoard(link);
        if (link && link->IsConnected() && link->cpuTypeValue() != NoCpuType)
            boardRecognized();
    });
}

void ViewMemory::followBoard(BoardLink *link)
{
    if (followed)
        followed->disconnect(this);
    followed = link;
    if (followed)
        connect(followed, &BoardLink::CpuRecognized, this, &ViewMemory::boardRecognized);
}

int ViewMemory::cpuType() const { return followed ? followed->cpuTypeValue() : NoCpuType; }

QString ViewMemory::rememberedImagesDirectory()
{
    return rememberedSettings ? rememberedSettings->value(imagesDirectoryKey()).toString() : QString();
}

QString ViewMemory::addressKey(int cpuType)
{
    static const char *const codes[] = {nullptr, "210",  "6410", "2440", "2451",
                                        "2416",  "4412", "5250", "3358"};
    if (cpuType <= NoCpuType || cpuType > Cpu3358)
        return QString();
    return QStringLiteral("UserBin/address-") + QLatin1String(codes[cpuType]);
}

void ViewMemory::restoreView()
{
    const QString name = rememberedSettings->value(viewKey()).toString();
    if (!isSystemView(name))
        return;
    TMenu *menu = page->menu;
    const QList<QPair<const char *, MenuButton *>> entries = {
        {"androidView", menu->androidButton}, {"winCEView", menu->winCEButton},
        {"linuxView", menu->linuxButton},     {"ubuntuView", menu->ubuntuButton},
        {"nonOSViewRun", menu->nonOSButton},  {"nonOSViewInstall", menu->nonOSButton}};
    for (const auto &entry : entries) {
        if (name == QLatin1String(entry.first)) {
            entry.second->click();
            break;
        }
    }
    // The install view is reached from the run view's choice.
    if (name == QLatin1String("nonOSViewInstall") && page->nonOSViewRun->installActionRadioButton)
        page->nonOSViewRun->installActionRadioButton->click();
}

void ViewMemory::viewChosen(const QString &name)
{
    if (rememberedSettings && isSystemView(name))
        rememberedSettings->setValue(viewKey(), name);
}

void ViewMemory::addressTyped(const QString &text)
{
    const QString key = addressKey(cpuType());
    if (rememberedSettings && !key.isEmpty())
        rememberedSettings->setValue(key, text);
}

// An address the user typed for this CPU before replaces the default, unless
// the user has typed one in this run.
void ViewMemory::boardRecognized()
{
    const QString key = addressKey(cpuType());
    if (!rememberedSettings || key.isEmpty() || !rememberedSettings->contains(key))
        return;
    const QString address = rememberedSettings->value(key).toString();
    for (TConfigView *view : userBinViews(page)) {
        QLineEdit *edit = view ? view->ramAddressEdit : nullptr;
        if (!edit || edit->isModified())
            continue;
        edit->setText(address);
        edit->setCursorPosition(0);
    }
}
