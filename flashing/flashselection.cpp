#include "flashing/flashselection.h"

#include "flashing/imagesconfig.h"

#include <QDir>

namespace {
// The pointer leads into the state's own list, so it must not be kept across a change to the
// number of entries. Null when the view has no such label.
EntryState *entryNamed(SelectionState &state, const QString &label)
{
    for (EntryState &entry : state.entries) {
        if (entry.label == label)
            return &entry;
    }
    return nullptr;
}

bool anyNameMatches(const ViewEntry &entry, const QStringList &names)
{
    for (const QString &name : names) {
        if (entryMatchesName(entry, name))
            return true;
    }
    return false;
}

// What the view shows once the file is loaded: an entry is checked when the
// file fills it; the user bin always is.
void loadEntries(SelectionState &state, const ImagesConfig &config)
{
    for (const ViewEntry &entry : entriesForKind(state.kind))
        state.entries.append({entry.label, entry.role == EntryRole::UserBin, QString()});
    for (const LoadedEntry &loaded : config.entries) {
        if (EntryState *entry = entryNamed(state, loaded.label)) {
            entry->text = loaded.text;
            entry->checked = !loaded.text.isEmpty();
            // Checked and empty: the start says which key was refused.
            if (loaded.outsideImages) {
                entry->checked = true;
                entry->refusedKey = loaded.key;
            }
        }
    }
}

void applyHdmi(SelectionState &state, const LcdTypeEffect &effect)
{
    // Any other action leaves both the switch and the mode as they were.
    if (effect.action == LcdTypeEffect::SwitchOn) {
        state.hdmi = true;
        state.hdmiMode = hdmiModeNames().value(effect.modeIndex);
    } else if (effect.action == LcdTypeEffect::SwitchOff) {
        state.hdmi = false;
    }
}

// An image the board cannot take is cleared and left out.
void applyBoardRules(SelectionState &state, int cpuType)
{
    // With a cpuType of 0 no board rule applies and the selection stays whole.
    if (cpuType == 0)
        return;
    if (!cpuOffersHdmi(cpuType))
        state.hdmi = false;
    if (cpuOffersRamdisk(cpuType))
        return;
    for (EntryRole role : {EntryRole::Ramdisk, EntryRole::UserData}) {
        if (EntryState *entry = entryNamed(state, entryLabelForRole(state.kind, role))) {
            entry->text.clear();
            entry->checked = false;
        }
    }
}

// Only ever unchecks: naming an entry in `only` does not select one that the file left empty. The
// user bin is exempt from both lists.
void applyEntryChoice(SelectionState &state, const SelectionOptions &options)
{
    for (const ViewEntry &entry : entriesForKind(state.kind)) {
        EntryState *held = entryNamed(state, entry.label);
        if (!held || entry.role == EntryRole::UserBin)
            continue;
        // An empty `only` list means no restriction, hence the separate test. An entry named in
        // both lists ends up unchecked, as `skip` is applied second.
        if (!options.only.isEmpty() && !anyNameMatches(entry, options.only))
            held->checked = false;
        if (anyNameMatches(entry, options.skip))
            held->checked = false;
    }
}

void applySkipCali(SelectionState &state)
{
    EntryState *line = entryNamed(state, commandLineLabelForKind(state.kind));
    if (!line)
        return;
    // The setting travels in the command line's text, so the entry is checked even if the file
    // left it out.
    line->checked = true;
    line->text = commandLineWithSkipCali(line->text, true);
}
}

bool selectionIsNarrowed(const SelectionOptions &options)
{
    return !options.only.isEmpty() || !options.skip.isEmpty();
}

QList<ViewEntry> entriesLeftBy(int kind, const SelectionOptions &options)
{
    QList<ViewEntry> left;
    for (const ViewEntry &entry : entriesForKind(kind)) {
        const bool kept = options.only.isEmpty() || anyNameMatches(entry, options.only);
        if (entry.role == EntryRole::UserBin || (kept && !anyNameMatches(entry, options.skip)))
            left.append(entry);
    }
    return left;
}

QStringList checkedEntries(const SelectionState &state)
{
    QStringList labels;
    for (const EntryState &entry : state.entries) {
        if (entry.checked)
            labels.append(entry.label);
    }
    return labels;
}

// Accepts the configuration key or the label without its colon, in any case: for the label
// "Kernel:" the name " kernel " matches. The test for an empty key keeps an empty name from
// matching an entry that has none.
bool entryMatchesName(const ViewEntry &entry, const QString &name)
{
    QString label = entry.label.trimmed();
    if (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    const QString wanted = name.trimmed();
    return (!entry.configKey.isEmpty() && wanted.compare(entry.configKey, Qt::CaseInsensitive) == 0)
        || wanted.compare(label, Qt::CaseInsensitive) == 0;
}

// Gives the first name that fits no entry of this view, or an empty string when all are known.
QString unknownEntryName(int kind, const QStringList &names)
{
    const QList<ViewEntry> entries = entriesForKind(kind);
    for (const QString &name : names) {
        bool known = false;
        for (const ViewEntry &entry : entries)
            known = known || entryMatchesName(entry, name);
        if (!known)
            return name;
    }
    return QString();
}

SelectionState selectionFromConfig(int kind, const QString &imagesDir, int cpuType,
                                   const QString &hwInfo, const SelectionOptions &options)
{
    SelectionState state;
    state.kind = kind;
    state.hasLowFormat = kind != UserBinRunView;
    state.hasHdmi = isOsViewKind(kind);
    state.hdmiMode = hdmiModeNames().value(5);
    state.hasRamAddress = isUserBinViewKind(kind);
    const QString iniPath = QDir(imagesDir).filePath(QString::fromLatin1(kBoardConfigFileName));
    const UserDataKeyChoice choice = chooseUserDataKey(kind, cpuType, hwInfo);
    const ImagesConfig config = readImagesConfig(kind, imagesDir, iniPath, choice.key);
    state.lowFormat = options.lowFormat
        || (config.lowFormat && !options.noLowFormat && !selectionIsNarrowed(options));
    loadEntries(state, config);
    // A board that needs the user-data image of its eMMC size, in a
    // directory that names none: the start must say what is missing.
    if (choice.key != QLatin1String(kDefaultUserDataKey)) {
        if (EntryState *userData = entryNamed(state, QString::fromLatin1(kUserDataLabel)))
            userData->checked = true;
    }
    applyHdmi(state, config.hdmi);
    if (!options.lcdType.isEmpty())
        applyHdmi(state, lcdTypeEffect(options.lcdType));
    if (!options.hdmiMode.isEmpty()) {
        state.hdmi = true;
        state.hdmiMode = options.hdmiMode;
    }
    if (options.skipCali)
        applySkipCali(state);
    applyBoardRules(state, cpuType);
    applyEntryChoice(state, options);
    return state;
}
