#pragma once
// The rules of a flashing run: the view kinds and their entries, the step
// list built from a view's selection, which board-link slot each step calls,
// the progress texts, the "skipcali" token of the kernel command line and
// what each CPU family offers. Plain functions over plain data.

#include <QList>
#include <QString>
#include <QStringList>

class BoardLink;

// View kinds; there is no kind 5.
enum ViewKind {
    AndroidView = 0,
    LinuxView = 1,
    WinCEView = 2,
    UserBinRunView = 3,
    UserBinInstallView = 4,
    UbuntuView = 6,
};

// Run modes of a sequence.
enum RunMode { FlashMode = 4, DownloadAndRunMode = 5 };

bool isOsViewKind(int kind);
bool isUserBinViewKind(int kind);
QString viewNameForKind(int kind);

inline const char kNoOsImageLabel[] = "No OS Image: ";
inline const char kHyperloadLabel[] = "Hyperload: ";
inline const char kUserDataLabel[] = "Android Userdata Image: ";
inline const char kLowFormatStep[] = "LowFormat";
inline const char kSetLcdModeStep[] = "SetLCDMode";
inline const char kRamAddressStep[] = "RAM Address (Download/Loading): 0x";

// The board-link slot a step calls.
enum class BoardCommand {
    None,   // the step cannot start
    LowFormat,
    SendLcdType,
    SendAddrOfUserBin,
    SendHyperload,
    SendCmdLine,
    SendKernel,
    SendRamdisk,
    SendUserDataFs,
    SendLinuxFs,
    SendCeLogo,
    SendCeNk,
    SendUserBin,
};

// What an entry is to the rules around it.
enum class EntryRole {
    Image,         // a file to flash
    CommandLine,   // text typed or loaded, sent as it is
    Ramdisk,       // a file only some CPU families take
    UserData,      // likewise, and its key follows the board's eMMC size
    UserBin,       // the user bin: always part of the run
};

// One entry of a view: its label (also its identifier and the step's name),
// its key in the board configuration file (empty: not loaded from it), the
// board-link slot that sends it, its role, and where the configuration file
// load takes it among the kind's entries.
struct ViewEntry {
    int kind;
    QString label;
    QString configKey;
    BoardCommand command;
    EntryRole role;
    int loadOrder;
};
// The kind's entries in display order.
QList<ViewEntry> entriesForKind(int kind);
// The label of the kind's entry of `role`, or empty when it has none.
QString entryLabelForRole(int kind, EntryRole role);

// Entry labels in display order; they are also the entries' identifiers.
QStringList entryLabelsForKind(int kind);
// "Kernel CommandLine: " or "Ubuntu CommandLine: "; empty for other kinds.
QString commandLineLabelForKind(int kind);
// The ramdisk entry of the kind, or empty.
QString ramdiskLabelForKind(int kind);
// The target system number handed to the board link before the first step.
int targetOsTypeForKind(int kind);

// What a view holds when its action button is pressed.
struct EntryState {
    QString label;
    bool checked = false;
    QString text;
    // The configuration key whose value was refused (it leads outside the
    // images directory); the entry is then empty and the start names the key.
    QString refusedKey = QString();
};
struct SelectionState {
    int kind = AndroidView;
    bool hasLowFormat = false;
    bool lowFormat = false;
    bool hasHdmi = false;
    bool hdmi = false;
    QString hdmiMode;
    bool hasRamAddress = false;
    QString ramAddress;
    QList<EntryState> entries;
};

struct FlashStep {
    QString name;
    QString arg;
};

// Why a selection cannot start; `arg` is the label or the path named.
// The largest image the board can be told the size of (32 bits).
inline constexpr qint64 kLargestImageSize = 0xFFFFFFFFLL;

// Why the file at `path` cannot be sent as an image, found from what the
// file system says of it, without opening or reading it.
enum class ImageFileProblem { None, Missing, Directory, NotRegular, Empty, TooLarge };
ImageFileProblem imageFileProblem(const QString &path);
// The message naming `path`, translated; empty for None.
QString imageFileProblemMessage(ImageFileProblem problem, const QString &path);

struct StepListFailure {
    enum Code {
        None,
        NoAction,
        NoAddress,
        NoCommandLine,
        NoPath,
        FileNotFound,
        EmptyFile,
        IsDirectory,      // a directory where a file should be
        NotRegular,       // a pipe, a device: no file to send
        TooLarge,         // 4 GiB or more
        Unreadable,       // there, but may not be read
        BadCommandLine,   // `arg`: the character the board cannot take
        OutsideImages,    // `arg`: the configuration key refused
    };
    Code code = None;
    QString arg;
};
struct StepList {
    QList<FlashStep> steps;
    StepListFailure failure;
    bool ok() const { return failure.code == StepListFailure::None; }
};

// Low format, LCD mode, RAM address, then the checked entries in display
// order. Checked files must be regular files of 1 byte to 4 GiB - 1 (found
// without opening them) that may be read; a command line must hold only
// characters the board takes.
StepList buildStepList(const SelectionState &selection);
// The message box text of a failure, translated.
QString stepListFailureMessage(const StepListFailure &failure);

struct StepCall {
    BoardCommand command = BoardCommand::None;
    QString arg;
    bool flashIt = false;   // SendUserBin only
};
StepCall stepCall(const FlashStep &step, int cpuType, int runMode);
// Why a board of `cpuType` cannot take every step of `steps` (translated),
// naming the first step it cannot take; empty when it can take them all.
QString stepRefusalMessage(const QList<FlashStep> &steps, int cpuType, int runMode);
// A step's stable name in a run of view `kind`: its entry's configuration
// key ("Linux-Kernel"), or for a step that is no entry of the file
// "LowFormat", "LCD-Type", "RAM-Address", "Hyperload" or "UserBin".
QString stepKey(int kind, const QString &stepName);
// Whether the command sends a file (rather than a value or nothing).
bool commandSendsFile(BoardCommand command);
// Whether the step sends a file (its argument is a path), on any board.
bool stepArgIsFile(const FlashStep &step);
// A step's label as a person reads it: "Linux Kernel", "LowFormat".
QString stepLabel(const QString &stepName);
// Calls the slot of `call` on `link`; false (nothing called) for None.
bool startStepCall(BoardLink *link, const StepCall &call);

// The progress text of step `index`, translated.
QString actionMessage(const QList<FlashStep> &steps, int index, int runMode);

// "skipcali" in the kernel command line.
enum class SkipCaliState { Keep, On, Off };
// What the command line says about "Skip cali": the first token that
// decides ("skipcali=y..." or "skipcali=n..."), Off when none does, Keep for
// an empty line.
SkipCaliState skipCaliFromCommandLine(const QString &commandLine);
// The command line with every skipcali token replaced by "skipcali=y" when
// `on`, or removed; an empty line stays empty.
QString commandLineWithSkipCali(const QString &commandLine, bool on);

// What the attached board's CPU family offers.
bool cpuOffersHdmi(int cpuType);
bool cpuOffersRamdisk(int cpuType);   // also the user-data image
// The default RAM address of a user bin; empty when the CPU has none (or
// is not recognised): the address must then be given.
QString defaultRamAddress(int cpuType);
// The start refused for want of an address on a board of `cpuType`, translated.
QString noDefaultAddressMessage(int cpuType);
