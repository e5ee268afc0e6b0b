#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace Telemetry {

class Database;

// Reads a telemetry export file that the user picked: the export format (4-byte big-endian length,
// then one zlib stream) or its Base64 text. The file is untrusted: it is read with a bound, the
// declared length has a ceiling and must be plausible for the compressed size, the first bytes
// must be an SQLite header that agrees with it, decompression stops at it, and the decompressed
// copy is opened read-only and checked for damage and for the tables and columns that the readers use.
class ExportFileLoader
{
public:
    enum class Error
    {
        None,
        CannotOpen, // the chosen file could not be read
        TooLarge, // the file, or the length it declares, is over the ceiling
        Implausible, // the declared length is far more than the compressed data can hold
        NotBase64, // neither the export format nor Base64 text
        NotCompressed, // no valid zlib stream of the declared length
        CannotCreateCopy,
        CannotWriteCopy,
        NotADatabase, // the data is not an undamaged SQLite file
        WrongSchema, // an SQLite file without the telemetry tables
        Cancelled,
    };

    static constexpr quint32 kMaximumUncompressedSize = 1u << 30;
    // Real exports compress about 3:1; an empty database about 50:1. Small files may claim any
    // ratio, as inflating them costs little.
    static constexpr quint32 kMaximumRatio = 64;
    static constexpr quint32 kRatioFreeSize = 8u << 20;

    // Called with the bytes written so far and the declared total; false cancels.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    struct Decoded
    {
        QByteArray data;
        Error error = Error::None;
    };
    // The uncompressed bytes of an export file's content, into memory.
    static Decoded decode(const QByteArray& fileContent, quint32 ceiling = kMaximumUncompressedSize);

    struct Loaded
    {
        std::unique_ptr<Database> database; // set only when error is None
        Error error = Error::None;
        QString detail; // the file's or the database's error text, where there is one
    };
    // Reads filePath, at most as many bytes as an acceptable export can have, and hands its
    // content to fromContent.
    static Loaded load(const QString& filePath, const QString& copyPath, const Progress& progress = {});
    // Checks the content, inflates the database into copyPath (replacing a file there) and opens it.
    static Loaded fromContent(const QByteArray& fileContent, const QString& copyPath, const Progress& progress = {});
};

} // namespace Telemetry
