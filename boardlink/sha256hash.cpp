#include "boardlink/sha256hash.h"

#include <openssl/evp.h>

// Made on the first byte, so that a link that never sends a file never
// starts the library; a context that cannot be had (no memory) gives no sum.
struct Sha256Hash::Context {
    EVP_MD_CTX *context = nullptr;
    bool started = false;
    bool failed = false;
    ~Context() { EVP_MD_CTX_free(context); }
};

Sha256Hash::Sha256Hash() : d(std::make_unique<Context>()) {}

Sha256Hash::~Sha256Hash() = default;

bool Sha256Hash::begin()
{
    if (d->started)
        return !d->failed;
    d->started = true;
    if (!d->context)
        d->context = EVP_MD_CTX_new();
    d->failed = !d->context || EVP_DigestInit_ex(d->context, EVP_sha256(), nullptr) != 1;
    return !d->failed;
}

void Sha256Hash::reset()
{
    d->started = false;
    d->failed = false;
}

void Sha256Hash::addData(const char *data, qint64 length)
{
    if (length > 0 && begin() && EVP_DigestUpdate(d->context, data, size_t(length)) != 1)
        d->failed = true;
}

QByteArray Sha256Hash::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    QByteArray sum;
    if (begin() && EVP_DigestFinal_ex(d->context, digest, &length) == 1)
        sum = QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
    reset();
    return sum;
}
