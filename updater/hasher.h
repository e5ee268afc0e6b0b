#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <memory>

// Incremental digests for the package checks. SHA-1 and the SHA-2 family go through OpenSSL, which
// uses the processor's hashing instructions; other algorithms fall back to Qt's own code.
class Hasher
{
public:
    explicit Hasher(QCryptographicHash::Algorithm algorithm);
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    QCryptographicHash::Algorithm algorithm() const { return m_algorithm; }
    void reset();
    bool addData(const char* data, qsizetype length);
    bool addData(const QByteArray& data) { return addData(data.constData(), data.size()); }
    // Feeds the device from its current position to its end.
    bool addData(class QIODevice* device);
    QByteArray result();

    static QByteArray hash(const QByteArray& data, QCryptographicHash::Algorithm algorithm);

private:
    QCryptographicHash::Algorithm m_algorithm;
    struct Private;
    std::unique_ptr<Private> d;
};
