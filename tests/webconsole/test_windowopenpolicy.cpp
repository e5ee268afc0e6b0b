// Which window a document's request gets: the table of who asks, with or without a user's action,
// for which address; and the notes through which the site's documents say they are asking.
#include "webconsole/windowopenpolicy.h"

#include "support/testmain.h"

#include <QTest>

using namespace WindowOpenPolicy;

Q_DECLARE_METATYPE(WindowOpenPolicy::Asker)
Q_DECLARE_METATYPE(WindowOpenPolicy::Outcome)

class TestWindowOpenPolicy : public QObject
{
    Q_OBJECT

    const QUrl m_site{QStringLiteral("http://site.localhost:8080/")};

private slots:
    void table_data()
    {
        QTest::addColumn<Asker>("asker");
        QTest::addColumn<bool>("userAction");
        QTest::addColumn<QString>("address");
        QTest::addColumn<Outcome>("outcome");

        const QList<std::pair<const char*, QString>> addresses{
            {"no address", QString()},
            {"about:blank", QStringLiteral("about:blank")},
            {"javascript", QStringLiteral("javascript:alert(1)")},
            {"mail", QStringLiteral("mailto:a@b.invalid")},
            {"another program", QStringLiteral("otherprog:run")},
            {"data", QStringLiteral("data:text/html,x")},
            {"local file", QStringLiteral("file:///etc/passwd")},
            {"the site", QStringLiteral("http://site.localhost:8080/popup-container.html#session/pop-1")},
            {"the site's blob", QStringLiteral("blob:http://site.localhost:8080/5f0c")},
            {"a maker's page", QStringLiteral("https://help.brand.invalid/a")},
            {"the site's host, another port", QStringLiteral("http://site.localhost:8081/")},
            {"another site", QStringLiteral("https://example.invalid/p")},
            {"another site's blob", QStringLiteral("blob:http://evil.localhost:8080/5f0c")},
        };
        const auto expected = [](Asker asker, bool action, const QString& name) {
            if (name == QLatin1String("mail") || name == QLatin1String("another program"))
                return action ? Outcome::DesktopHandler : Outcome::Refuse;
            const bool console = name.startsWith(QLatin1String("the site")) && !name.contains(QLatin1String("port"));
            const bool web = console || name == QLatin1String("a maker's page") || name.contains(QLatin1String("port"))
                || name.startsWith(QLatin1String("another site"));
            if (!web)
                return Outcome::Refuse;
            // The site's own request of any web address is the engine's window.
            if (asker == Asker::Site)
                return Outcome::EngineWindow;
            const bool inConsole = console || name == QLatin1String("a maker's page");
            if (!action)
                return Outcome::Refuse;
            return inConsole ? Outcome::ConsoleWindow : Outcome::DefaultBrowser;
        };
        for (const Asker asker : {Asker::Site, Asker::Other}) {
            for (const bool action : {true, false}) {
                for (const auto& [name, address] : addresses) {
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                                 .arg(asker == Asker::Site ? QStringLiteral("site") : QStringLiteral("other"),
                                                     action ? QStringLiteral("action") : QStringLiteral("no action"),
                                                     QLatin1String(name))))
                        << asker << action << address << expected(asker, action, QLatin1String(name));
                }
            }
        }
    }

    void table()
    {
        QFETCH(Asker, asker);
        QFETCH(bool, userAction);
        QFETCH(QString, address);
        QFETCH(Outcome, outcome);
        QCOMPARE(decide(asker, userAction, classify(QUrl(address), m_site)), outcome);
    }

    // The browser's href of an address and the engine's requested URL, as Qt parses it.
    void notedAddressesMatchTheRequest_data()
    {
        QTest::addColumn<QString>("noted");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<bool>("same");
        const QString site = QStringLiteral("http://site.localhost:8080");
        QTest::newRow("plain") << site + "/child" << site + "/child" << true;
        QTest::newRow("encoded letters") << site + "/%7Efoo?u=%41%42" << site + "/~foo?u=AB" << true;
        QTest::newRow("pipe and braces") << site + "/a|%7B%7D/b" << site + "/a%7C%7B%7D/b" << true;
        QTest::newRow("blank and quote") << site + "/c?q=a%20b&r=it's" << site + "/c?q=a b&r=it's" << true;
        QTest::newRow("non-ASCII") << site + "/ch%C3%AFld?q=%C3%A9" << site + "/ch\u00efld?q=\u00e9" << true;
        QTest::newRow("upper-case host") << "HTTP://SITE.LOCALHOST:8080/child" << site + "/child" << true;
        QTest::newRow("dot segments") << site + "/a/../child" << site + "/child" << true;
        QTest::newRow("another fragment") << site + "/child#a" << site + "/child#b" << false;
        QTest::newRow("another query") << site + "/child?a" << site + "/child?b" << false;
        QTest::newRow("an encoded slash") << site + "/a%2Fb" << site + "/a/b" << false;
    }

    void notedAddressesMatchTheRequest()
    {
        QFETCH(QString, noted);
        QFETCH(QString, requested);
        QFETCH(bool, same);
        SiteWindowNotes notes;
        notes.note(QUrl(noted));
        QCOMPARE(notes.take(notes.request(QUrl(requested))), same);
    }

    // A note is spent once, taken back when window.open() returns, and gone after its guard's
    // lifetime whatever happens.
    void notesAreSpentOnce()
    {
        const QUrl child(QStringLiteral("http://site.localhost:8080/child"));
        SiteWindowNotes notes;
        notes.note(child);
        QVERIFY(notes.take(notes.request(child)));
        QVERIFY(!notes.take(notes.request(child)));

        notes.note(child);
        notes.done(child);
        QVERIFY(!notes.take(notes.request(child)));

        notes.note(child);
        notes.note(child);
        QVERIFY(notes.take(notes.request(child)));
        QVERIFY(notes.take(notes.request(child)));
        QVERIFY(!notes.take(notes.request(child)));

        notes.setLifetime(std::chrono::milliseconds(50));
        notes.note(child);
        QTest::qWait(200);
        QVERIFY(!notes.take(notes.request(child)));
    }

    // Whoever asks for a noted address first only matches it: the site's own request that follows
    // still finds the note, until the window that proves to be the site's spends it or the call is
    // over. A note made with the user's activation matches only the user's requests, and the end of
    // its call takes it back too.
    void matchingSpendsNothing()
    {
        const QUrl child(QStringLiteral("http://site.localhost:8080/child"));
        SiteWindowNotes notes;
        notes.note(child);
        QVERIFY(notes.needsWindowsWithoutAction());
        QVERIFY(notes.request(child) != 0);
        QVERIFY(notes.request(child) != 0);
        QVERIFY(notes.take(notes.request(child)));
        QCOMPARE(notes.request(child), SiteWindowNotes::Id(0));
        QVERIFY(!notes.needsWindowsWithoutAction());

        notes.note(child, SiteWindowNotes::Match::Exact, true);
        QVERIFY(!notes.needsWindowsWithoutAction());
        QCOMPARE(notes.request(child, false), SiteWindowNotes::Id(0));
        QVERIFY(notes.request(child, true) != 0);
        notes.done(child);
        QCOMPARE(notes.request(child, true), SiteWindowNotes::Id(0));
        QVERIFY(notes.empty());

        const QUrl form(QStringLiteral("http://site.localhost:8080/search"));
        notes.note(form, SiteWindowNotes::Match::AnyQuery);
        QVERIFY(notes.request(QUrl(QStringLiteral("http://site.localhost:8080/search?q=1"))) != 0);
        notes.done(form, SiteWindowNotes::Match::AnyQuery);
        QCOMPARE(notes.request(QUrl(QStringLiteral("http://site.localhost:8080/search?q=1"))), SiteWindowNotes::Id(0));
    }

    // The lift of a note without the user's activation ends when the engine's request for its
    // address comes, whoever asked: the note still matches later requests until its call is over.
    // Two calls of one address under way at once each keep their lift until their own request.
    void aRequestEndsItsNotesLift()
    {
        const QUrl child(QStringLiteral("http://site.localhost:8080/child"));
        SiteWindowNotes notes;
        const SiteWindowNotes::Id first = notes.note(child);
        const SiteWindowNotes::Id second = notes.note(child);
        QVERIFY(notes.needsWindowsWithoutAction());
        QCOMPARE(notes.request(child), first);
        QVERIFY(notes.needsWindowsWithoutAction());
        QCOMPARE(notes.request(child), second);
        QVERIFY(!notes.needsWindowsWithoutAction());
        QCOMPARE(notes.request(child), first);
        QVERIFY(notes.request(child) != 0);
        notes.done(child);
        notes.done(child);
        QCOMPARE(notes.request(child), SiteWindowNotes::Id(0));

        // Another address's request lifts nothing and ends no lift.
        notes.note(child);
        QCOMPARE(notes.request(QUrl(QStringLiteral("http://site.localhost:8080/other"))), SiteWindowNotes::Id(0));
        QVERIFY(notes.needsWindowsWithoutAction());
        // A form's request, with its fields as the query, ends the form's lift.
        const QUrl form(QStringLiteral("http://site.localhost:8080/search"));
        notes.done(child);
        notes.note(form, SiteWindowNotes::Match::AnyQuery);
        QVERIFY(notes.request(QUrl(QStringLiteral("http://site.localhost:8080/search?q=1"))) != 0);
        QVERIFY(!notes.needsWindowsWithoutAction());
        // A note with the user's activation never lifted anything, and only the user's request
        // matches it.
        notes.note(child, SiteWindowNotes::Match::Exact, true);
        QVERIFY(!notes.needsWindowsWithoutAction());
        QCOMPARE(notes.request(child, false), SiteWindowNotes::Id(0));
        QVERIFY(notes.request(child, true) != 0);
    }

    // The window that proves to be the site's spends the note its own request matched, and no other:
    // a later call of the same address, its request still to come, keeps its note and its lift.
    void aWindowSpendsOnlyItsOwnNote()
    {
        const QUrl child(QStringLiteral("http://site.localhost:8080/child"));
        SiteWindowNotes notes;
        notes.note(child);
        const SiteWindowNotes::Id answered = notes.request(child);
        notes.done(child);
        QVERIFY(!notes.take(answered));
        const SiteWindowNotes::Id next = notes.note(child);
        QVERIFY(!notes.take(answered));
        QVERIFY(notes.needsWindowsWithoutAction());
        QCOMPARE(notes.request(child), next);
        QVERIFY(notes.take(next));
        QCOMPARE(notes.request(child), SiteWindowNotes::Id(0));
    }

    // A document that notes without end keeps only the latest few.
    void notesAreBounded()
    {
        SiteWindowNotes notes;
        for (int i = 0; i < 1000; ++i)
            notes.note(QUrl(QStringLiteral("http://site.localhost:8080/%1").arg(i)));
        QVERIFY(notes.take(notes.request(QUrl(QStringLiteral("http://site.localhost:8080/999")))));
        QVERIFY(!notes.take(notes.request(QUrl(QStringLiteral("http://site.localhost:8080/0")))));
    }
};

HALVARD_TEST_MAIN(TestWindowOpenPolicy)
#include "test_windowopenpolicy.moc"
