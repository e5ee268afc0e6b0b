/*
 * Tests which cookies the cache accepts, which requests it sends them back to, and how it
 * replaces, copies and limits them. Two helpers convert between byte arrays and the runtime's
 * strings, so each check is a set from one URL followed by a question for another. Most rules are
 * rows of one table; replacement, copying and the limits need several steps on one cache and have
 * tests of their own.
 */
#include "runtime/cjqvcookiecache.h"

#include "jqvtestfixture.h"
#include "support/testmain.h"

namespace {

// Sets one cookie from a response to the URL.
bool set(CJQVCookieCache& cache, const char* url, const QByteArray& value)
{
    JQVStringA u = JQVStrNewA(url, JQV_COUNT_ALL);
    // The size is passed explicitly because some of the control rows hold a NUL in the middle or
    // at the end, which a terminated string would cut off.
    JQVStringA v = JQVStrNewA(value.constData(), size_t(value.size()));
    const bool taken = cache.SetCookie(u, v);
    JQVStrReleaseA(&u);
    JQVStrReleaseA(&v);
    return taken;
}

QByteArray header(CJQVCookieCache& cache, const char* url)
{
    JQVStringA u = JQVStrNewA(url, JQV_COUNT_ALL);
    JQVStringA out = nullptr;
    cache.GetCookieHeader(&out, u);
    // No matching cookie leaves the string null, which becomes an empty array, so the rows can
    // expect QByteArray() for "nothing sent".
    const QByteArray text = out ? QByteArray(out->chars(), qsizetype(out->length)) : QByteArray();
    JQVStrReleaseA(&u);
    JQVStrReleaseA(&out);
    return text;
}

} // namespace

class TestCJqvCookieCache : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;

