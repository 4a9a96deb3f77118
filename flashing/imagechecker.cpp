#include "flashing/imagechecker.h"

#include "flashing/imagesums.h"
#include "flashing/sumfile.h"
#include "settings/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {
const char kListName[] = "SHA256SUMS";

// Texts are marked with their context (QT_TRANSLATE_NOOP), where the
// catalogue's tools find them.
QString trSequence(const char *text) { return QCoreApplication::translate("FlashSequence", text); }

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
    case NotAnImage: return imageFileProblemMessage(fileProblem, file);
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
    case UnreadableSumFile:
        return trSequence(
                   QT_TRANSLATE_NOOP(
                       "FlashSequence",
                       "The sum file \"%1\" cannot be read as one (a readable file of at most %2 MiB): "
                       "\"%3\" is not flashed."))
            .arg(sums)
            .arg(kTextFileLimit >> 20)
            .arg(file);
    case Mismatch:
        return trSequence(
                   QT_TRANSLATE_NOOP("FlashSequence",
                                     "The SHA-256 of \"%1\" does not match \"%2\": the file is not flashed."))
            .arg(file, sums);
    }
    return QString();
}

ImageChecker::ImageChecker(std::shared_ptr<ImageSums> sums, QObject *parent)
    : QObject(parent), imageSums(sums ? std::move(sums) : std::make_shared<ImageSums>())
{
    qRegisterMetaType<QList<ImageCheck>>();
}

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
    worker = QThread::create([this, paths, imagesDir, sums = imageSums] {
        const auto stop = [] { return QThread::currentThread()->isInterruptionRequested(); };
        QList<ImageCheck> checks;
        QMap<QString, bool> lists;
        for (const QString &path : paths) {
            const auto reading = [this, path] {
                QMetaObject::invokeMethod(
                    this, [this, path] { emit this->reading(path); }, Qt::QueuedConnection);
            };
            checks.append(check(path, imagesDir, *sums, stop, &lists, reading));
            if (checks.constLast().problem != ImageCheck::None || stop())
                break;
        }
        QStringList unused;
        for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
            if (!it.value())
                unused << it.key();
        }
        QMetaObject::invokeMethod(
            this, [this, checks, unused] { emit finished(checks, unused); }, Qt::QueuedConnection);
    });
    worker->setParent(this);
    worker->start();
}

void ImageChecker::cancel()
{
    if (worker)
        worker->requestInterruption();
}

ImageCheck ImageChecker::check(const QString &path, const QString &imagesDir, ImageSums &sums,
                               const std::function<bool()> &stop, QMap<QString, bool> *lists,
                               const std::function<void()> &reading)
{
    ImageCheck result;
    result.path = path;
    // Found from the file's kind and size: nothing of it is read yet.
    result.fileProblem = imageFileProblem(path);
    if (result.fileProblem != ImageFileProblem::None) {
        result.problem = ImageCheck::NotAnImage;
        return result;
    }
    QList<QPair<QString, QByteArray>> expected;
    for (const SumSource &source : sumSources(QFileInfo(path), imagesDir)) {
        const BoundedFile file = readBoundedFile(source.path);
        if (file.status == BoundedFile::Missing)
            continue;
        if (!file.ok()) {
            result.problem = ImageCheck::UnreadableSumFile;
            result.sumFile = source.path;
            return result;
        }
        const SumFile sumFile = parseSumFile(file.content, source.single);
        const QByteArray sum = sumFile.ok() ? sumFile.sumFor(source.name) : QByteArray();
        // A file beside the image that names another file is no sum of it.
        if (!sumFile.ok() || (source.single && sum.isEmpty())) {
            result.problem = ImageCheck::BadSumFile;
            result.sumFile = source.path;
            result.badLine = sumFile.ok() ? 1 : sumFile.badLine;
            return result;
        }
        if (lists && !source.single)
            (*lists)[QDir::cleanPath(source.path)] |= !sum.isEmpty();
        if (!sum.isEmpty())
            expected.append({source.path, sum});
    }
    // Without a sum to compare with, reading the file here would only
    // delay the run: the link hashes what it sends.
    if (expected.isEmpty())
        return result;
    if (reading)
        reading();
    const QByteArray actual = sums.sumOf(path, stop);
    if (actual.isEmpty()) {
        result.problem = ImageCheck::Unreadable;
        return result;
    }
    for (const auto &listed : expected) {
        if (listed.second != actual) {
            result.problem = ImageCheck::Mismatch;
            result.sumFile = listed.first;
            return result;
        }
    }
    result.sum = actual;
    return result;
}
