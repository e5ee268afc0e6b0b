// Decoding and opening of telemetry export files, which the user picks and which may be anything.
#include "telemetry/database.h"
#include "telemetry/exportfileloader.h"

#include "support/telemetryfixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

using Telemetry::ExportFileLoader;
using Error = Telemetry::ExportFileLoader::Error;

// Makes Error usable as a test data column and in QFETCH. The macro has to stand at global scope,
// ahead of the functions that use the type.
Q_DECLARE_METATYPE(Telemetry::ExportFileLoader::Error)

namespace {

// The export layout around any payload, with the length it declares.
QByteArray exportOf(const QByteArray& payload, quint32 declared)
{
    // qCompress puts the uncompressed length in front of the zlib stream as four big-endian bytes.
    // Only those are overwritten, so the declared length can disagree with a stream that is itself
    // intact.
    QByteArray bytes = qCompress(payload, 9);
    qToBigEndian(declared, bytes.data());
    return bytes;
}

// The export layout of head followed by zeros up to total bytes, deflated a chunk at a time so
// that the test itself never holds the large data.
QByteArray zeroPaddedExport(const QByteArray& head, quint32 total)
{
    // Room for the length prefix; the zlib stream is appended behind it.
    QByteArray out(4, '\0');
    qToBigEndian(total, out.data());
    z_stream stream {};
    deflateInit(&stream, 9);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    quint64 fed = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // The first pass feeds head and later ones feed zeros, with fed == 0 marking the first.
        // Head must therefore not be empty, or fed would stay 0 and the loop would never reach its
        // last chunk. It must not be longer than total either, because the subtraction below is
        // unsigned.
        const QByteArray& input = fed == 0 ? head : zeros;
        const quint64 left = total - fed;
        const bool last = fed != 0 && left <= quint64(zeros.size());
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
        // For a 4096-byte head and a total of 256 MiB, the passes after the head feed 255 full
        // chunks of 1 MiB and then a last one of 1044480 bytes.
        stream.avail_in = uInt(fed == 0 ? head.size() : qsizetype(std::min<quint64>(left, zeros.size())));
        fed += stream.avail_in;
        // A full output buffer means deflate may hold more output for the same input, so it is
        // called again. On the last chunk it is also repeated until the stream end is reported,
        // which is what ends the outer loop.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return out;
}

// The first page of a real telemetry database, its header claiming pageCount pages.
QByteArray sqliteHeader(quint32 pageCount)
{
    // The fixture creates its database inside this temporary folder, and both are gone on return;
    // only the copied page survives.
    QTemporaryDir dir;
    TestSupport::TelemetryFixture fixture(dir.path());
    QFile file(fixture.databasePath());
    file.open(QIODevice::ReadOnly);
    QByteArray page = file.read(4096);
    // Bytes 28 to 31 of an SQLite header hold the database size in pages, big-endian. The rest of
    // the page stays as SQLite wrote it.
    qToBigEndian(pageCount, page.data() + 28);
    return page;
}

} // namespace

