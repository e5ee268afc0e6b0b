#include "telemetry/exportfileloader.h"

#include "telemetry/database.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace Telemetry {

namespace {

using Error = ExportFileLoader::Error;

// The zlib header (RFC 1950): deflate, a window of at most 32 KiB, no preset dictionary.
bool isZlibHeader(uchar cmf, uchar flg)
{
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (flg & 0x20) == 0 && ((cmf << 8) | flg) % 31 == 0;
}

// Inflates into at most the declared length, so a small file cannot expand without bound.
ExportFileLoader::Decoded inflateExport(const QByteArray& bytes, quint32 ceiling)
{
    if (bytes.size() < 6 || !isZlibHeader(uchar(bytes[4]), uchar(bytes[5])))
        return { {}, Error::NotCompressed };
    const quint32 declared = qFromBigEndian<quint32>(bytes.constData());
    if (declared > ceiling)
        return { {}, Error::TooLarge };

    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return { {}, Error::NotCompressed };
    QByteArray out;
    // Grow as the data arrives: the declared length alone does not justify its allocation.
    out.resize(qsizetype(std::min<quint64>(declared, std::max<quint64>(quint64(bytes.size()) * 4, 1u << 16))));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData() + 4));
    stream.avail_in = uInt(bytes.size() - 4);
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream.total_out == quint64(out.size())) {
            if (quint64(out.size()) >= declared)
                break; // more data than declared
            out.resize(qsizetype(std::min<quint64>(declared, quint64(out.size()) * 2)));
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = uInt(quint64(out.size()) - stream.total_out);
        status = inflate(&stream, Z_NO_FLUSH);
    }
    const quint64 produced = stream.total_out;
    inflateEnd(&stream);
    if (status != Z_STREAM_END || produced == 0)
        return { {}, Error::NotCompressed };
    out.truncate(qsizetype(produced));
    return { out, Error::None };
}

} // namespace

ExportFileLoader::Decoded ExportFileLoader::decode(const QByteArray& fileContent, quint32 ceiling)
{
    const Decoded binary = inflateExport(fileContent, ceiling);
    if (binary.error == Error::None)
        return binary;
    // The same bytes written as Base64 text; characters outside the alphabet are skipped.
    const QByteArray decoded = QByteArray::fromBase64(fileContent);
    Decoded text { {}, Error::NotBase64 };
    if (!decoded.isEmpty())
        text = inflateExport(decoded, ceiling);
    if (text.error == Error::None)
        return text;
    if (binary.error == Error::TooLarge)
        return binary;
    return text;
}

ExportFileLoader::Loaded ExportFileLoader::load(const QString& filePath, const QString& copyPath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return { nullptr, Error::CannotOpen, file.errorString() };
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return { nullptr, Error::CannotOpen, file.errorString() };
    return fromContent(content, copyPath);
}

ExportFileLoader::Loaded ExportFileLoader::fromContent(const QByteArray& fileContent, const QString& copyPath)
{
    Decoded decoded = decode(fileContent);
    if (decoded.error != Error::None)
        return { nullptr, decoded.error, {} };
    // SQLite would create a database over any bytes it cannot recognise only when it writes;
    // refuse them here so that the reason is clear.
    static const QByteArray kSqliteMagic("SQLite format 3\0", 16);
    if (!decoded.data.startsWith(kSqliteMagic))
        return { nullptr, Error::NotADatabase, {} };

    QSaveFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly))
        return { nullptr, Error::CannotCreateCopy, copy.errorString() };
    if (copy.write(decoded.data) != decoded.data.size() || !copy.commit())
        return { nullptr, Error::CannotWriteCopy, copy.errorString() };
    decoded.data.clear();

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
