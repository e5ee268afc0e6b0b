#include "telemetry/exportfileloader.h"

#include "telemetry/database.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace Telemetry {

namespace {

using Error = ExportFileLoader::Error;

// A compressed export is smaller than the database it holds, its Base64 text a third larger than
// the compressed bytes: no acceptable file is larger than the ceiling of the database itself.
constexpr qint64 kMaximumFileSize = ExportFileLoader::kMaximumUncompressedSize;
constexpr int kSqliteHeaderSize = 100;
constexpr qsizetype kChunk = 256 * 1024;

// The zlib header (RFC 1950): deflate, a window of at most 32 KiB, no preset dictionary.
bool isZlibHeader(uchar cmf, uchar flg)
{
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (flg & 0x20) == 0 && ((cmf << 8) | flg) % 31 == 0;
}

// The export layout of some bytes, checked before anything is inflated.
struct Layout
{
    QByteArray bytes; // the length and the zlib stream
    quint32 declared = 0;
    Error error = Error::None;
};

Layout checkLayout(const QByteArray& bytes, quint32 ceiling)
{
    if (bytes.size() < 6 || !isZlibHeader(uchar(bytes[4]), uchar(bytes[5])))
        return { {}, 0, Error::NotCompressed };
    const quint32 declared = qFromBigEndian<quint32>(bytes.constData());
    if (declared == 0)
        return { {}, 0, Error::NotCompressed };
    if (declared > ceiling)
        return { {}, declared, Error::TooLarge };
    // Deflate can expand a run of zeros a thousandfold: a small file declaring a large database is
    // refused before it costs the memory, the time and the disk it declares.
    if (declared > ExportFileLoader::kRatioFreeSize
        && quint64(declared) > quint64(ExportFileLoader::kMaximumRatio) * quint64(bytes.size() - 4))
        return { {}, declared, Error::Implausible };
    return { bytes, declared, Error::None };
}

// The export layout of the content, or of the content read as Base64 text (characters outside
// the alphabet are skipped).
Layout locate(const QByteArray& content, quint32 ceiling)
{
    Layout binary = checkLayout(content, ceiling);
    if (binary.error == Error::None)
        return binary;
    const QByteArray decoded = QByteArray::fromBase64(content);
    if (decoded.isEmpty())
        return binary.error == Error::NotCompressed ? Layout { {}, 0, Error::NotBase64 } : binary;
    Layout text = checkLayout(decoded, ceiling);
    if (text.error == Error::None || binary.error == Error::NotCompressed)
        return text;
    return binary;
}

struct Inflater
{
    z_stream stream {};
    bool ready = false;
    explicit Inflater(const Layout& layout)
    {
        ready = inflateInit(&stream) == Z_OK;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(layout.bytes.constData() + 4));
        stream.avail_in = uInt(layout.bytes.size() - 4);
    }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// The first bytes of the stream only, to look at them before inflating the rest.
QByteArray inflateHead(const Layout& layout, int size)
{
    Inflater inflater(layout);
    if (!inflater.ready)
        return {};
    QByteArray head(size, '\0');
    inflater.stream.next_out = reinterpret_cast<Bytef*>(head.data());
    inflater.stream.avail_out = uInt(size);
    int status = Z_OK;
    while (status == Z_OK && inflater.stream.avail_out > 0)
        status = inflate(&inflater.stream, Z_SYNC_FLUSH);
    head.truncate(qsizetype(inflater.stream.total_out));
    return head;
}

// An SQLite file header that agrees with the declared length: the magic text, a page size that
// SQLite can have, and, where the header's page count is valid, that many pages.
bool isSqliteHeaderFor(const QByteArray& head, quint32 declared)
{
    static const QByteArray kMagic("SQLite format 3\0", 16);
    if (head.size() < kSqliteHeaderSize || !head.startsWith(kMagic))
        return false;
    quint32 pageSize = qFromBigEndian<quint16>(head.constData() + 16);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0 || declared % pageSize != 0)
        return false;
    const quint32 changeCounter = qFromBigEndian<quint32>(head.constData() + 24);
    const quint32 pageCount = qFromBigEndian<quint32>(head.constData() + 28);
    const quint32 validFor = qFromBigEndian<quint32>(head.constData() + 92);
    return validFor != changeCounter || pageCount == 0 || quint64(pageCount) * pageSize == declared;
}

