/*
 * Encrypts texts with AES-256-GCM under a key kept in a file of the current user, and turns the
 * result into a printable string marked by a prefix. Both directions fetch the key through
 * userKey, which reads the file on every call and tries to create it when reading fails. A value
 * can be read back only while the same key is in place, so deleting the key file or pointing
 * setKeyFilePath at another key makes older values fail. The mutex guards the path override and
 * keeps threads of this process from creating the key at the same time.
 */
#include "platform/dataprotection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDataProtection, "DataProtection")

namespace Platform {

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

QMutex g_mutex;
QString g_keyFilePath;

QString defaultKeyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/halvard/protection.key");
}

bool readKey(const QString& path, QByteArray& key)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW refuses a symbolic link as the last path component. The checks below use the open
    // descriptor, so they apply to the very file that is read.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        qCWarning(lcDataProtection) << "key file is not a regular file of this user:" << path;
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        qCWarning(lcDataProtection) << "key file was readable by others, restricting it:" << path;
        ::fchmod(fd, 0600);
    }
    // One byte more than a key is requested so that an oversized file shows up: it yields 33 bytes
    // instead of 32 and is refused, not silently cut.
    key.resize(kKeySize + 1);
    const ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (n != kKeySize) {
        qCWarning(lcDataProtection) << "key file has the wrong size:" << path;
        return false;
    }
    key.resize(kKeySize);
    return true;
}

// Writes a new key to a private temporary file and links it into place, so a key that another
// process created first wins and is never half written.
bool createKey(const QString& path, QByteArray& key)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray fresh(kKeySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), kKeySize) != 1)
        return false;
    const QByteArray tmp = QFile::encodeName(path) + ".tmp." + QByteArray::number(::getpid());
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The key is synced before it gets its final name, so the name does not appear ahead of the
    // content.
    const bool written = ::write(fd, fresh.constData(), fresh.size()) == kKeySize && ::fsync(fd) == 0;
    ::close(fd);
    // link fails when the target exists, where rename would replace it and lose a key already used
    // for stored values.
    const bool linked = written && ::link(tmp.constData(), QFile::encodeName(path).constData()) == 0;
    ::unlink(tmp.constData());
    if (linked) {
        key = fresh;
        return true;
    }
    // Reached when linking failed, usually because another process was first; its key is then
    // used. An existing file of the wrong size fails here again and is left as it is.
    return readKey(path, key);
}

bool userKey(QByteArray& key)
{
    // Held through reading and creating, because the temporary file name differs only by process,
    // not by thread.
    QMutexLocker lock(&g_mutex);
    const QString path = g_keyFilePath.isEmpty() ? defaultKeyFilePath() : g_keyFilePath;
    if (readKey(path, key) || createKey(path, key))
        return true;
    qCWarning(lcDataProtection) << "no protection key available at" << path;
    return false;
}

const QString kPrefix = QStringLiteral("protected:v1:");

} // namespace

QString DataProtection::protectedPrefix()
{
    return kPrefix;
}

bool DataProtection::isProtected(const QString& stored)
{
    return stored.startsWith(kPrefix);
}

std::optional<QString> DataProtection::protect(const QString& plain)
{
    QByteArray key;
    if (!userKey(key))
        return std::nullopt;
    const QByteArray data = plain.toUtf8();
    // Layout is nonce, ciphertext, tag. GCM does not pad, so a text of 5 UTF-8 bytes takes 12 + 5
    // + 16 = 33 bytes, which become 44 base64 characters after the prefix.
    QByteArray out(kNonceSize + data.size() + kTagSize, Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    auto* cipher = nonce + kNonceSize;
    auto* tag = cipher + data.size();
    // A fresh nonce for each call is essential: GCM loses its protection when a nonce repeats
    // under the same key.
    if (RAND_bytes(nonce, kNonceSize) != 1)
        return std::nullopt;

    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    // The cipher is selected first without key or nonce, so that the nonce length is set before
    // the nonce is passed in. The chain stops at the first failure, and the tag exists only after
    // the final call.
    bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nonce)
            == 1
        && EVP_EncryptUpdate(ctx, cipher, &len, reinterpret_cast<const unsigned char*>(data.constData()),
                             int(data.size()))
            == 1
        && EVP_EncryptFinal_ex(ctx, cipher + len, &len) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return kPrefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> DataProtection::unprotect(const QString& stored)
{
    if (!isProtected(stored))
        return std::nullopt;
    // Strict decoding turns a damaged string into a failure; the default mode would skip the bad
    // characters.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // 28 bytes is the size of an encrypted empty text; anything shorter would make cipherSize
    // negative.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize)
        return std::nullopt;
    QByteArray key;
    if (!userKey(key))
        return std::nullopt;
    const QByteArray& in = decoded.decoded;
    const int cipherSize = int(in.size()) - kNonceSize - kTagSize;
    const auto* nonce = reinterpret_cast<const unsigned char*>(in.constData());
    const auto* cipher = nonce + kNonceSize;
    QByteArray tag = in.right(kTagSize);
    QByteArray plain(cipherSize, Qt::Uninitialized);

    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nonce)
            == 1
        && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, cipher, cipherSize) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    // The final call fails when the tag does not match, so text decrypted from altered data or
    // with another key is dropped here.
    if (!ok)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

// An empty path brings back the default location. The change takes effect with the next protect or
// unprotect.
void DataProtection::setKeyFilePath(const QString& path)
{
    QMutexLocker lock(&g_mutex);
    g_keyFilePath = path;
}

QString DataProtection::keyFilePath()
{
    QMutexLocker lock(&g_mutex);
    return g_keyFilePath.isEmpty() ? defaultKeyFilePath() : g_keyFilePath;
}

} // namespace Platform
