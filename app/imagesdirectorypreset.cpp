#include "app/imagesdirectorypreset.h"

#include "flashing/imagesconfig.h"
#include "flashing/imagesdirectory.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

ImagesDirectoryPreset::Outcome ImagesDirectoryPreset::apply(const QString &directory)
{
    if (directory.isEmpty())
        return NotGiven;
    // The views join the file name with "/", as to a directory a dialog gave.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(directory));
    if (!QFileInfo(QDir(absolute).filePath(QLatin1String(kBoardConfigFileName))).isFile())
        return NoConfigFile;
    imagesDirectory = absolute;
    return Applied;
}

ImagesDirectoryPreset::Outcome ImagesDirectoryPreset::applyFromEnvironment()
{
    const QString given = qEnvironmentVariable(kImagesDirectoryVariable);
    const Outcome outcome = apply(given);
    if (outcome == Applied)
        qInfo().noquote() << "Images directory" << QDir::toNativeSeparators(imagesDirectory) << "from"
                          << kImagesDirectoryVariable;
    else if (outcome == NoConfigFile)
        qWarning().noquote() << kImagesDirectoryVariable << "ignored: no" << kBoardConfigFileName << "in"
                             << QDir::toNativeSeparators(given);
    return outcome;
}
