#include "flashing/imagechecker.h"

#include "flashing/sumfile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {
const qint64 kChunk = 1 << 20;
const char kListName[] = "SHA256SUMS";

// Texts are marked with their context (QT_TRANSLATE_NOOP), where the
// catalogue's tools find them.
QString trSequence(const char *text) { return QCoreApplication::translate("FlashSequence", text); }

QByteArray hashOf(const QString &path, const std::function<bool()> &stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        if (stop())
            return QByteArray();
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            return QByteArray();
        hash.addData(chunk);
    }
    return hash.result().toHex();
}

// One sum file that might list the image under `name`.
struct SumSource {
    QString path;
    QString name;
    bool single;
};

QList<SumSource> sumSources(const QFileInfo &image, const QString &imagesDir)
{
    const QDir own = image.absoluteDir();
    QList<SumSource> sources = {
        {image.absoluteFilePath() + QStringLiteral(".sha256"), image.fileName(), true},
        {own.filePath(QLatin1String(kListName)), image.fileName(), false}};
    if (imagesDir.isEmpty())
        return sources;
    const QDir top(imagesDir);
    const QString relative = top.relativeFilePath(image.absoluteFilePath());
    if (top.absolutePath() != own.absolutePath() && !relative.startsWith(QLatin1String("..")))
        sources.append({top.filePath(QLatin1String(kListName)), relative, false});
    return sources;
}
}

QString ImageCheck::message() const
{
    const QString file = QDir::toNativeSeparators(path);
    const QString sums = QDir::toNativeSeparators(sumFile);
    switch (problem) {
    case None: break;
    case Unreadable:
        return trSequence(QT_TRANSLATE_NOOP("FlashSequence", "Cannot read \"%1\" to check its SHA-256."))
            .arg(file);
    case BadSumFile:
        return trSequence(
                   QT_TRANSLATE_NOOP("FlashSequence",
                                     "The sum file \"%1\" is malformed at line %2: \"%3\" is not flashed."))
            .arg(sums)
            .arg(badLine)
            .arg(file);
    case Mismatch:
        return trSequence(
                   QT_TRANSLATE_NOOP("FlashSequence",
                                     "The SHA-256 of \"%1\" does not match \"%2\": the file is not flashed."))
            .arg(file, sums);
    }
    return QString();
}

ImageChecker::ImageChecker(QObject *parent) : QObject(parent) { qRegisterMetaType<QList<ImageCheck>>(); }

ImageChecker::~ImageChecker()
{
    if (worker) {
        worker->requestInterruption();
        worker->wait();
    }
}

void ImageChecker::start(const QStringList &paths, const QString &imagesDir)
{
    if (worker)
        return;
    worker = QThread::create([this, paths, imagesDir] {
        const auto stop = [] { return QThread::currentThread()->isInterruptionRequested(); };
        QList<ImageCheck> checks;
        for (const QString &path : paths) {
            checks.append(check(path, imagesDir, stop));
            if (checks.constLast().problem != ImageCheck::None || stop())
                break;
        }
        QMetaObject::invokeMethod(
            this, [this, checks] { emit finished(checks); }, Qt::QueuedConnection);
    });
    worker->setParent(this);
    worker->start();
}

void ImageChecker::cancel()
{
    if (worker)
        worker->requestInterruption();
}

ImageCheck ImageChecker::check(const QString &path, const QString &imagesDir,
                               const std::function<bool()> &stop)
{
    ImageCheck result;
    result.path = path;
    QList<QPair<QString, QByteArray>> expected;
    for (const SumSource &source : sumSources(QFileInfo(path), imagesDir)) {
        QFile file(source.path);
        if (!file.exists())
            continue;
        SumFile sums;
        if (file.open(QIODevice::ReadOnly))
            sums = parseSumFile(file.readAll(), source.single);
        else
            sums.badLine = 1;
        const QByteArray sum = sums.ok() ? sums.sumFor(source.name) : QByteArray();
        // A file beside the image that names another file is no sum of it.
        if (!sums.ok() || (source.single && sum.isEmpty())) {
            result.problem = ImageCheck::BadSumFile;
            result.sumFile = source.path;
            result.badLine = sums.ok() ? 1 : sums.badLine;
            return result;
        }
        if (!sum.isEmpty())
            expected.append({source.path, sum});
    }
    result.sum = hashOf(path, stop);
    if (result.sum.isEmpty()) {
        result.problem = ImageCheck::Unreadable;
        return result;
    }
    for (const auto &listed : expected) {
        if (listed.second != result.sum) {
            result.problem = ImageCheck::Mismatch;
            result.sumFile = listed.first;
            return result;
        }
    }
    return result;
}
