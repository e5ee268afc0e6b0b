/*
 * Computes digests with OpenSSL where it is mapped, and with QCryptographicHash for other
 * algorithms. The constructor picks one of the two and the other methods follow that choice. On
 * the OpenSSL side an error is remembered until reset(), and result() then returns an empty array.
 */
#include "updater/hasher.h"

#include <QIODevice>

#include <openssl/evp.h>

namespace {

// A null result is not an error: it sends the constructor to the Qt fallback.
const EVP_MD* evpDigest(QCryptographicHash::Algorithm algorithm)
{
    switch (algorithm) {
    case QCryptographicHash::Sha1: return EVP_sha1();
    case QCryptographicHash::Sha224: return EVP_sha224();
    case QCryptographicHash::Sha256: return EVP_sha256();
    case QCryptographicHash::Sha384: return EVP_sha384();
    case QCryptographicHash::Sha512: return EVP_sha512();
    default: return nullptr;
    }
}

// Large reads keep the system-call cost small against the hashing.
constexpr qint64 ReadChunk = 1 << 20;

} // namespace

struct Hasher::Private
{
    const EVP_MD* md = nullptr;
    EVP_MD_CTX* context = nullptr;
    // Concerns the OpenSSL path only. Once set, further data is refused until reset() succeeds.
    bool failed = false;
    std::unique_ptr<QCryptographicHash> fallback;
};

Hasher::Hasher(QCryptographicHash::Algorithm algorithm)
    : m_algorithm(algorithm)
    , d(std::make_unique<Private>())
{
    d->md = evpDigest(algorithm);
    if (d->md) {
        d->context = EVP_MD_CTX_new();
    } else {
        d->fallback = std::make_unique<QCryptographicHash>(algorithm);
    }
    reset();
}

Hasher::~Hasher()
{
    // Does nothing for a null context, which is the case with the fallback.
    EVP_MD_CTX_free(d->context);
}

void Hasher::reset()
{
    if (d->fallback) {
        d->fallback->reset();
        return;
    }
    // A failed allocation in the constructor shows up here as failed, so later calls never touch a
    // null context.
    d->failed = !d->context || EVP_DigestInit_ex(d->context, d->md, nullptr) != 1;
}

bool Hasher::addData(const char* data, qsizetype length)
{
    if (d->fallback) {
        d->fallback->addData(QByteArrayView(data, length));
        return true;
    }
    if (d->failed) {
        return false;
    }
    // An empty chunk is skipped and counts as success.
    if (length > 0 && EVP_DigestUpdate(d->context, data, size_t(length)) != 1) {
        d->failed = true;
    }
    return !d->failed;
}

bool Hasher::addData(QIODevice* device)
{
    if (!device || !device->isReadable()) {
        return false;
    }
    QByteArray buffer(ReadChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device->read(buffer.data(), buffer.size());
        if (n < 0) {
            return false;
        }
        // Reading nothing is success only at the end of the device. A file of 2.5 MiB takes reads
        // of 1, 1 and 0.5 MiB, then one of 0. After a false result, part of the data is already
        // hashed, so call reset() before reuse.
        if (n == 0) {
            return device->atEnd();
        }
        if (!addData(buffer.constData(), n)) {
            return false;
        }
    }
}

QByteArray Hasher::result()
{
    if (d->fallback) {
        return d->fallback->result();
    }
    if (d->failed) {
        return QByteArray();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Finalising on a copy keeps the running state, as QCryptographicHash::result() does.
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    const bool ok = copy && EVP_MD_CTX_copy_ex(copy, d->context) == 1 && EVP_DigestFinal_ex(copy, digest, &length) == 1;
    EVP_MD_CTX_free(copy);
    // length is the real digest size, such as 32 for SHA-256, within a buffer sized for the
    // largest digest.
    return ok ? QByteArray(reinterpret_cast<const char*>(digest), int(length)) : QByteArray();
}

QByteArray Hasher::hash(const QByteArray& data, QCryptographicHash::Algorithm algorithm)
{
    Hasher hasher(algorithm);
    // The return value can be ignored: a failure is remembered and makes result() empty.
    hasher.addData(data);
    return hasher.result();
}
