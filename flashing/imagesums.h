#pragma once
// The SHA-256 of each image, read once however many runs ask for it at the
// same time: boards flashed side by side from the same files wait for one
// reading instead of each reading the file. Safe from any thread.

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

class ImageSums
{
public:
    using Reader = std::function<QByteArray(const QString &path, const std::function<bool()> &stop)>;
    // `reader` reads one file for its sum (readSum, unless a test counts the readings).
    explicit ImageSums(Reader reader = readSum) : read(std::move(reader)) {}

    // The sum of the file at `path` in lower-case hex, read now or taken
    // from an earlier reading of the file as it is (same size and time);
    // empty when the file cannot be read or `stop` ends the reading or the
    // wait for another's. A reading that was stopped leaves the file to the
    // next caller.
    QByteArray sumOf(const QString &path, const std::function<bool()> &stop);

    // Reads the whole file, for one caller; empty as above.
    static QByteArray readSum(const QString &path, const std::function<bool()> &stop);

private:
    Reader read;
    struct Entry {
        QString stamp; // size and time of the file the sum is of
        bool reading = false;
        QByteArray sum;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::map<QString, Entry> entries;
};
