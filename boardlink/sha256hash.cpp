#include "boardlink/sha256hash.h"

#include <openssl/evp.h>

struct Sha256Hash::Context {
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
};

namespace {
// Looked up once: finding the implementation on every reset costs more than
// hashing a small file.
const EVP_MD *sha256()
{
    static EVP_MD *md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}
}

Sha256Hash::Sha256Hash() : d(std::make_unique<Context>()) { reset(); }

Sha256Hash::~Sha256Hash() = default;

void Sha256Hash::reset() { EVP_DigestInit_ex(d->context, sha256(), nullptr); }

void Sha256Hash::addData(const char *data, qint64 length)
{
    if (length > 0)
        EVP_DigestUpdate(d->context, data, size_t(length));
}

QByteArray Sha256Hash::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(d->context, digest, &length);
    reset();
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}
