/*
 * Checks the gzip decoder stream against data compressed here with zlib. Each row of
 * decodes_data() holds a compressed input and the expected result, and decodes() passes it through
 * decode(), which reads the decoder to its end. Intact input must give the original bytes with
 * error 0, and damaged input must fail with an error set. The last test covers the state in which
 * no decoder factory is installed.
 */
#include "runtime/cjqvgzipdecoder.h"
#include "runtime/cjqvmemorystream.h"

#include "jqvtestfixture.h"
#include "support/testmain.h"

#include <zlib.h>

namespace {

QByteArray gzip(const QByteArray& data)
{
    z_stream z {};
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound is taken after deflateInit2 so that it covers the gzip wrapper too. With that much
    // room a single Z_FINISH call completes the stream.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Reads everything the decoder yields; false when it failed.
bool decode(const QByteArray& compressed, QByteArray* out, JQVError* error)
{
    auto* inner = new CJQVMemoryStream(compressed.constData(), size_t(compressed.size()), nullptr, 0);
    CJQVStream* decoder = JQVCreateGzipDecoder(inner, true, 16384, 0);
    char buffer[16384];
    size_t n = 0;
    bool ok;
    // A successful read of zero bytes is the clean end; false is a failure. Output gathered before
    // a failure stays in out.
    while ((ok = decoder->Read(buffer, sizeof buffer, &n)) && n > 0)
        *out += QByteArray(buffer, qsizetype(n));
    *error = decoder->GetError();
    delete decoder;
    return ok;
}

} // namespace

class TestCJqvGzipDecoder : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;

private slots:
    void initTestCase() { m_runtime = new JqvRuntimeFixture; }
    void cleanupTestCase() { delete m_runtime; }

    void decodes_data()
    {
        QTest::addColumn<QByteArray>("compressed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("decoded");
        QByteArray large;
        // The product reaches 2,375,692,081 at i = 299999, beyond a 32-bit int, hence qint64.
        // 300,000 bytes also force decode() through at least 19 reads of 16,384.
        for (int i = 0; i < 300000; ++i)
            large += char(qint64(i) * 7919 % 251);
        const QByteArray whole = gzip(large);
        QTest::newRow("large body") << whole << true << large;
        QTest::newRow("empty body") << gzip(QByteArray()) << true << QByteArray();
        QTest::newRow("cut before the trailer") << whole.chopped(4) << false << QByteArray();
        QTest::newRow("cut in the header") << whole.left(5) << false << QByteArray();
        QTest::newRow("nothing at all") << QByteArray() << false << QByteArray();
        QByteArray badChecksum = whole;
        // The trailer is four checksum bytes, then four length bytes, so size - 6 falls in the
        // checksum and the compressed data stays intact.
        badChecksum[badChecksum.size() - 6] = char(badChecksum[badChecksum.size() - 6] ^ 1);
        QTest::newRow("wrong checksum") << badChecksum << false << QByteArray();
        QTest::newRow("bytes after the end") << gzip("abc") + "junk" << false << QByteArray();
        QTest::newRow("not gzip") << QByteArray("plain text, not compressed") << false << QByteArray();
    }
    void decodes()
    {
        QFETCH(QByteArray, compressed);
        QFETCH(bool, ok);
        QFETCH(QByteArray, decoded);
        QByteArray out;
        JQVError error = 0;
        QCOMPARE(decode(compressed, &out, &error), ok);
        if (ok) {
            QCOMPARE(out, decoded);
            QCOMPARE(error, JQVError(0));
        } else {
            // Never a clean end: the failure is recorded.
            QVERIFY(error != 0);
        }
    }

    void factoryIsNotSetByDefault()
    {
        // This holds because decode() calls JQVCreateGzipDecoder directly and nothing here assigns
        // the factory.
        QVERIFY(JQVGzipDecoderFactory == nullptr);
        CJQVGzipDecoder decoder(nullptr, true, 0);
        size_t n = 0;
        char c;
        QVERIFY(!decoder.Peek(&c, 1, &n));
        QCOMPARE(decoder.GetError(), JQV_E_NOTSUPPORTED);
    }
};

HALVARD_TEST_MAIN(TestCJqvGzipDecoder)
#include "test_cjqvgzipdecoder.moc"
