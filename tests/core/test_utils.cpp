#include "core/utils.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QUrlQuery>

class TestUtils : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString writeSvg(const QString& name)
    {
        // A filled square in the left half of a 20x10 canvas, drawn in a colour that tinting replaces.
        const QString path = m_dir.filePath(name);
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
        QTest::newRow("square into wide")
            << QRectF(0, 0, 100, 100) << QRectF(0, 0, 200, 100) << QRectF(0, -50, 200, 200);
        QTest::newRow("wide into square")
            << QRectF(0, 0, 200, 100) << QRectF(0, 0, 100, 100) << QRectF(-50, 0, 200, 100);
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
        QCOMPARE(Utils::roundedRectPath(rect, {}), plain);

        const QPainterPath top = Utils::roundedRectPath(rect, { 10, 10, 0, 0 });
        // Rounded top corners cut the corner point off; the square bottom corners keep it.
        QVERIFY(!top.contains(QPointF(10.5, 20.5)));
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
        QCOMPARE(again.cacheKey(), first.cacheKey()); // the cached image, not a new rendering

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
        file.write("gr\xc3\xbc\xc3\x9f dich");
        file.close();
        QCOMPARE(Utils::readFile(path), QString::fromUtf8("gr\xc3\xbc\xc3\x9f dich"));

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
        QTest::newRow("user info does not count") << "https://production.invalid@example.com" << false << false;
    }
    void isAllowedHost()
    {
        QFETCH(QString, url);
        QFETCH(bool, developerMode);
        QFETCH(bool, allowed);
        if (developerMode)
            qputenv("HLVD_DEVELOPER_MODE", "1");
        else
            qunsetenv("HLVD_DEVELOPER_MODE");
        QCOMPARE(Utils::isAllowedHost(QUrl(url, QUrl::TolerantMode)), allowed);
        qunsetenv("HLVD_DEVELOPER_MODE");
    }

    void sanitizeUrlForLog_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("token any case") << "https://h.invalid/p?ToKeN=abc&x=1"
                                        << "https://h.invalid/p?ToKeN=---REDACTED---&x=1";
        QTest::newRow("names that hold a credential word") << "https://h.invalid/p?tokens=abc&topic=t"
                                                          << "https://h.invalid/p?tokens=---REDACTED---&topic=t";
        QTest::newRow("ticket, code, vrm-token") << "https://h.invalid/?ticket=1&code=2&vrm-token=3"
                                                 << "https://h.invalid/?ticket=---REDACTED---&code=---REDACTED---"
                                                    "&vrm-token=---REDACTED---";
        QTest::newRow("sign-in items") << "https://h.invalid/cb?access_token=a&id_token=b&refresh_token=c&state=d"
                                       << "https://h.invalid/cb?access_token=---REDACTED---&id_token=---REDACTED---"
                                          "&refresh_token=---REDACTED---&state=---REDACTED---";
        QTest::newRow("password") << "https://h.invalid/?user=u&password=p"
                                  << "https://h.invalid/?user=u&password=---REDACTED---";
        QTest::newRow("fragment token") << "https://h.invalid/#before aaa.bbb_1.c-c after"
                                        << "https://h.invalid/#before ---REDACTED--- after";
        QTest::newRow("fragment credential") << "https://h.invalid/cb#access_token=opaque&expires_in=3600"
                                             << "https://h.invalid/cb#access_token=---REDACTED---&expires_in=3600";
        QTest::newRow("user info removed") << "https://user:secret@h.invalid/path"
                                           << "https://h.invalid/path";
        QTest::newRow("markers stay encoded") << "https://h.invalid/#<meta>ApplicationEvent=Started</meta>"
                                              << "https://h.invalid/#%3Cmeta%3EApplicationEvent=Started%3C/meta%3E";
        QTest::newRow("nothing to mask") << "https://h.invalid/a/b?q=1#top"
                                         << "https://h.invalid/a/b?q=1#top";
        QTest::newRow("key behind an encoded &") << "https://h.invalid/?next=a%26vrm-token%3DSECRET1&x=1"
                                                 << "https://h.invalid/?next=a%26vrm-token%3D---REDACTED---&x=1";
        QTest::newRow("key behind a doubly encoded &")
            << "https://h.invalid/?next=a%2526code%253DSECRET1" << "https://h.invalid/?next=a%2526code%253D---REDACTED---";
        QTest::newRow("encoded relative link") << "https://h.invalid/?next=%2Fcb%3Fx%3D1%26code%3DSECRET1"
                                               << "https://h.invalid/?next=%2Fcb%3Fx%3D1%26code%3D---REDACTED---";
        // As deep as URLs are followed into one another.
        QTest::newRow("key behind an & encoded four times")
            << "https://h.invalid/?next=a%25252526code%2525253DSECRET1"
            << "https://h.invalid/?next=a%25252526code%2525253D---REDACTED---";
    }
    void sanitizeUrlForLog()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(Utils::sanitizeUrlForLog(QUrl(url)).toDisplayString(), expected);
    }

    // Lines that the engine and pages write quote URLs in free text.
    void sanitizeTextForLog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("refused navigation") << "Not allowed to load local resource: file:///x/r?vrm-token=SECRET1"
                                            << "Not allowed to load local resource: file:///x/r?vrm-token=---REDACTED---";
        QTest::newRow("quoted URL, sentence goes on")
            << "from frame with URL 'http://site.localhost:1/?vrm-token=SECRET1'. The frame"
            << "from frame with URL 'http://site.localhost:1/?vrm-token=---REDACTED---'. The frame";
        QTest::newRow("full stop after the URL") << "failed at http://h.invalid/?code=SECRET1."
                                                 << "failed at http://h.invalid/?code=---REDACTED---.";
        QTest::newRow("query on its own") << "search: ?vrm-token=SECRET1&tab=2"
                                          << "search: ?vrm-token=---REDACTED---&tab=2";
        QTest::newRow("user info") << "proxy http://u:SECRET1@h.invalid/p failed"
                                   << "proxy http://---REDACTED---@h.invalid/p failed";
        QTest::newRow("user info of a nested URL")
            << "go https://h.invalid/?next=https%3A%2F%2Fu%3ASECRET1%40g.invalid%2F"
            << "go https://h.invalid/?next=https%3A%2F%2F---REDACTED---%40g.invalid%2F";
        QTest::newRow("scheme cut off") << "at ://h.invalid/cb?code=SECRET1 now"
                                        << "at ://h.invalid/cb?code=---REDACTED--- now";
        QTest::newRow("encoded twice, in a path") << "e:///a/token%2536token%253DSECRET1/p;v=2"
                                                  << "e:///a/token%2536token%253D---REDACTED---;v=2";
        QTest::newRow("control character ends a URL")
            << QStringLiteral("v://u\x04i@d/?code=SECRET1") << QStringLiteral("v://u\x04i@d/?code=---REDACTED---");
        QTest::newRow("token of many parts") << "at https://h.invalid/#a1.b2.c3.d4.SECRET1 now"
                                             << "at https://h.invalid/#---REDACTED--- now";
        QTest::newRow("fragment") << "at https://h.invalid/cb#access_token=SECRET1&expires_in=1, done"
                                  << "at https://h.invalid/cb#access_token=---REDACTED---&expires_in=1, done";
        QTest::newRow("token-shaped fragment") << "at https://h.invalid/#a1.SECRET1.c3 now"
                                               << "at https://h.invalid/#---REDACTED--- now";
        QTest::newRow("encoded & inside a value") << "go https://h.invalid/?next=a%26code%3DSECRET1"
                                                  << "go https://h.invalid/?next=a%26code%3D---REDACTED---";
        QTest::newRow("separators encoded four times")
            << "go https://h.invalid/?next=a%25252526code%2525253DSECRET1 now"
            << "go https://h.invalid/?next=a%25252526code%2525253D---REDACTED--- now";
        QTest::newRow("JSON web token outside a URL") << "bearer eyJhbGciOi.eyJzdWIi.SECRET1 given"
                                                      << "bearer ---REDACTED--- given";
        QTest::newRow("JSON web token with dotted parts after it") << "at https://h.invalid/#eyJa.SECRET1..c.d now"
                                                                   << "at https://h.invalid/#---REDACTED--- now";
        QTest::newRow("two URLs") << "http://a.invalid/?code=SECRET1 -> http://b.invalid/?ticket=SECRET2"
                                  << "http://a.invalid/?code=---REDACTED--- -> http://b.invalid/?ticket=---REDACTED---";
        QTest::newRow("masked once stays") << "url=https://h.invalid/?code=---REDACTED---, type=1"
                                           << "url=https://h.invalid/?code=---REDACTED---, type=1";
        QTest::newRow("no URL") << "Are you sure? sessionId=abc" << "Are you sure? sessionId=abc";
        // Lines the console writes all the time: the cheap look finds nothing to mask in them.
        QTest::newRow("session state") << "Session state changed: session=5 state=Connected peer=ws-042"
                                       << "Session state changed: session=5 state=Connected peer=ws-042";
        QTest::newRow("channel event") << "dispatchEvent: detail=QJsonObject({\"app\":\"a1\",\"properties\":"
                                          "{\"rcAreaRect\":{\"h\":720,\"w\":1280}},\"type\":\"app-properties\"}); done"
                                       << "dispatchEvent: detail=QJsonObject({\"app\":\"a1\",\"properties\":"
                                          "{\"rcAreaRect\":{\"h\":720,\"w\":1280}},\"type\":\"app-properties\"}); done";
    }
    void sanitizeTextForLog()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Utils::sanitizeTextForLog(text), expected);
        // Masked once, a line is masked for good: a second pass changes nothing.
        QCOMPARE(Utils::sanitizeTextForLog(expected), expected);
        // The first cheap look lets no line with a secret pass unread.
        if (text != expected)
            QVERIFY(Utils::mayHoldSecret(text));
    }

    // The cheap first look: the console's everyday lines pass without the masking's work; a line
    // that may hold a secret never does.
    void cheapFirstLook_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mayHoldSecret");
        QTest::newRow("session state") << "Session state changed: session=5 state=Connected peer=ws-042" << false;
        QTest::newRow("channel event") << "dispatchEvent: detail=QJsonObject({\"app\":\"a1\",\"properties\":"
                                          "{\"rcAreaRect\":{\"h\":720,\"w\":1280}},\"type\":\"app-properties\"})"
                                       << false;
        QTest::newRow("a word holding a short name") << "footprint: 3, spinner=on" << false;
        QTest::newRow("query name with a separator") << "state=1&x=2" << true;
        QTest::newRow("JSON credential") << "{\"type\":\"x\",\"refresh_token\" : \"v\"}" << true;
        QTest::newRow("escaped JSON credential") << "\"{\\\"password\\\":\\\"v\\\"}\"" << true;
        QTest::newRow("XML credential") << "<otp>1</otp>" << true;
        QTest::newRow("path segment") << "GET /token/v" << true;
        QTest::newRow("authority") << "at //u:p@h" << true;
        QTest::newRow("bearer") << "sent BeArEr v" << true;
        QTest::newRow("web token") << "x eyJhbGciOi.eyJzdWIi.c2ln" << true;
    }
    void cheapFirstLook()
    {
        QFETCH(QString, text);
        QFETCH(bool, mayHoldSecret);
        QCOMPARE(Utils::mayHoldSecret(text), mayHoldSecret);
        if (!mayHoldSecret)
            QCOMPARE(Utils::sanitizeTextForLog(text), text);
        else
            QVERIFY(Utils::sanitizeTextForLog(text) != text);
    }

    // A page writes what it likes: no shape of a long line makes the masking's cost grow faster than
    // its length. The bound is far above what a loaded machine needs and far below what a cost that
    // grows with the square of the length takes (well over a minute for the first row).
    void maskingCostStaysLinear_data()
    {
        QTest::addColumn<QString>("text");
        constexpr int n = 400000;
        const auto repeated = [](const char* part, int count) { return QString::fromLatin1(part).repeated(count); };
        QTest::newRow("letters, then a query") << QString(n, QLatin1Char('a')) + QStringLiteral("?x=1");
        QTest::newRow("letters, then an address") << QString(n, QLatin1Char('a')) + QStringLiteral("://h/?x=1");
        QTest::newRow("token starts") << repeated("eyJ", n / 3);
        QTest::newRow("a long dotted run") << QStringLiteral("http://h/#") + QString(n, QLatin1Char('a')) + ".b";
        QTest::newRow("many short parts") << QStringLiteral("http://h/#") + repeated("a.", n / 2);
        QTest::newRow("addresses") << repeated("a://", n / 4);
        QTest::newRow("nested addresses") << QStringLiteral("http://h/?") + repeated("a%3A%2F%2F", n / 10);
        QTest::newRow("escapes") << QStringLiteral("http://h/?") + repeated("%25", n / 3);
        QTest::newRow("items") << repeated("a=", n / 2);
        QTest::newRow("items of a query name") << repeated("code=", n / 5);
        QTest::newRow("encoded items") << repeated("a%3D", n / 4);
        QTest::newRow("JSON names") << repeated("\"a\":", n / 4);
        QTest::newRow("bearer") << repeated("bearer ", n / 7);
        QTest::newRow("authorities without a scheme") << repeated("//a@", n / 4);
    }
    void maskingCostStaysLinear()
    {
        QFETCH(QString, text);
        QElapsedTimer timer;
        timer.start();
        const QString masked = Utils::sanitizeTextForLog(text);
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
        QVERIFY(!masked.isEmpty());
    }

    void formatByteSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023 B";
        QTest::newRow("one kilobyte") << qint64(1024) << "1.00 KB";
        QTest::newRow("megabytes") << qint64(1536) * 1024 << "1.50 MB";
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
        QVERIFY(!timer->parent());
    }
};

HALVARD_TEST_MAIN(TestUtils)
#include "test_utils.moc"