// decode() tests the step from file content to raw bytes alone. The other tests go through
// fromContent() or load() and check the error, whether a database came back and, in several cases,
// that no copy was left on disk.
class TestExportFileLoader : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<quint32>("ceiling");
        QTest::addColumn<Error>("error");
        QTest::addColumn<QByteArray>("data");

        const QByteArray payload(5000, 'x');
        QTest::newRow("export") << qCompress(payload, 9) << 5000u << Error::None << payload;
        QTest::newRow("export at the ceiling") << qCompress(payload, 9) << 5000u << Error::None << payload;
        // The ceiling is inclusive: 5000 declared bytes pass with a ceiling of 5000 and fail with
        // 4999.
        QTest::newRow("declared length over the ceiling") << qCompress(payload, 9) << 4999u << Error::TooLarge
                                                          << QByteArray();
        // A small declared length must not let the stream expand beyond it.
        QTest::newRow("more data than declared") << exportOf(QByteArray(1 << 20, '\0'), 100) << 1000u
                                                 << Error::NotCompressed << QByteArray();
        QByteArray base64 = qCompress(payload, 9).toBase64();
        for (qsizetype at = 76; at < base64.size(); at += 77)
            base64.insert(at, '\n');
        QTest::newRow("Base64 with line breaks") << base64 << 5000u << Error::None << payload;
        // The ceiling holds for the Base64 form as well: 5000 declared bytes against 10.
        QTest::newRow("Base64 over the ceiling") << base64 << 10u << Error::TooLarge << QByteArray();
        QByteArray truncated = qCompress(payload, 9);
        // Cuts off the four-byte checksum and the end of the deflate data. The declared length is
        // still right, but the stream never completes.
        truncated.chop(8);
        QTest::newRow("truncated") << truncated << 5000u << Error::NotCompressed << QByteArray();
        QTest::newRow("no Base64 characters") << QByteArray("!!! ???") << 5000u << Error::NotBase64 << QByteArray();
        QTest::newRow("empty") << QByteArray() << 5000u << Error::NotBase64 << QByteArray();
        // Letters belong to the Base64 alphabet, so this text fails one step later than the
        // punctuation above.
        QTest::newRow("text") << QByteArray("hello telemetry") << 5000u << Error::NotCompressed << QByteArray();
        // For empty input qCompress returns just four zero bytes without a stream, and these are
        // not Base64 characters either.
        QTest::newRow("empty stream") << qCompress(QByteArray(), 9) << 5000u << Error::NotBase64 << QByteArray();
    }
    void decode()
    {
        QFETCH(QByteArray, content);
        QFETCH(quint32, ceiling);
        QFETCH(Error, error);
        QFETCH(QByteArray, data);
        const ExportFileLoader::Decoded decoded = ExportFileLoader::decode(content, ceiling);
        QCOMPARE(decoded.error, error);
        QCOMPARE(decoded.data, data);
    }

    void opensOnlyUndamagedTelemetryDatabases_data()
    {
        QTest::addColumn<QString>("statements"); // run on a fresh SQLite file; empty for a telemetry database
        QTest::addColumn<Error>("error");
        QTest::newRow("telemetry database") << QString() << Error::None;
        QTest::newRow("another schema") << "CREATE TABLE notes (id INTEGER, text TEXT);" << Error::WrongSchema;
        // The events table here lacks process_type; the other tables are complete.
        QTest::newRow("a column missing")
            << "CREATE TABLE events (id INTEGER, correlation_id INTEGER, timestamp INTEGER, event_type INTEGER, "
               "value INTEGER, pid INTEGER);"
               "CREATE TABLE correlations (id INTEGER, guid TEXT);"
               "CREATE TABLE metadata (event_id INTEGER, key TEXT, value TEXT);"
            << Error::WrongSchema;
        // The view offers every expected column under the right name, so a check of column names
        // alone would accept it. Events has to be a real table.
        QTest::newRow("events as a view")
            << "CREATE TABLE e (id INTEGER, correlation_id INTEGER, timestamp INTEGER, event_type INTEGER, "
               "value INTEGER, pid INTEGER, process_type INTEGER);"
               "CREATE VIEW events AS SELECT * FROM e;"
               "CREATE TABLE correlations (id INTEGER, guid TEXT);"
               "CREATE TABLE metadata (event_id INTEGER, key TEXT, value TEXT);"
            << Error::WrongSchema;
    }
    void opensOnlyUndamagedTelemetryDatabases()
    {
        QFETCH(QString, statements);
        QFETCH(Error, error);
        QTemporaryDir dir;
        QByteArray content;
        if (statements.isEmpty()) {
            TestSupport::TelemetryFixture fixture(dir.path());
            QVERIFY(fixture.addRun(QStringLiteral("run"), { { 100, Telemetry::EventType::GlobalGpuTime, 1, 1, {}, {} } }));
            content = fixture.exportBytes();
        } else {
            const QString path = dir.filePath(QStringLiteral("other.db"));
            {
                // The inner block destroys this handle before removeDatabase() runs; Qt warns that
                // the connection is still in use if a handle is alive at that point.
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                other.setDatabaseName(path);
                QVERIFY(other.open());
                // The SQLite driver executes one statement per call, hence the split. A semicolon
                // inside a literal would break it.
                for (const QString& statement : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                    QVERIFY2(QSqlQuery(other).exec(statement), qPrintable(statement));
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            content = qCompress(file.readAll(), 9);
        }
        // The copy gets a folder of its own, apart from the source database. It must exist
        // beforehand, since a missing folder leads to CannotCreateCopy.
        const QString copy = dir.filePath(QStringLiteral("copy/telemetry.db"));
        QDir().mkpath(dir.filePath(QStringLiteral("copy")));
        const ExportFileLoader::Loaded loaded = ExportFileLoader::fromContent(content, copy);
        QCOMPARE(loaded.error, error);
        // A database is handed back exactly when there is no error.
        QCOMPARE(bool(loaded.database), error == Error::None);
        if (loaded.database)
            QCOMPARE(loaded.database->getCorrelationIds(), QStringList { QStringLiteral("run") });
    }

    // A small file that declares a large database is refused before anything is inflated or
    // written: no progress reported, nothing left in the copy's folder.
    void largeDeclarationsAreRefusedBeforeInflating_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Error>("error");
        constexpr quint32 kLarge = 256u << 20;
        // 256 MiB are 65536 pages of 4096 bytes, so header and declared length agree. What remains
        // to give the file away is how small it is for what it declares.
        QTest::newRow("zeros behind a header that agrees") << zeroPaddedExport(sqliteHeader(kLarge / 4096), kLarge)
                                                            << Error::Implausible;
        QTest::newRow("Base64 of it") << zeroPaddedExport(sqliteHeader(kLarge / 4096), kLarge).toBase64()
                                      << Error::Implausible;
        // Plausible ratio, but the header counts five pages where 32 MiB are declared.
        QByteArray noise(1 << 20, Qt::Uninitialized);
        // The seed must not be zero, because xorshift maps zero to zero and the noise would become
        // compressible.
        quint32 state = 2463534242u; // xorshift: bytes that deflate cannot shrink
        for (qsizetype i = 0; i < noise.size(); ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            noise[i] = char(state);
        }
        // Five pages are 20480 bytes, while 32 MiB would be 8192 pages. The 1 MiB of noise keeps
        // the compressed file large enough for the declared length to look plausible.
        QByteArray disagreeing = qCompress(sqliteHeader(5) + noise, 1);
        qToBigEndian(quint32(32u << 20), disagreeing.data());
        QTest::newRow("header with another page count") << disagreeing << Error::NotADatabase;
        // The declared length is true here; the content just does not begin with an SQLite header.
        QTest::newRow("compressed text, no header") << qCompress(noise, 9) << Error::NotADatabase;
    }
    void largeDeclarationsAreRefusedBeforeInflating()
    {
        QFETCH(QByteArray, content);
        QFETCH(Error, error);
        QTemporaryDir dir;
        int progressCalls = 0;
        // The callback returns true, meaning carry on, so a refusal cannot be the result of a
        // cancellation.
        const ExportFileLoader::Loaded loaded = ExportFileLoader::fromContent(content,
            dir.filePath(QStringLiteral("copy.db")), [&progressCalls](qint64, qint64) { return ++progressCalls > 0; });
        QCOMPARE(loaded.error, error);
        QVERIFY(!loaded.database);
        QCOMPARE(progressCalls, 0);
        // Hidden files are listed too, so that a leftover temporary file with a dot name would
        // also be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void readsTheFileWithABound()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.db"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte over the limit is enough to be refused as TooLarge.
            QVERIFY(file.resize(qint64(ExportFileLoader::kMaximumUncompressedSize) + 1)); // sparse
        }
        const ExportFileLoader::Loaded loaded = ExportFileLoader::load(path, dir.filePath(QStringLiteral("copy.db")));
        QCOMPARE(loaded.error, Error::TooLarge);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("copy.db"))));
    }

    void cancelledInflationLeavesNoCopy()
    {
        QTemporaryDir dir;
        TestSupport::TelemetryFixture fixture(dir.path());
        std::vector<TestSupport::TelemetryRow> rows;
        // Many rows with widely spread values make the database big enough for progress to be
        // reported before the end.
        for (int i = 0; i < 20000; ++i)
            rows.push_back({ 100 + i, Telemetry::EventType::GlobalGpuTime, i * 7919, 1, {}, {} });
        QVERIFY(fixture.addRun(QStringLiteral("run"), rows));
        const QString copy = dir.filePath(QStringLiteral("copy/telemetry.db"));
        QDir().mkpath(QFileInfo(copy).path());
        qint64 seen = 0;
        qint64 declared = 0;
        const ExportFileLoader::Loaded loaded
            = ExportFileLoader::fromContent(fixture.exportBytes(), copy, [&](qint64 done, qint64 total) {
                  seen = done;
                  declared = total;
                  return false;
              });
        QCOMPARE(loaded.error, Error::Cancelled);
        // Shows that the cancellation came partway: some bytes were done, but fewer than the
        // declared total.
        QVERIFY(seen > 0 && seen < declared);
        QCOMPARE(QDir(QFileInfo(copy).path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void damagedSqliteIsRefused()
    {
        QTemporaryDir dir;
        TestSupport::TelemetryFixture fixture(dir.path());
        std::vector<TestSupport::TelemetryRow> rows;
        for (int i = 0; i < 3000; ++i)
            rows.push_back({ 100 + i, Telemetry::EventType::GlobalGpuTime, i, 1, {}, {} });
        QVERIFY(fixture.addRun(QStringLiteral("run"), rows));
        QFile file(fixture.databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        // Ensures that the page overwritten next lies inside the file, so that the replacement
        // does not change its length.
        QVERIFY(bytes.size() > 8 * 4096);
        // Overwrites the sixth page, bytes 20480 to 24575. The header and the file size still
        // agree, so the damage shows only when the content beyond the first page is examined.
        bytes.replace(5 * 4096, 4096, QByteArray(4096, '\x5a'));
        const ExportFileLoader::Loaded loaded
            = ExportFileLoader::fromContent(qCompress(bytes, 9), dir.filePath(QStringLiteral("copy.db")));
        QCOMPARE(loaded.error, Error::NotADatabase);
        QVERIFY(!loaded.database);
        // This inflates without error, so the refusal comes from the content and not from the
        // compression.
        QCOMPARE(ExportFileLoader::fromContent(qCompress("not a database"), dir.filePath(QStringLiteral("c2.db"))).error,
            Error::NotADatabase);
    }

    void copyThatCannotBeWritten()
    {
        QTemporaryDir dir;
        TestSupport::TelemetryFixture fixture(dir.path());
        QVERIFY(fixture.addRun(QStringLiteral("run"), {}));
        // The export itself is valid and the target folder is never created, which leaves writing
        // the copy as the step that fails.
        const ExportFileLoader::Loaded loaded = ExportFileLoader::fromContent(
            fixture.exportBytes(), dir.filePath(QStringLiteral("no-such-folder/copy.db")));
        QCOMPARE(loaded.error, Error::CannotCreateCopy);
        QVERIFY(!loaded.detail.isEmpty());
    }
};

HALVARD_TEST_MAIN(TestExportFileLoader)
#include "test_exportfileloader.moc"
