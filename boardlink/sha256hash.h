#pragma once
// SHA-256 through the system's accelerated implementation (libcrypto picks
// the CPU's SHA instructions where there are any): fed as bytes go by, so a
// file can be hashed from the very bytes that are sent, or read once for a
// check. One object per stream of bytes; not shared between threads.

#include <QByteArray>

#include <memory>

class Sha256Hash
{
public:
    Sha256Hash();
    ~Sha256Hash();
    Sha256Hash(const Sha256Hash &) = delete;
    Sha256Hash &operator=(const Sha256Hash &) = delete;

    // Starts a new stream of bytes.
    void reset();
    void addData(const char *data, qint64 length);
    // The sum of the bytes added since the last reset, in lower-case hex
    // (empty when the library could not be had); the stream starts anew
    // afterwards.
    QByteArray hexResult();

private:
    bool begin();
    struct Context;
    std::unique_ptr<Context> d;
};
