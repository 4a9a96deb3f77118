// The board configuration file and the image paths composed from it.
// Input: a flags byte (path style, view kind), then the key line, the images directory line and the
// file's content.

#include "fuzz/fuzzcheck.h"

#include "flashing/flashsteps.h"
#include "flashing/imagesconfig.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

QString configFilePath()
{
    // Both statics last until the process exits, so every input rewrites the same file in one
    // temporary directory instead of creating a directory per run.
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QString::fromLatin1(kBoardConfigFileName));
    return path;
}

QByteArray takeLine(QByteArray &rest)
{
    // The newline is dropped from both parts: "a\nb" returns "a" and leaves "b". Without a newline
    // the whole rest is the line and nothing is left, so a later call returns an empty line.
    const qsizetype end = rest.indexOf('\n');
    const QByteArray line = end < 0 ? rest : rest.left(end);
    rest = end < 0 ? QByteArray() : rest.mid(end + 1);
    return line;
}

void checkPath(const QString &path, PathStyle style)
{
    const QString normal = normalizeImagePath(path, style);
    if (style == PathStyle::Posix)
        FUZZ_CHECK(!normal.contains(QLatin1Char('\\')));
    else
        FUZZ_CHECK(!normal.contains(QLatin1Char('/')));
}

void checkLcdType(const QString &value)
{
    const LcdTypeEffect effect = lcdTypeEffect(value);
    // A mode index has to lead back to the very text it was derived from; any other action must
    // carry -1, so it cannot be taken for a mode.
    if (effect.action == LcdTypeEffect::SwitchOn) {
        FUZZ_CHECK(effect.modeIndex >= 0 && effect.modeIndex < hdmiModeNames().size());
        FUZZ_CHECK(hdmiModeNames().at(effect.modeIndex) == value);
    } else {
        FUZZ_CHECK(effect.modeIndex == -1);
    }
}

void checkView(int kind, const QString &dir, const QString &path, PathStyle style)
{
    const QString userDataKey = QString::fromLatin1(kDefaultUserDataKey);
    const QList<ConfigKey> keys = configKeysForKind(kind, userDataKey);
    const ImagesConfig config = readImagesConfig(kind, dir, path, userDataKey);
    FUZZ_CHECK(config.entries.size() == keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString value = readIniValue(path, keys.at(i).key);
        const QString text = config.entries.at(i).text;
        FUZZ_CHECK(config.entries.at(i).isCommandLine == keys.at(i).isCommandLine);
        const bool outside = config.entries.at(i).outsideImages;
        if (keys.at(i).isCommandLine) {
            FUZZ_CHECK(text == value && !outside);
        } else {
            // A value that leads out of the directory is left empty, and only such a one.
            FUZZ_CHECK(text.isEmpty() == (value.isEmpty() || outside));
            FUZZ_CHECK(outside == (!value.isEmpty() && pathLeavesDirectory(dir, composeImagePath(dir, value))));
        }
        FUZZ_CHECK(composeImagePath(dir, value, style).isEmpty() == value.isEmpty());
        checkPath(dir + QLatin1Char('\\') + value, style);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // Bit 0 picks the path style, the other seven bits the view kind further down: a byte of 5
    // means Windows style and 5 >> 1 = 2, the third kind, WinCEView.
    const PathStyle style = (data[0] & 1) ? PathStyle::Windows : PathStyle::Posix;
    QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // Each call cuts its line off the front of the rest, so the order of these two calls fixes the
    // input layout; what remains afterwards is the file's content.
    const QString key = QString::fromUtf8(takeLine(rest));
    const QString dir = QString::fromUtf8(takeLine(rest));

    const QString path = configFilePath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(rest);
    // Closing flushes the buffered content, which has to be on disk before the readers open the
    // file by its path.
    file.close();

    const QString value = readIniValue(path, key);
    FUZZ_CHECK(value == value.simplified());
    checkPath(key, style);
    checkPath(dir, style);
    checkLcdType(value);
    // The raw key line is tried as well, so text that did not come through the file reader gets
    // here too.
    checkLcdType(key);
    lowFormatFromValue(value);
    // One view kind per input keeps the number of file reads low.
    static const int kinds[] = {AndroidView, LinuxView, WinCEView, UserBinRunView, UbuntuView};
    checkView(kinds[(data[0] >> 1) % std::size(kinds)], dir, path, style);
    return 0;
}