// Inflates into out, at most the declared length, a chunk at a time.
Error inflateInto(const Layout& layout, QIODevice& out, const ExportFileLoader::Progress& progress)
{
    Inflater inflater(layout);
    if (!inflater.ready)
        return Error::NotCompressed;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    int status = Z_OK;
    while (status == Z_OK) {
        inflater.stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        inflater.stream.avail_out = uInt(chunk.size());
        status = inflate(&inflater.stream, Z_NO_FLUSH);
        const qsizetype produced = chunk.size() - qsizetype(inflater.stream.avail_out);
        if (inflater.stream.total_out > layout.declared)
            return Error::NotCompressed; // more data than declared
        if (status != Z_OK && status != Z_STREAM_END)
            return Error::NotCompressed;
        if (out.write(chunk.constData(), produced) != produced)
            return Error::CannotWriteCopy;
        if (progress && !progress(qint64(inflater.stream.total_out), layout.declared))
            return Error::Cancelled;
    }
    return inflater.stream.total_out == 0 ? Error::NotCompressed : Error::None;
}

} // namespace

ExportFileLoader::Decoded ExportFileLoader::decode(const QByteArray& fileContent, quint32 ceiling)
{
    const Layout layout = locate(fileContent, ceiling);
    if (layout.error != Error::None)
        return { {}, layout.error };
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    const Error error = inflateInto(layout, buffer, {});
    if (error != Error::None)
        return { {}, error };
    return { data, Error::None };
}

ExportFileLoader::Loaded ExportFileLoader::load(const QString& filePath, const QString& copyPath, const Progress& progress)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return { nullptr, Error::CannotOpen, file.errorString() };
    // The size may be unknown (a pipe, a special file): the read has its own bound.
    if (file.size() > kMaximumFileSize)
        return { nullptr, Error::TooLarge, {} };
    const QByteArray content = file.read(kMaximumFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return { nullptr, Error::CannotOpen, file.errorString() };
    if (content.size() > kMaximumFileSize)
        return { nullptr, Error::TooLarge, {} };
    return fromContent(content, copyPath, progress);
}

ExportFileLoader::Loaded ExportFileLoader::fromContent(
    const QByteArray& fileContent, const QString& copyPath, const Progress& progress)
{
    const Layout layout = locate(fileContent, kMaximumUncompressedSize);
    if (layout.error != Error::None)
        return { nullptr, layout.error, {} };
    // SQLite would take any bytes it cannot recognise for an empty database; refuse them here,
    // before a byte is written, so that the reason is clear.
    if (!isSqliteHeaderFor(inflateHead(layout, kSqliteHeaderSize), layout.declared))
        return { nullptr, Error::NotADatabase, {} };

    {
        QSaveFile copy(copyPath);
        if (!copy.open(QIODevice::WriteOnly))
            return { nullptr, Error::CannotCreateCopy, copy.errorString() };
        const Error error = inflateInto(layout, copy, progress);
        if (error != Error::None) {
            copy.cancelWriting();
            return { nullptr, error, error == Error::CannotWriteCopy ? copy.errorString() : QString() };
        }
        if (!copy.commit())
            return { nullptr, Error::CannotWriteCopy, copy.errorString() };
    }

    auto database = std::make_unique<Database>(copyPath);
    if (!database->isReady() || !database->checkIntegrity())
        return { nullptr, Error::NotADatabase, {} };
    struct Table
    {
        QString name;
        QStringList columns;
    };
    const Table tables[] = {
        { QStringLiteral("events"),
            { QStringLiteral("id"), QStringLiteral("correlation_id"), QStringLiteral("timestamp"),
                QStringLiteral("event_type"), QStringLiteral("value"), QStringLiteral("pid"),
                QStringLiteral("process_type") } },
        { QStringLiteral("correlations"), { QStringLiteral("id"), QStringLiteral("guid") } },
        { QStringLiteral("metadata"),
            { QStringLiteral("event_id"), QStringLiteral("key"), QStringLiteral("value") } },
    };
    for (const Table& table : tables) {
        const QStringList present = database->getTableColumns(table.name);
        for (const QString& column : table.columns) {
            if (!present.contains(column))
                return { nullptr, Error::WrongSchema, QStringLiteral("%1.%2").arg(table.name, column) };
        }
    }
    return { std::move(database), Error::None, {} };
}

} // namespace Telemetry