private slots:
    void initTestCase() { m_runtime = new JqvRuntimeFixture; }
    void cleanupTestCase() { delete m_runtime; }

    void setCookie_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("value");
        // "taken" is the result of SetCookie for the value set from "url"; "sent" is the Cookie
        // header then given for "askUrl", empty when the cookie was refused or does not match.
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QByteArray>("askUrl");
        QTest::addColumn<QByteArray>("sent");
        // Blanks around the name and the value are dropped, so " id = 7 " comes back as "id=7".
        // Without a path attribute the path is taken from the URL: /a/b/c matches, /z in the next
        // row does not.
        QTest::newRow("plain") << QByteArray("http://www.example.test/a/b") << QByteArray(" id = 7 ") << true
                               << QByteArray("http://www.example.test/a/b/c") << QByteArray("id=7");
        QTest::newRow("plain, other path") << QByteArray("http://www.example.test/a/b") << QByteArray("id=7") << true
                                           << QByteArray("http://www.example.test/z") << QByteArray();
        // A date that cannot be read refuses the cookie; it is not kept as if it had no date.
        QTest::newRow("unreadable expires") << QByteArray("http://h.test/") << QByteArray("a=1; expires=soon")
                                            << false << QByteArray("http://h.test/") << QByteArray();
        QTest::newRow("future expires") << QByteArray("http://h.test/")
                                        << QByteArray("a=1; Expires=Wed, 01 Jan 2170 00:00:00 GMT") << true
                                        << QByteArray("http://h.test/") << QByteArray("a=1");
        // An expired date asks for a deletion. With nothing stored there is nothing to delete, and
        // the result is false.
        QTest::newRow("past expires") << QByteArray("http://h.test/")
                                      << QByteArray("a=1; expires=Thu, 01 Jan 1998 00:00:00 GMT") << false
                                      << QByteArray("http://h.test/") << QByteArray();
        // With a domain attribute the cookie also goes to sibling hosts: www set it and api
        // receives it.
        QTest::newRow("dotted domain") << QByteArray("http://www.example.test/") << QByteArray("a=1; domain=.example.test")
                                       << true << QByteArray("http://api.example.test/") << QByteArray("a=1");
        // A domain of one label would cover everything under that top-level name, so it is refused
        // even though the host lies within it.
        QTest::newRow("single label domain") << QByteArray("http://www.example.test/") << QByteArray("a=1; domain=.test")
                                             << false << QByteArray("http://www.example.test/") << QByteArray();
        // co.uk has two labels, but unrelated owners register names under it; counting labels is
        // not enough to refuse it.
        QTest::newRow("public suffix") << QByteArray("http://www.example.co.uk/") << QByteArray("a=1; domain=co.uk")
                                       << false << QByteArray("http://other.co.uk/") << QByteArray();
        QTest::newRow("foreign domain") << QByteArray("http://www.example.test/") << QByteArray("a=1; domain=other.test")
                                        << false << QByteArray("http://other.test/") << QByteArray();
        // The path must be a prefix of the path of the URL that sets it: /b is none of /a.
        QTest::newRow("path not a prefix") << QByteArray("http://h.test/a") << QByteArray("a=1; path=/b") << false
                                           << QByteArray("http://h.test/b") << QByteArray();
        // The cookie is accepted over https and then held back from the http request to the same
        // host, so "taken" is true while nothing is sent.
        QTest::newRow("secure over http") << QByteArray("https://h.test/") << QByteArray("a=1; secure") << true
                                          << QByteArray("http://h.test/") << QByteArray();
        // Attribute names and the scheme are matched without regard to case: "Secure" and "HTTPS"
        // work like their lower-case forms.
        QTest::newRow("secure over https") << QByteArray("https://h.test/") << QByteArray("a=1; Secure") << true
                                           << QByteArray("HTTPS://h.test/") << QByteArray("a=1");
        QTest::newRow("empty name") << QByteArray("http://h.test/") << QByteArray("=x") << false
                                    << QByteArray("http://h.test/") << QByteArray();
        // The two characters "a=" and 4096 more make 4098 bytes, which is over the limit.
        QTest::newRow("too large") << QByteArray("http://h.test/") << "a=" + QByteArray(4096, 'x') << false
                                   << QByteArray("http://h.test/") << QByteArray();
        QTest::newRow("max-age negative") << QByteArray("http://h.test/") << QByteArray("a=1; max-age=-5") << false
                                          << QByteArray("http://h.test/") << QByteArray();
        // The number is far above 2^64, about 1.8e19. It must count as a very long life and not
        // wrap round to a small or negative one, which would drop the cookie.
        QTest::newRow("max-age huge") << QByteArray("http://h.test/")
                                      << QByteArray("a=1; max-age=99999999999999999999999") << true
                                      << QByteArray("http://h.test/") << QByteArray("a=1");
        // Control characters would come back in a later request's Cookie header.
        const QByteArray controls[] = { QByteArray("a=b\rX-Injected: 1"), QByteArray("a=b\nX-Injected: 1"),
            QByteArray("a=b\0c", 5), QByteArray("a=\x01b"), QByteArray("a=b\x1f"), QByteArray("a=b\x7f"),
            QByteArray("a\x02=b"), QByteArray("a=b\tc"), QByteArray("a=b; path=/\r\nX: 1"),
            QByteArray("a=b; domain=h.test\0", 19), QByteArray("a=b; comment=\x1b") };
        // The whole cookie is refused, not just the part with the control character.
        // Percent-encoding keeps the row names printable: "a=b\tc" becomes "a%3Db%09c".
        for (const QByteArray& value : controls)
            QTest::newRow(qPrintable("control " + value.toPercentEncoding()))
                << QByteArray("http://h.test/") << value << false << QByteArray("http://h.test/") << QByteArray();
        // A tab beside an attribute is a blank and is trimmed, whereas the tab inside the value in
        // the list above refuses the cookie.
        QTest::newRow("tab as a blank") << QByteArray("http://h.test/") << QByteArray("a=b;\tpath=/ ") << true
                                        << QByteArray("http://h.test/x") << QByteArray("a=b");
        // An address has no parent domain: only the address itself matches.
        QTest::newRow("address, own") << QByteArray("http://10.2.3.4/") << QByteArray("a=1; domain=10.2.3.4") << true
                                      << QByteArray("http://10.2.3.4/") << QByteArray("a=1");
        // The text 1.10.2.3.4 ends in ".10.2.3.4", so a plain suffix match on whole labels would
        // send the cookie there.
        QTest::newRow("address, host only") << QByteArray("http://10.2.3.4/") << QByteArray("a=1") << true
                                            << QByteArray("http://1.10.2.3.4/") << QByteArray();
        QTest::newRow("address, suffix") << QByteArray("http://10.2.3.4/") << QByteArray("a=1; domain=3.4") << false
                                         << QByteArray("http://9.9.3.4/") << QByteArray();
        QTest::newRow("address, dotted suffix") << QByteArray("http://10.2.3.4/") << QByteArray("a=1; domain=.3.4")
                                                << false << QByteArray("http://9.9.3.4/") << QByteArray();
        // 10.1 is a short way to write an IPv4 address, so a test for four numbers would miss it
        // and treat "1" as its parent domain.
        QTest::newRow("short address, suffix") << QByteArray("http://10.1/") << QByteArray("a=1; domain=1") << false
                                               << QByteArray("http://10.1/") << QByteArray();
        // The suffix 2:1 starts after a colon and not a dot; an IPv6 address has no parent domain
        // either.
        QTest::newRow("IPv6 address, suffix") << QByteArray("http://[fd00::2:1]/") << QByteArray("a=1; domain=2:1")
                                              << false << QByteArray("http://[fd00::2:1]/") << QByteArray();
        QTest::newRow("IPv6 address, own") << QByteArray("http://[fd00::2:1]/") << QByteArray("a=1") << true
                                           << QByteArray("http://[fd00::2:1]/") << QByteArray("a=1");
        // A domain matches whole labels: the dot before the suffix is required.
        QTest::newRow("label boundary, sent")
            << QByteArray("http://www.example.test/") << QByteArray("a=1; domain=example.test") << true
            << QByteArray("http://evilexample.test/") << QByteArray();
        // The same boundary holds when setting: "evilexample.test" ends in "example.test", but the
        // character before it is an l and not a dot.
        QTest::newRow("label boundary, set")
            << QByteArray("http://evilexample.test/") << QByteArray("a=1; domain=example.test") << false
            << QByteArray("http://example.test/") << QByteArray();
        // The leading dot must not be dropped and then forgotten: "wwwexample.test" still has no
        // dot before the suffix.
        QTest::newRow("dotted, label boundary")
            << QByteArray("http://www.example.test/") << QByteArray("a=1; domain=.example.test") << true
            << QByteArray("http://wwwexample.test/") << QByteArray();
    }
    void setCookie()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, value);
        QFETCH(bool, taken);
        QFETCH(QByteArray, askUrl);
        QFETCH(QByteArray, sent);
        // Every row gets a cache of its own, so no cookie from an earlier row can be sent or count
        // towards a limit.
        CJQVCookieCache cache;
        QCOMPARE(set(cache, url.constData(), value), taken);
        QCOMPARE(header(cache, askUrl.constData()), sent);
    }

    void replaceDeleteAndJoin()
    {
        CJQVCookieCache cache;
        QVERIFY(set(cache, "http://h.test/", "a=1"));
        QVERIFY(set(cache, "http://h.test/", "b=2"));
        QCOMPARE(header(cache, "http://h.test/x"), QByteArray("a=1; b=2"));
        QVERIFY(set(cache, "http://h.test/", "a=3"));
        // The new value takes the place of the old one, so a stays ahead of b and does not move to
        // the end.
        QCOMPARE(header(cache, "http://h.test/x"), QByteArray("a=3; b=2"));
        // max-age 0 deletes the stored cookie of the same name, domain and path.
        QVERIFY(set(cache, "http://h.test/", "a=; max-age=0"));
        QCOMPARE(header(cache, "http://h.test/x"), QByteArray("b=2"));
        QCOMPARE(cache.Count(), size_t(1));

        CJQVCookieCache copy;
        QVERIFY(set(copy, "http://h.test/", "c=4"));
        // With true the other cache's cookies are added to those already here, so c stays and
        // comes first; with false, below, the contents are replaced and c is gone.
        copy.CopyFrom(cache, true);
        QCOMPARE(header(copy, "http://h.test/"), QByteArray("c=4; b=2"));
        copy.CopyFrom(cache, false);
        QCOMPARE(header(copy, "http://h.test/"), QByteArray("b=2"));
        copy.Clear();
        QCOMPARE(copy.Count(), size_t(0));
    }

    void boundedPerDomainAndInAll()
    {
        CJQVCookieCache cache;
        for (size_t i = 0; i < JQV_COOKIE_MAX_PER_DOMAIN; ++i)
            QVERIFY(set(cache, "http://one.test/", "n" + QByteArray::number(qulonglong(i)) + "=v"));
        // A full domain refuses a new name and does not push out an older cookie.
        QVERIFY(!set(cache, "http://one.test/", "over=v"));
        // Replacing an existing one is still allowed.
        QVERIFY(set(cache, "http://one.test/", "n0=w"));
        for (size_t d = 1; cache.Count() < JQV_COOKIE_MAX_TOTAL; ++d) {
            const QByteArray url = "http://d" + QByteArray::number(qulonglong(d)) + ".test/";
            // Fifty cookies for each domain keep clear of the limit for one domain, so just the
            // total is tested; this needs JQV_COOKIE_MAX_PER_DOMAIN to be at least 50. The second
            // condition stops exactly at the total, even in the middle of a domain.
            for (int i = 0; i < 50 && cache.Count() < JQV_COOKIE_MAX_TOTAL; ++i)
                QVERIFY(set(cache, url.constData(), "c" + QByteArray::number(i) + "=1"));
        }
        // The domain has no cookies yet, so only the total can be the reason for the refusal.
        QVERIFY(!set(cache, "http://fresh.test/", "a=1"));
        QCOMPARE(cache.Count(), JQV_COOKIE_MAX_TOTAL);
    }
};

HALVARD_TEST_MAIN(TestCJqvCookieCache)
#include "test_cjqvcookiecache.moc"
