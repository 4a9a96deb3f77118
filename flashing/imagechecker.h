#pragma once
// Computes the SHA-256 of the files a run sends and compares each with the
// sum files beside it, away from the thread that asked: a large root file
// system takes seconds to read. Reports once, on the thread it lives on.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QThread;

// The largest image the board can be told of.
inline constexpr qint64 kLargestImageSize = 0xFFFFFFFFLL;

struct ImageCheck {
    // TooLarge: 4 GiB or more, found before anything is read; the board is
    // told an image's size in 32 bits.
    enum Problem { None, Unreadable, BadSumFile, Mismatch, TooLarge };
    QString path;
    QByteArray sum; // lower-case hex; empty when the file was not read
    Problem problem = None;
    QString sumFile; // the sum file that is malformed or disagrees
    int badLine = 0; // of a malformed sum file

    // What went wrong, naming the file, translated; empty without a problem.
    QString message() const;
};
Q_DECLARE_METATYPE(QList<ImageCheck>)

class ImageChecker : public QObject
{
    Q_OBJECT
public:
    explicit ImageChecker(QObject *parent = nullptr);
    ~ImageChecker() override;

    // Checks `paths` in order; a "SHA256SUMS" in `imagesDir` (may be empty)
    // lists them by their path relative to it.
    void start(const QStringList &paths, const QString &imagesDir);

    // The work for one file, on the calling thread; `stop` ends the read early.
    // Ends the reading early without waiting for it; finished still comes.
    void cancel();

    static ImageCheck check(const QString &path, const QString &imagesDir, const std::function<bool()> &stop);

signals:
    void finished(const QList<ImageCheck> &checks);

private:
    QThread *worker = nullptr;
};
