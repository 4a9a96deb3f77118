#pragma once
// Checks the files a run sends before anything is sent, away from the thread
// that asked: each must be a regular file the board can be told the size
// of, and where a sum file lists it, its SHA-256 must agree (a large root
// file system takes seconds to read, so only a sum file makes it read
// here; otherwise the link hashes the bytes as it sends them). Reports
// once, on the thread it lives on.

#include "flashing/flashsteps.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ImageSums;
class QThread;

struct ImageCheck {
    enum Problem { None, NotAnImage, Unreadable, BadSumFile, UnreadableSumFile, Mismatch };
    QString path;
    // The sum a sum file gives for the file, which the file was found to
    // have; empty when no sum file lists it (it was not read).
    QByteArray sum;
    Problem problem = None;
    ImageFileProblem fileProblem = ImageFileProblem::None; // of NotAnImage
    QString sumFile; // the sum file that is malformed, unreadable or disagrees
    int badLine = 0; // of a malformed sum file

    // What went wrong, naming the file, translated; empty without a problem.
    QString message() const;
};
Q_DECLARE_METATYPE(QList<ImageCheck>)

class ImageChecker : public QObject
{
    Q_OBJECT
public:
    // `sums` (shared by the runs that send the same files, may be null)
    // reads each file once.
    explicit ImageChecker(std::shared_ptr<ImageSums> sums, QObject *parent = nullptr);
    ~ImageChecker() override;

    // Checks `paths` in order, up to the first problem; a "SHA256SUMS" in
    // `imagesDir` (may be empty) lists them by their path relative to it.
    void start(const QStringList &paths, const QString &imagesDir);

    // Ends the reading early without waiting for it; finished still comes.
    void cancel();

    // The work for one file, on the calling thread; `stop` ends the read
    // early. `lists` gets every sum list looked at, with whether it gave a
    // sum for the file; `reading` is called as the file's reading begins.
    static ImageCheck check(const QString &path, const QString &imagesDir, ImageSums &sums,
                            const std::function<bool()> &stop, QMap<QString, bool> *lists = nullptr,
                            const std::function<void()> &reading = {});

signals:
    // As the reading of a file for its sum begins.
    void reading(const QString &path);
    // `unusedLists`: the sum lists beside the images that list none of them.
    void finished(const QList<ImageCheck> &checks, const QStringList &unusedLists);

private:
    std::shared_ptr<ImageSums> imageSums;
    QThread *worker = nullptr;
};
