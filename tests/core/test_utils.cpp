#include "core/utils.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <QFile>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTemporaryDir>

// Checks the helpers in Utils one at a time: fitting rectangles, building rounded paths, writing
// colours as CSS, rendering tinted SVGs, reading files, filtering hosts, formatting sizes and
// making timers. The table-driven tests come in pairs: Qt Test runs the function ending in _data
// first, then calls its partner once for each row, and QFETCH picks up that row's columns by name
// and type. The tests that need real files write them into one temporary folder that belongs to
// the test object. The tests do not depend on each other's results.
class TestUtils : public QObject
{
    Q_OBJECT

private:
    // Qt Test runs all the slots on one object, so the folder is shared between them and removed
    // with the object. File names must differ between tests, and missing.txt must never be
    // created.
    QTemporaryDir m_dir;

    QString writeSvg(const QString& name)
    {
        // A filled square in the left half of a 20x10 canvas, drawn in a colour that tinting replaces.
        const QString path = m_dir.filePath(name);
        // The file is a local, so returning from the function closes it and flushes the buffered
        // text before a caller renders it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                   "<rect x='0' y='0' width='10' height='10' fill='#123456'/></svg>");
        return path;
    }

private slots:
    void fitRectCoversTheTarget_data()
    {
        QTest::addColumn<QRectF>("source");
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<QRectF>("expected");
        // The larger of the two ratios wins: 200/100 = 2 and 100/100 = 1, so the square grows to
        // 200x200. Centring it gives y = (100 - 200) / 2 = -50.
        QTest::newRow("square into wide")
            << QRectF(0, 0, 100, 100) << QRectF(0, 0, 200, 100) << QRectF(0, -50, 200, 200);
        QTest::newRow("wide into square")
            << QRectF(0, 0, 200, 100) << QRectF(0, 0, 100, 100) << QRectF(-50, 0, 200, 100);
        // The same sizes as in the first row, so the same result: the offset 30,40 does not show
        // up, and the rectangle is relative to the target's top left corner.
        QTest::newRow("target position ignored")
            << QRectF(0, 0, 100, 100) << QRectF(30, 40, 200, 100) << QRectF(0, -50, 200, 200);
        QTest::newRow("same ratio") << QRectF(0, 0, 4, 3) << QRectF(0, 0, 400, 300) << QRectF(0, 0, 400, 300);
    }
    void fitRectCoversTheTarget()
    {
        QFETCH(QRectF, source);
        QFETCH(QRectF, target);
        QFETCH(QRectF, expected);
        QCOMPARE(Utils::fitRect(source, target), expected);
    }

    void fitRectInsideStaysInside_data()
    {
        QTest::addColumn<QRectF>("source");
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<QRectF>("expected");
        // Here the smaller ratio wins: min(2, 1) = 1 keeps the square at 100x100, and centring
        // gives x = (200 - 100) / 2 = 50.
        QTest::newRow("square into wide")
            << QRectF(0, 0, 100, 100) << QRectF(0, 0, 200, 100) << QRectF(50, 0, 100, 100);
        QTest::newRow("wide into square") << QRectF(0, 0, 200, 100) << QRectF(0, 0, 100, 100) << QRectF(0, 25, 100, 50);
    }
    void fitRectInsideStaysInside()
    {
        QFETCH(QRectF, source);
        QFETCH(QRectF, target);
        QFETCH(QRectF, expected);
        QCOMPARE(Utils::fitRectInside(source, target), expected);
    }

