#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace Telemetry {

class Database;

// Reads a telemetry export file that the user picked: the export format (4-byte big-endian length,
// then one zlib stream) or its Base64 text. The file is untrusted: the declared length has a
// ceiling, decompression stops at it, and the decompressed copy is opened read-only and checked
// for damage and for the tables and columns that the readers use.
class ExportFileLoader
{
public:
    enum class Error
    {
        None,
        CannotOpen, // the chosen file could not be read
        TooLarge, // the declared length is over the ceiling
        NotBase64, // neither the export format nor Base64 text
        NotCompressed, // no valid zlib stream of the declared length
        CannotCreateCopy,
        CannotWriteCopy,
        NotADatabase, // the data is not an undamaged SQLite file
        WrongSchema, // an SQLite file without the telemetry tables
    };

    static constexpr quint32 kMaximumUncompressedSize = 1u << 30;

    struct Decoded
    {
        QByteArray data;
        Error error = Error::None;
    };
    // The uncompressed database bytes of an export file's content.
    static Decoded decode(const QByteArray& fileContent, quint32 ceiling = kMaximumUncompressedSize);

    struct Loaded
    {
        std::unique_ptr<Database> database; // set only when error is None
        Error error = Error::None;
        QString detail; // the file's or the database's error text, where there is one
    };
    // Reads filePath and hands its content to fromContent.
    static Loaded load(const QString& filePath, const QString& copyPath);
    // Decodes the content, writes the database to copyPath (replacing a file there) and opens it.
    static Loaded fromContent(const QByteArray& fileContent, const QString& copyPath);
};

} // namespace Telemetry