    void roundedRectPathCorners()
    {
        const QRect rect(10, 20, 100, 50);
        QPainterPath plain;
        plain.addRect(QRectF(rect));
        // Without radii the path covers the full 100x50 rectangle, unlike the rounded case below,
        // whose bounds are one less each way.
        QCOMPARE(Utils::roundedRectPath(rect, {}), plain);

        const QPainterPath top = Utils::roundedRectPath(rect, { 10, 10, 0, 0 });
        // Rounded top corners cut the corner point off; the square bottom corners keep it.
        QVERIFY(!top.contains(QPointF(10.5, 20.5)));
        // The right edge lies at 10 + 99 = 109 and the bottom edge at 20 + 49 = 69, so 108.5 and
        // 68.5 are half a unit inside the corners.
        QVERIFY(!top.contains(QPointF(108.5, 20.5)));
        QVERIFY(top.contains(QPointF(10.5, 68.5)));
        QVERIFY(top.contains(QPointF(108.5, 68.5)));
        QVERIFY(top.contains(QPointF(60, 45)));
        // The path ends at the inclusive right and bottom edges.
        QCOMPARE(top.boundingRect(), QRectF(10, 20, 99, 49));
    }

    void colorToCss_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("css");
        QTest::newRow("opaque red") << QColor(255, 0, 0) << "rgba(255,0,0,255)";
        QTest::newRow("transparent black") << QColor(0, 0, 0, 0) << "rgba(0,0,0,0)";
        // Alpha is written as an integer from 0 to 255, as QColor holds it, and not as a fraction:
        // 128 stays 128.
        QTest::newRow("half alpha") << QColor(1, 2, 3, 128) << "rgba(1,2,3,128)";
    }
    void colorToCss()
    {
        QFETCH(QColor, color);
        QFETCH(QString, css);
        QCOMPARE(Utils::colorToCss(color), css);
    }

    void renderSvgTintsAndCaches()
    {
        const QString path = writeSvg(QStringLiteral("icon.svg"));
        const QColor red(255, 0, 0);
        const QImage first = Utils::renderSvg(path, red, QSizeF(20, 10));
        QCOMPARE(first.size(), QSize(20, 10));
        QCOMPARE(first.pixelColor(5, 5), red); // drawn: takes the colour
        QCOMPARE(first.pixelColor(15, 5).alpha(), 0); // not drawn: stays transparent

        const QImage again = Utils::renderSvg(path, red, QSizeF(20, 10));
        QCOMPARE(again, first);
        // Copies of a QImage share their cache key until one is changed, so equal keys show shared
        // pixels, which the comparison of contents above cannot.
        QCOMPARE(again.cacheKey(), first.cacheKey()); // the cached image, not a new rendering

        // Only the alpha differs from the first request. A cache that ignored it would hand back
        // the opaque image here.
        const QImage translucent = Utils::renderSvg(path, QColor(255, 0, 0, 128), QSizeF(20, 10));
        QVERIFY(translucent.cacheKey() != first.cacheKey());
        QCOMPARE(translucent.pixelColor(5, 5).alpha(), 128);

        // An empty size uses the drawing's own size.
        QCOMPARE(Utils::renderSvg(path, red, QSizeF()).size(), QSize(20, 10));
        QCOMPARE(Utils::svgRenderer(path), Utils::svgRenderer(path));
    }

    void readFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("text.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The escapes spell out UTF-8 bytes, so the test does not depend on the encoding of the
        // source. The space after the last escape also ends it: a hex digit there would be taken
        // as part of the number.
        file.write("gr\xc3\xbc\xc3\x9f dich");
        // Closing flushes QFile's buffer; without it the read below could find an empty file.
        file.close();
        QCOMPARE(Utils::readFile(path), QString::fromUtf8("gr\xc3\xbc\xc3\x9f dich"));

        // The capture starts only now, so the single line expected below belongs to the failed
        // read alone.
        TestSupport::LogCapture log;
        QCOMPARE(Utils::readFile(m_dir.filePath(QStringLiteral("missing.txt"))), QString());
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(log.lines().first().type, QtCriticalMsg);
        QCOMPARE(log.lines().first().category, QStringLiteral("Utils"));
        QVERIFY(log.contains(QStringLiteral("Couldn't read:")));
    }

    void hostKeyOptions()
    {
        const auto options = Utils::hostKeyOptions();
        QCOMPARE(options.size(), 3);
        // For an unknown key value() returns a default-constructed entry, so a renamed option
        // fails the comparison instead of crashing the test.
        QCOMPARE(
            options.value(QStringLiteral("RightControl")), (HostKeyInfo { QStringLiteral("Right Ctrl"), { 163 } }));
        QCOMPARE(options.value(QStringLiteral("RightControl + RightAlt")).virtualKeys, (QList<quint32> { 163, 165 }));
        QCOMPARE(options.value(QStringLiteral("LeftControl + LeftAlt")).virtualKeys, (QList<quint32> { 162, 164 }));
        QVERIFY(!options.contains(QStringLiteral("LeftControl")));
        QCOMPARE(Utils::hostKeyOptions(), options);
    }

    void isAllowedHost_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("developerMode");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("default site") << "https://console.production.invalid/x" << false << true;
        QTest::newRow("domain itself") << "https://stage.invalid" << false << true;
        QTest::newRow("deep sub-domain") << "https://a.b.development.invalid" << false << true;
        QTest::newRow("letter case") << "https://CONSOLE.Production.INVALID" << false << true;
        // The host ends with the domain's letters but has no dot before them, so a plain
        // endsWith() check would wrongly accept it.
        QTest::newRow("suffix without dot") << "https://evilproduction.invalid" << false << false;
        QTest::newRow("domain as prefix") << "https://production.invalid.example.com" << false << false;
        QTest::newRow("other host") << "https://example.com" << false << false;
        QTest::newRow("empty host") << "file:///etc/passwd" << false << false;
        QTest::newRow("empty url") << "" << false << false;
        QTest::newRow("localhost") << "http://localhost:8080" << false << false;
        QTest::newRow("localhost, developer mode") << "http://localhost:8080" << true << true;
        QTest::newRow("sub-domain of localhost") << "http://site.localhost:8080" << false << false;
        QTest::newRow("sub-domain of localhost, developer mode") << "http://site.localhost:8080" << true << true;
        QTest::newRow("localhost as a label, developer mode") << "http://localhost.example.com" << true << false;
        QTest::newRow("suffix without dot, developer mode") << "http://evillocalhost" << true << false;
        // Everything before the @ is user info; the host is example.com.
        QTest::newRow("user info does not count") << "https://production.invalid@example.com" << false << false;
    }
    void isAllowedHost()
    {
        QFETCH(QString, url);
        QFETCH(bool, developerMode);
        QFETCH(bool, allowed);
        // Each row sets or clears the variable itself, so neither the row order nor the
        // environment of the test run affects the result.
        if (developerMode)
            qputenv("HLVD_DEVELOPER_MODE", "1");
        else
            qunsetenv("HLVD_DEVELOPER_MODE");
        QCOMPARE(Utils::isAllowedHost(QUrl(url, QUrl::TolerantMode)), allowed);
        // A failed QCOMPARE returns before this line; the next row then puts the variable right.
        qunsetenv("HLVD_DEVELOPER_MODE");
    }

    void formatByteSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023 B";
        QTest::newRow("one kilobyte") << qint64(1024) << "1.00 KB";
        QTest::newRow("megabytes") << qint64(1536) * 1024 << "1.50 MB";
        // The unit is chosen before rounding: 1073741823 bytes are still below 2^30, and divided
        // by 1048576 they give 1023.999999, which two decimals show as 1024.00.
        QTest::newRow("just below a gigabyte") << (qint64(1) << 30) - 1 << "1024.00 MB";
        QTest::newRow("gigabytes") << qint64(5) * (qint64(1) << 30) << "5.00 GB";
    }
    void formatByteSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(Utils::formatByteSize(bytes), text);
    }

    void singleShotTimer()
    {
        const auto timer = Utils::makeSingleShotTimer(250);
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 250);
        // No parent object will delete the timer, so its lifetime is up to whoever holds the
        // result.
        QVERIFY(!timer->parent());
    }
};

HALVARD_TEST_MAIN(TestUtils)
#include "test_utils.moc"
