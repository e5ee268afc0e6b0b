// The console page: its navigation filter, closing after handing a URL out, script dialogs,
// permissions, lifecycle forcing and load reports.
#include "webconsole/desktopmediarequest.h"
#include "webconsole/navigationfilter.h"
#include "webconsole/webconsolehosts.h"
#include "webconsole/webzeruvevpage.h"
#include "widgets/idialogfactory.h"

#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"
#include "webconsolefixture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTcpServer>

using Type = Telemetry::ApplicationEventType;

namespace {

// Exposes the filter, which Qt WebEngine calls for every navigation.
class FilterPage : public WebZeruvevPage
{
public:
    using WebZeruvevPage::acceptNavigationRequest;
    using WebZeruvevPage::WebZeruvevPage;
};

// Takes the place of the engine's screen request: it offers two screens, rows 0 and 1, and
// remembers whether the page selected or cancelled. The two records are separate, so a test can
// check that one happened and the other did not.
class FakeDesktopMediaRequest : public DesktopMediaRequest
{
public:
    FakeDesktopMediaRequest()
        : model(QStringList{QStringLiteral("Screen 1"), QStringLiteral("Screen 2")})
    {
    }
    // The method is const but must return a non-const model, hence the cast. It gives out the
    // address of the member itself, which lets screenSharing check by pointer that the dialog got
    // this very model.
    QAbstractListModel* screensModel() const override { return const_cast<QStringListModel*>(&model); }
    // The index points into the model member, so it stays usable only while this object lives. If
    // nothing is selected it remains the default, invalid index.
    void selectScreen(const QModelIndex& index) override { selected = index; }
    void cancel() override { cancelled = true; }

    QStringListModel model;
    QModelIndex selected;
    bool cancelled = false;
};

// Hands out screen-choosing dialogs that answer as told and records what they were given.
class ScreenDialogFactory : public IDialogFactory
{
public:
    // Answers at once from the two values it was built with; no window opens and no event loop
    // runs, so the page's code goes straight on after exec().
    class Dialog : public IScreenChoosingDialog
    {
    public:
        Dialog(bool accept, int row)
            : m_accept(accept)
            , m_row(row)
        {
        }
        bool exec() override { return m_accept; }
        int selectedScreenIndex() const override { return m_row; }

    private:
        bool m_accept;
        int m_row;
    };

    // Present because the interface demands it. It gives a null pointer, so a test that needs a
    // proxy dialog must first return a real one here.
    std::unique_ptr<IProxyCredentialsDialog> createProxyCredentialsDialog(DialogParent, QWidget*) override
    {
        return nullptr;
    }
    std::unique_ptr<IScreenChoosingDialog> createScreenChoosingDialog(
        DialogParent mode, QAbstractListModel* screens, QWidget* widget) override
    {
        // Appending instead of overwriting shows the number of calls as well: a second dialog
        // would make each list two entries long and fail the comparison with a one-entry list.
        modes.append(mode);
        models.append(screens);
        widgets.append(widget);
        return std::make_unique<Dialog>(accept, row);
    }

    // Both values are copied into a dialog when it is created, so set them before the page handles
    // the request. The defaults mean a dialog that is turned down with no screen chosen.
    bool accept = false;
    int row = -1;
    QList<DialogParent> modes;
    QList<QAbstractListModel*> models;
    QList<QWidget*> widgets;
};

// Gives a local port on which nothing listens, for a load that must fail quickly. It relies on no
// other program taking the port before the test connects.
quint16 refusedPort()
{
    QTcpServer server;
    // With no port given, the system picks a free one. The number is read while the server still
    // listens; the server then closes as it goes out of scope, and later connections are refused.
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. makePage stays in the plain private section so that it is not taken for a test.
// Tests build their own pages, but the sign-in service of NavigationFilter is static and shared by
// them all.
class TestWebZeruvevPage : public QObject
{
    Q_OBJECT

private:
    // Builds a page without a dialog factory; screenSharing makes its own page because it needs
    // one. The page uses the fixture's profile, which must outlive it, so declare the fixture
    // before the page: locals are destroyed in reverse order.
    std::unique_ptr<FilterPage> makePage(WebConsoleFixture& fixture, WebZeruvevPage::TabType tabType = WebZeruvevPage::Master,
        QWebEnginePage::WebWindowType windowType = QWebEnginePage::WebBrowserTab)
    {
        return std::make_unique<FilterPage>(windowType, tabType, fixture.profile.get(),
            QPointer<AppSettings>(fixture.settings.get()), nullptr, nullptr);
    }

private slots:
    // The number in a row's name is that of the filter rule it exercises. A row with loads false
    // expects the address to be handed out through newWindowRequested, and such rows always ignore
    // load errors too. For rows that load, the two answers are independent: rule 1 loads and
    // ignores errors, while an address without a rule loads and reports them.
    void filter_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("ignoresErrors");

        QTest::newRow("no rule") << "http://site.localhost/editor" << true << false;
        QTest::newRow("1 video file") << "http://site.localhost/files/video_20240101_120000.mp4" << true << true;
        QTest::newRow("2 unattended download") << "http://site.localhost/download/unattended?x=1" << true << true;
        QTest::newRow("3 recording download") << "http://site.localhost/recording/download/7" << true << true;
        QTest::newRow("4 help centre") << "https://help.brand.invalid/article" << false << true;
        // The order of the rules matters here: the address fits rule 4 by its host and rule 13 by
        // its path. Rule 4 comes first, so it is handed out; were rule 13 tried first, it would
        // load as the logout row further down does.
        QTest::newRow("4 before 13") << "https://help.brand.invalid/oauth/logout" << false << true;
        QTest::newRow("4 needs https") << "http://help.brand.invalid/article" << true << false;
        QTest::newRow("4 company help centre") << "https://helpdesk.company.invalid/" << false << true;
        // This row and the next pin the host match at both ends: a leading help label is not
        // enough without the maker's domain, and the maker's domain does not count when more
        // labels follow it.
        QTest::newRow("4 help host of another domain") << "https://help.evil.test/" << true << false;
        QTest::newRow("4 help label before the maker's domain") << "https://help.brand.invalid.evil.test/" << true
                                                                << false;
        QTest::newRow("5 vindle link") << "https://link.vindle.invalid/x" << false << true;
        QTest::newRow("6 account site") << "https://account-eu.brand.invalid/profile" << false << true;
        QTest::newRow("6 company account site") << "https://accounts.company.invalid/" << false << true;
        QTest::newRow("6 look-alike domain") << "https://account.brand.invalid.evil.test/" << true << false;
        QTest::newRow("7 admin site") << "https://admin.brand.invalid/" << false << true;
        QTest::newRow("8 ambrel download") << "https://download.ambrel.invalid/file.exe" << false << true;
        QTest::newRow("9 dev account") << "https://account.devenv.invalid/" << false << true;
        // Both this host and the next row's lie under inst1.devtest.invalid, yet this one goes out
        // and the other loads. Swapping rules 10 and 11 would load the admin site in the console.
        QTest::newRow("10 before 11") << "https://admin.inst1.devtest.invalid/" << false << true;
        QTest::newRow("11 first instance") << "https://app.inst1.devtest.invalid/console" << true << false;
        QTest::newRow("12 other dev host") << "https://app.inst2.devtest.invalid/" << false << true;
        QTest::newRow("13 logout") << "http://site.localhost/oauth/logout" << true << true;
        // Rule 14 looks at the path as well as the host: the same host with another path, in the
        // next row, loads as an ordinary page whose errors are shown.
        QTest::newRow("14 ambrel console") << "https://link.ambrel.invalid/xqzrs-console/x" << true << true;
        QTest::newRow("14 other path") << "https://link.ambrel.invalid/other" << true << false;
        QTest::newRow("15 brand support") << "https://support.brand.invalid/" << false << true;
        QTest::newRow("16 ambrel cdn") << "https://cdn.ambrel.invalid/kmv/app.js" << false << true;
        QTest::newRow("17 community") << "https://community.brand.invalid/t/1" << false << true;
        QTest::newRow("18 other product") << "https://www.otherproduct.invalid/" << false << true;
        QTest::newRow("19 company support") << "https://support.company.invalid/" << false << true;
        // From here on the rows place a rule's text where it must not count: a host name inside a
        // query or a path, a logout path inside a query, and a help label that is not the first
        // one.
        QTest::newRow("allowed host in the query") << "https://evil.test/?next=https://help.brand.invalid/" << true << false;
        QTest::newRow("allowed host in the path") << "https://evil.test/https://help.brand.invalid/" << true << false;
        QTest::newRow("logout in the query") << "https://evil.test/?r=/oauth/logout" << true << false;
        QTest::newRow("help label in a later label") << "https://evil.help.test/" << true << false;
    }

    void filter()
    {
        QFETCH(QString, url);
        QFETCH(bool, loads);
        QFETCH(bool, ignoresErrors);
        WebConsoleFixture fixture;
        // The table alone: a child page's main frame is not bound to the site.
        auto page = makePage(fixture, WebZeruvevPage::Child);
        // Handing an address out uses up a user action. Without this call the rows that expect
        // newWindowRequested would be refused and emit nothing.
        page->noteUserAction(); // the user clicked the link
        QSignalSpy navigated(page.get(), &WebZeruvevPage::navigated);
        QSignalSpy handedOut(page.get(), &WebZeruvevPage::newWindowRequested);

        QCOMPARE(page->acceptNavigationRequest(QUrl(url), QWebEnginePage::NavigationTypeLinkClicked, true), loads);
        // Exactly one of the two signals is expected per navigation: navigated when the page loads
        // the address itself, newWindowRequested when it goes elsewhere.
        QCOMPARE(navigated.size(), loads ? 1 : 0);
        QCOMPARE(handedOut.size(), loads ? 0 : 1);
        QCOMPARE(page->ignoresNavigationErrors(), ignoresErrors);
        // The address is remembered even when it was handed out and never loaded, since a later
        // load error is judged against it.
        QCOMPARE(page->lastRequestedUrl(), QUrl(url));
    }

    // Unlike the table of filter(), these rows have three outcomes: loaded, handed out, or
    // refused, where both loads and handedOut are false. No row expects both to be true.
    void consoleStaysOnTheSite_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("tabType");
        QTest::addColumn<bool>("isMainFrame");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("handedOut");

        const int master = WebZeruvevPage::Master;
        const int child = WebZeruvevPage::Child;
        const QString signIn = QStringLiteral(HALVARD_IDENTITY_HOST_PRODUCTION);
        QTest::newRow("site") << "http://site.localhost/editor" << master << true << true << false;
        // The site is matched by scheme, host and port together. Port 8080 here and https in the
        // next row are refused although the host is the site's own.
        QTest::newRow("site, other port") << "http://site.localhost:8080/" << master << true << false << false;
        QTest::newRow("site, other scheme") << "https://site.localhost/" << master << true << false << false;
        QTest::newRow("sign-in") << "https://" + signIn + "/login" << master << true << true << false;
        QTest::newRow("sign-in, sub-domain") << "https://eu." + signIn + "/" << master << true << true << false;
        // A sub-domain counts only when a dot stands before the sign-in host. This host ends in
        // the same text but has no dot there, so a plain ends-with comparison would wrongly let it
        // in.
        QTest::newRow("sign-in, longer label") << "https://evil" + signIn + "/" << master << true << false << false;
        QTest::newRow("sign-in as a prefix") << "https://" + signIn + ".evil.test/" << master << true << false << false;
        QTest::newRow("sign-in, other scheme") << "ftp://" + signIn + "/" << master << true << false << false;
        // Only where the identity service is: https on its default port here.
        QTest::newRow("sign-in, plain http") << "http://" + signIn + "/login" << master << true << false << false;
        QTest::newRow("sign-in, other port") << "https://" + signIn + ":8443/login" << master << true << false << false;
        // Port 443 is the default of https, so writing it out must give the same answer as leaving
        // it away, whereas 8443 in the row above is refused.
        QTest::newRow("sign-in, default port written")
            << "https://" + signIn + ":443/login" << master << true << true << false;
        QTest::newRow("foreign") << "http://evil.localhost/" << master << true << false << false;
        QTest::newRow("blank") << "about:blank" << master << true << false << false;
        // A host named by the loading rules may show in the main frame although it is not the
        // site; compare the foreign host above, which no rule names.
        QTest::newRow("maker's host of the rules") << "https://app.inst1.devtest.invalid/console" << master << true
                                                   << true << false;
        // A rule that names only a path is no reason to hand another site's address out.
        QTest::newRow("download path, foreign host")
            << "http://evil.localhost/download/unattended" << master << true << false << false;
        QTest::newRow("download path, site") << "http://site.localhost/download/unattended" << master << true << true
                                             << false;
        // The path alone would let the address load, as rule 2 does in filter(), but the main
        // frame may not leave the site. The host is one that rules hand out, so it goes to a
        // window of its own instead of being dropped.
        QTest::newRow("download path, maker's host")
            << "https://help.brand.invalid/download/unattended" << master << true << false << true;
        QTest::newRow("logout path, foreign host")
            << "http://evil.localhost/oauth/logout" << master << true << false << false;
        QTest::newRow("video path, foreign host")
            << "http://evil.localhost/video_20240101_120000" << master << true << false << false;
        // Only the main frame of a console page is bound to the site. The same address that is
        // refused in the main frame loads in a frame, and a child page's main frame is free as
        // well.
        QTest::newRow("logout path, foreign frame")
            << "http://evil.localhost/oauth/logout" << master << false << true << false;
        QTest::newRow("foreign frame") << "http://evil.localhost/" << master << false << true << false;
        QTest::newRow("foreign, child page") << "http://evil.localhost/" << child << true << true << false;
        // Addresses of the qrc and file schemes are refused on master and child pages and in main
        // frames and sub-frames alike, even when the path is one that a rule would let load.
        QTest::newRow("qrc, child page") << "qrc:/IntegrationApi/blobInterceptor.js" << child << true << false << false;
        QTest::newRow("qrc, frame") << "qrc:/IntegrationApi/qwebchannel.js" << master << false << false << false;
        QTest::newRow("qrc, download path") << "qrc:/download/unattended" << child << false << false << false;
        QTest::newRow("file, child page") << "file:///etc/passwd" << child << true << false << false;
        // QUrl turns the scheme into lower case when it parses, so capitals do not get past the
        // check.
        QTest::newRow("FILE, frame") << "FILE:///etc/passwd" << master << false << false << false;
    }

    void consoleStaysOnTheSite()
    {
        QFETCH(QString, url);
        QFETCH(int, tabType);
        QFETCH(bool, isMainFrame);
        QFETCH(bool, loads);
        QFETCH(bool, handedOut);
        WebConsoleFixture fixture;
        auto page = makePage(fixture, WebZeruvevPage::TabType(tabType));
        QSignalSpy navigated(page.get(), &WebZeruvevPage::navigated);
        QSignalSpy handOuts(page.get(), &WebZeruvevPage::newWindowRequested);

        // A script's navigation, with a user action for the hand-outs it may make.
        page->noteUserAction();
        // With a user action noted, a missing hand-out can only come from the filter's own
        // decision, not from a missing click. NavigationTypeOther also shows that the rules do not
        // depend on a link having been clicked.
        QCOMPARE(page->acceptNavigationRequest(QUrl(url), QWebEnginePage::NavigationTypeOther, isMainFrame), loads);
        QCOMPARE(navigated.size(), loads ? 1 : 0);
        QCOMPARE(handOuts.size(), handedOut ? 1 : 0);
        // A refusal is the filter's doing, never a load error to show.
        if (!loads)
            QVERIFY(page->ignoresNavigationErrors());
    }

    // The windows column is the number of hand-outs that get through out of three tries: 1 where
    // each needs its own user action, 3 where the kind of navigation needs none.
    void handOutsNeedAUserActionEach_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("isMainFrame");
        QTest::addColumn<int>("windows"); // of three hand-outs after one user action

        const int link = QWebEnginePage::NavigationTypeLinkClicked;
        QTest::newRow("clicked link or script") << link << true << 1;
        QTest::newRow("form") << int(QWebEnginePage::NavigationTypeFormSubmitted) << true << 1;
        QTest::newRow("frame") << link << false << 1;
        // A redirect is free of the user-action rule only in the main frame. In a frame it counts
        // like a click, so a document cannot open more windows by redirecting its frames.
        QTest::newRow("frame, redirect") << int(QWebEnginePage::NavigationTypeRedirect) << false << 1;
        // The main frame's own steps are the console's or the server's, never a document's.
        QTest::newRow("typed") << int(QWebEnginePage::NavigationTypeTyped) << true << 3;
        QTest::newRow("redirect") << int(QWebEnginePage::NavigationTypeRedirect) << true << 3;
    }

    // One user action opens one window, however often a document hands an address out after it.
    void handOutsNeedAUserActionEach()
    {
        QFETCH(int, type);
        QFETCH(bool, isMainFrame);
        QFETCH(int, windows);
        WebConsoleFixture fixture;
        auto page = makePage(fixture);
        QSignalSpy handOuts(page.get(), &WebZeruvevPage::newWindowRequested);
        TestSupport::LogCapture log;

        // Noted once, before the loop, so the first of the three tries can spend it and the other
        // two find none left.
        page->noteUserAction();
        for (int i = 0; i < 3; ++i) {
            // The return value is false both for a hand-out and for a refusal, so it cannot tell
            // them apart; the signal count and the log below do. Each try uses another address, a0
            // to a2.
            QVERIFY(!page->acceptNavigationRequest(QUrl(QStringLiteral("https://help.brand.invalid/a%1").arg(i)),
                QWebEnginePage::NavigationType(type), isMainFrame));
        }
        QCOMPARE(handOuts.size(), windows);
        // Every try that opens no window must leave its line in the log: for a clicked link 3 - 1
        // = 2 lines, for a typed address 3 - 3 = 0.
        QCOMPARE(WebConsoleTest::countLines(log, QStringLiteral("refusing a window without a user action of its own")),
            3 - windows);
        // A new action works again after earlier refusals. The total rises by one: from 1 to 2 for
        // a clicked link, from 3 to 4 for a typed address.
        page->noteUserAction();
        QVERIFY(!page->acceptNavigationRequest(
            QUrl(QStringLiteral("https://help.brand.invalid/b")), QWebEnginePage::NavigationTypeLinkClicked, true));
        QCOMPARE(handOuts.size(), windows + 1);
    }

    // An action is spent on what follows it at once, or not at all.
    void userActionsExpire()
    {
        WebConsoleFixture fixture;
        auto page = makePage(fixture);
        page->setUserActionLifetime(std::chrono::milliseconds(50));
        QSignalSpy handOuts(page.get(), &WebZeruvevPage::newWindowRequested);
        const QUrl help(QStringLiteral("https://help.brand.invalid/a"));

        page->noteUserAction();
        // The wait is six times the 50 ms lifetime, so the action has run out for certain before
        // the navigation asks for it.
        QTest::qWait(300);
        QVERIFY(!page->acceptNavigationRequest(help, QWebEnginePage::NavigationTypeLinkClicked, true));
        QCOMPARE(handOuts.size(), 0);
        // The long lifetime keeps a slow machine from letting the second action expire between the
        // two calls. Only the first half of the test is meant to depend on time.
        page->setUserActionLifetime(std::chrono::minutes(1));
        page->noteUserAction();
        QVERIFY(!page->acceptNavigationRequest(help, QWebEnginePage::NavigationTypeLinkClicked, true));
        QCOMPARE(handOuts.size(), 1);
    }

    void popUpWithNothingToShowCloses_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("isMainFrame");
        QTest::addColumn<bool>("closes");
        QTest::newRow("a local file") << "file:///etc/passwd" << true << true;
        QTest::newRow("a program's resource") << "qrc:/IntegrationApi/blobInterceptor.js" << true << true;
        // The test notes no user action, so this mail address is refused rather than handed out,
        // and the window has nothing left to show.
        QTest::newRow("mail, no user action") << "mailto:a@b.invalid" << true << true;
        QTest::newRow("another program's scheme") << "ms-settings:privacy" << true << true;
        QTest::newRow("a web page") << "https://example.invalid/" << true << false;
        // A refusal in a frame says nothing about the window's own document, so the window stays
        // open.
        QTest::newRow("a frame's refused load") << "file:///etc/passwd" << false << false;
    }

    // A pop-up window whose first load is refused or handed out has nothing to show: it closes.
    void popUpWithNothingToShowCloses()
    {
        QFETCH(QString, first);
        QFETCH(bool, isMainFrame);
        QFETCH(bool, closes);
        WebConsoleFixture fixture;
        auto page = makePage(fixture, WebZeruvevPage::Child, QWebEnginePage::WebBrowserWindow);
        // The mark must be set before the first navigation, because that is the one the closing
        // rule judges.
        page->markAsPopUp();
        QSignalSpy closeRequested(page.get(), &QWebEnginePage::windowCloseRequested);
        QSignalSpy handOuts(page.get(), &WebZeruvevPage::newWindowRequested);
        // The return value is left aside on purpose: what counts here is whether the window asks
        // to close and whether another one opens.
        page->acceptNavigationRequest(QUrl(first), QWebEnginePage::NavigationTypeLinkClicked, isMainFrame);
        // The engine may repeat the close request of a refused first load: the window closes, once
        // or twice, and nothing else opens.
        if (closes) {
            // The close request may arrive after the call has returned, so the test polls while
            // events are processed instead of checking once.
            QTRY_VERIFY_WITH_TIMEOUT(!closeRequested.isEmpty(), TestSupport::scaledTimeout(10000));
            QVERIFY(handOuts.isEmpty());
            return;
        }
        // Once a document shows, a later refusal leaves the window as it is.
        page->acceptNavigationRequest(QUrl(QStringLiteral("https://example.invalid/")),
            QWebEnginePage::NavigationTypeLinkClicked, true);
        page->acceptNavigationRequest(QUrl(QStringLiteral("file:///etc/passwd")),
            QWebEnginePage::NavigationTypeLinkClicked, true);
        // That something does not happen cannot be waited for, so the test gives a late close
        // request 300 ms to arrive before counting none.
        QTest::qWait(300);
        QCOMPARE(closeRequested.size(), 0);
    }

    void signInPagesFollowTheConfiguredService_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("signIn");
        const QString host = QStringLiteral(HALVARD_IDENTITY_HOST_STAGE);
        QTest::newRow("http service, its port") << "http://127.0.0.1:8080"
                                                << "http://" + host + ":8080/" << true;
        QTest::newRow("http service, another port") << "http://127.0.0.1:8080"
                                                    << "http://" + host + ":8081/" << false;
        QTest::newRow("http service, https page") << "http://127.0.0.1:8080"
                                                  << "https://" + host + ":8080/" << false;
        QTest::newRow("https service with a port") << "https://id.test:8443"
                                                   << "https://" + host + ":8443/" << true;
        QTest::newRow("https service with a port, default port") << "https://id.test:8443"
                                                                 << "https://" + host + "/" << false;
        // Page and service agree in scheme here, yet the answer is no: a service that is neither
        // http nor https gives no sign-in pages at all.
        QTest::newRow("service of another scheme") << "ftp://id.test"
                                                   << "ftp://" + host + "/" << false;
    }

    void signInPagesFollowTheConfiguredService()
    {
        QFETCH(QString, service);
        QFETCH(QString, page);
        QFETCH(bool, signIn);
        NavigationFilter::setSignInService(QUrl(service));
        // The service is static, so it would leak into later rows and tests, which expect https on
        // its default port. The guard restores it even when QCOMPARE fails, since that returns
        // from the function early.
        const auto reset = qScopeGuard([] { NavigationFilter::setSignInService(QUrl(QStringLiteral("https:"))); });
        QCOMPARE(NavigationFilter::isSignInPage(QUrl(page)), signIn);
    }

    // The address fits rule 4 and would leave any ordinary page. A pop-up loads it in place
    // instead: no second window opens, and no user action is needed because nothing is handed out.
    void handedOutPagesLoadInAPopUp()
    {
        WebConsoleFixture fixture;
        auto page = makePage(fixture, WebZeruvevPage::Child, QWebEnginePage::WebBrowserWindow);
        page->markAsPopUp();
        QSignalSpy handOuts(page.get(), &WebZeruvevPage::newWindowRequested);
        QVERIFY(page->acceptNavigationRequest(
            QUrl(QStringLiteral("https://help.brand.invalid/a")), QWebEnginePage::NavigationTypeLinkClicked, true));
        QCOMPARE(handOuts.size(), 0);
    }

    // Only scheme, host and port decide. Path and query are ignored, and capitals in the host make
    // no difference, since QUrl stores hosts in lower case.
    void fileSystemAccess_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("site") << "http://site.localhost:8080" << true;
        QTest::newRow("site with a path") << "http://site.localhost:8080/editor?x=1" << true;
        QTest::newRow("site, capitals") << "http://SITE.localhost:8080" << true;
        QTest::newRow("other port") << "http://site.localhost:8081" << false;
        // Without a written port, http means 80, which is not the site's 8080.
        QTest::newRow("default port") << "http://site.localhost" << false;
        QTest::newRow("other scheme") << "https://site.localhost:8080" << false;
        QTest::newRow("sub-domain") << "http://a.site.localhost:8080" << false;
        QTest::newRow("host as a prefix") << "http://site.localhost.evil.test:8080" << false;
        QTest::newRow("other host") << "http://evil.localhost:8080" << false;
        // A browser writes an opaque origin as the word null. As a URL it is a mere relative path
        // with neither scheme nor host, so it cannot match a site.
        QTest::newRow("opaque") << "null" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("file") << "file:///home" << false;
    }

    void fileSystemAccess()
    {
        QFETCH(QString, origin);
        QFETCH(bool, allowed);
        QCOMPARE(WebZeruvevPage::mayAccessFileSystem(QUrl(origin), QUrl(QStringLiteral("http://site.localhost:8080/"))),
            allowed);
        // Without a site nothing is the site's.
        QVERIFY(!WebZeruvevPage::mayAccessFileSystem(QUrl(origin), QUrl()));
    }

    void dataUrlsPassUntouched()
    {
        WebConsoleFixture fixture;
        auto page = makePage(fixture);
        const QUrl handedOut(QStringLiteral("https://help.brand.invalid/a"));
        // Sets the state that the data URL must leave alone. It runs before the spy and the log
        // capture exist, so its own signals and log lines are not counted below.
        page->acceptNavigationRequest(handedOut, QWebEnginePage::NavigationTypeLinkClicked, true);
        QSignalSpy navigated(page.get(), &WebZeruvevPage::navigated);
        TestSupport::LogCapture log;

        QVERIFY(page->acceptNavigationRequest(
            QUrl(QStringLiteral("data:text/html,<p>x</p>")), QWebEnginePage::NavigationTypeTyped, true));
        QCOMPARE(navigated.size(), 0);
        QVERIFY(log.lines().isEmpty());
        // A load error after it is judged by the navigation before it.
        QCOMPARE(page->lastRequestedUrl(), handedOut);
        QVERIFY(page->ignoresNavigationErrors());
    }

    // Row 4 and row 5 are the filter rules of those numbers. A master page stays open, a child
    // page closes after rule 4 but not after rule 5, and a background tab closes after either. A
    // navigation that loads closes nothing.
    void closingAfterHandOut_data()
    {
        QTest::addColumn<int>("tabType");
        QTest::addColumn<int>("windowType");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("closes");

        const int tab = QWebEnginePage::WebBrowserTab;
        const int background = QWebEnginePage::WebBrowserBackgroundTab;
        const QString row4 = QStringLiteral("https://help.brand.invalid/a");
        const QString row5 = QStringLiteral("https://link.vindle.invalid/a");
        QTest::newRow("master, row 4") << int(WebZeruvevPage::Master) << tab << row4 << false;
        QTest::newRow("child, row 4") << int(WebZeruvevPage::Child) << tab << row4 << true;
        QTest::newRow("child, row 5") << int(WebZeruvevPage::Child) << tab << row5 << false;
        QTest::newRow("background, row 4") << int(WebZeruvevPage::Child) << background << row4 << true;
        QTest::newRow("background, row 5") << int(WebZeruvevPage::Child) << background << row5 << true;
        QTest::newRow("background, loads") << int(WebZeruvevPage::Child) << background
                                           << QStringLiteral("http://site.localhost/editor") << false;
    }

    void closingAfterHandOut()
    {
        QFETCH(int, tabType);
        QFETCH(int, windowType);
        QFETCH(QString, url);
        QFETCH(bool, closes);
        WebConsoleFixture fixture;
        auto page = makePage(
            fixture, WebZeruvevPage::TabType(tabType), QWebEnginePage::WebWindowType(windowType));
        page->setHtml(QStringLiteral("<p>opener</p>"));
        // The spy may be created after setHtml because loading is asynchronous: loadFinished comes
        // only once the event loop runs, which it first does in the wait.
        QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
        QVERIFY(loaded.wait(TestSupport::scaledTimeout(20000)));
        // This spy and the log capture start after the opener document has loaded, so they record
        // only what the navigation under test causes.
        QSignalSpy closeRequested(page.get(), &QWebEnginePage::windowCloseRequested);
        TestSupport::LogCapture log;

        page->noteUserAction();
        page->acceptNavigationRequest(QUrl(url), QWebEnginePage::NavigationTypeLinkClicked, true);
        // The log line is written before acceptNavigationRequest returns and can be checked at
        // once. The close request itself comes later through the event loop, hence the wait below.
        QCOMPARE(log.contains(QStringLiteral("closing page after opening external browser")), closes);
        if (closes)
            QVERIFY(closeRequested.wait(TestSupport::scaledTimeout(20000)));
    }

    void scriptDialogs_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QVariant>("result");

        QTest::newRow("confirm, Ok") << "confirm('Leave?')" << int(QMessageBox::Ok) << QVariant(true);
        QTest::newRow("confirm, Cancel") << "confirm('Leave?')" << int(QMessageBox::Cancel) << QVariant(false);
        // The answer -1 stands for a dialog closed without pressing a button, which a script must
        // see as a refusal.
        QTest::newRow("confirm, closed") << "confirm('Leave?')" << -1 << QVariant(false);
        // An alert returns undefined, so the script compares it and yields a boolean that can be
        // checked like the answers of confirm.
        QTest::newRow("alert") << "alert('Leave?') === undefined" << int(QMessageBox::Ok) << QVariant(true);
    }

    void scriptDialogs()
    {
        QFETCH(QString, script);
        QFETCH(int, answer);
        QFETCH(QVariant, result);
        WebConsoleFixture fixture;
        auto page = makePage(fixture);
        // The site's document; dialogs of other origins are the hostile-origin test's.
        page->setHtml(QStringLiteral("<p>page</p>"), QUrl(QStringLiteral("http://site.localhost/")));
        QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
        QVERIFY(loaded.wait(TestSupport::scaledTimeout(20000)));
        // The answerer must be in place before the script runs: confirm and alert hold the script
        // up until the dialog is answered, and nobody else would answer it.
        TestSupport::DialogAnswerer answerer;
        if (answer < 0)
            answerer.setAnswer([](QWidget* dialog) { dialog->close(); });
        else
            answerer.answerWith(QMessageBox::StandardButton(answer));

        QCOMPARE(WebConsoleTest::run(page.get(), script), result);
        // Exactly one dialog per call, with the script's text unchanged. A second prompt would
        // fail here even if the script got the right result.
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().text, QStringLiteral("Leave?"));
    }

    void permissions_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("granted");

        const QString site = QStringLiteral("http://site.localhost:8080");
        QTest::newRow("camera") << int(QWebEnginePage::MediaVideoCapture) << site << true;
        QTest::newRow("microphone") << int(QWebEnginePage::MediaAudioCapture) << site << true;
        // Camera and microphone are each granted alone, but the combined request is denied. Screen
        // capture differs: it is granted with sound and without.
        QTest::newRow("camera and microphone") << int(QWebEnginePage::MediaAudioVideoCapture) << site << false;
        QTest::newRow("screen") << int(QWebEnginePage::DesktopVideoCapture) << site << true;
        QTest::newRow("screen with sound") << int(QWebEnginePage::DesktopAudioVideoCapture) << site << true;
        QTest::newRow("notifications") << int(QWebEnginePage::Notifications) << site << false;
        QTest::newRow("geolocation") << int(QWebEnginePage::Geolocation) << site << false;
        QTest::newRow("mouse lock") << int(QWebEnginePage::MouseLock) << site << false;
        // The camera is granted to the site above, so these three denials can come only from the
        // origin. Each row changes one part of it: the host, the port, then the scheme.
        QTest::newRow("camera, other host") << int(QWebEnginePage::MediaVideoCapture)
                                            << "http://other.localhost:8080" << false;
        QTest::newRow("camera, other port") << int(QWebEnginePage::MediaVideoCapture)
                                            << "http://site.localhost:8081" << false;
        QTest::newRow("camera, other scheme") << int(QWebEnginePage::MediaVideoCapture)
                                              << "https://site.localhost:8080" << false;
    }

    void permissions()
    {
        QFETCH(int, feature);
        QFETCH(QString, origin);
        QFETCH(bool, granted);
        // The decision is a static function of feature, origin and site, so it is tested without a
        // page or a running engine.
        const auto policy = WebZeruvevPage::permissionFor(QWebEnginePage::Feature(feature), QUrl(origin),
            QUrl(QStringLiteral("http://site.localhost:8080/")));
        QCOMPARE(policy, granted ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
    }

    void deniedPermissionIsLogged()
    {
        WebConsoleFixture fixture;
        auto page = makePage(fixture);
        TestSupport::LogCapture log;
        // Emitting the page's own signal imitates the engine asking. The handler has run by the
        // time emit returns, so the log can be read straight away.
        emit page->featurePermissionRequested(QUrl(QStringLiteral("http://site.localhost")), QWebEnginePage::Geolocation);
        QVERIFY(log.contains(QStringLiteral("denying feature permission request:")));
    }

    // The fake request offers two screens, so rows 0 and 1 exist. The cancelled row still reports
    // row 1 to show that the dialog's refusal outweighs its selection.
    void screenSharing_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("row");
        QTest::newRow("second screen chosen") << true << 1;
        QTest::newRow("first screen chosen") << true << 0;
        QTest::newRow("cancelled") << false << 1;
        QTest::newRow("accepted without a screen") << true << -1;
        // Row 2 is one past the last screen, as when a screen disappears while the dialog is open.
        QTest::newRow("accepted with a screen that is gone") << true << 2;
    }

    void screenSharing()
    {
        QFETCH(bool, accept);
        QFETCH(int, row);
        WebConsoleFixture fixture;
        ScreenDialogFactory dialogs;
        dialogs.accept = accept;
        dialogs.row = row;
        // Built here and not by makePage because it needs the factory. The page holds a plain
        // pointer to it, so the factory is declared first and outlives the page.
        FilterPage page(QWebEnginePage::WebBrowserTab, WebZeruvevPage::Master, fixture.profile.get(),
            QPointer<AppSettings>(fixture.settings.get()), &dialogs, nullptr);
        FakeDesktopMediaRequest request;

        page.handleDesktopMediaRequest(request);
        QCOMPARE(dialogs.modes, QList<DialogParent>{DialogParent::DefaultParent});
        QCOMPARE(dialogs.models, QList<QAbstractListModel*>{&request.model});
        // The page was made without a parent or a view, so there is no widget to pass on and the
        // factory must receive null.
        QCOMPARE(dialogs.widgets, QList<QWidget*>{nullptr});
        // A choice counts only if it was accepted and the row exists. With two screens, accepted
        // row 2 fails at 2 < 2 and accepted row -1 fails at -1 >= 0, so both must end in a
        // cancelled request.
        const bool chosen = accept && row >= 0 && row < request.model.rowCount();
        QCOMPARE(request.cancelled, !chosen);
        // Comparing with an invalid index in the other cases proves that a cancelled request was
        // not also given a screen.
        QCOMPARE(request.selected, chosen ? request.model.index(row, 0) : QModelIndex());
    }

    // With no factory there is nobody to ask, and the request must still be answered: it is
    // cancelled, not left open.
    void screenSharingWithoutAFactoryIsCancelled()
    {
        WebConsoleFixture fixture;
        auto page = makePage(fixture);
        FakeDesktopMediaRequest request;
        page->handleDesktopMediaRequest(request);
        QVERIFY(request.cancelled);
    }

    // With enforcement on, the page must come back to Active from either state. With it off, the
    // state that was set must last.
    void lifecycle_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("enforcementDisabled");
        QTest::newRow("frozen") << int(QWebEnginePage::LifecycleState::Frozen) << false;
        QTest::newRow("discarded") << int(QWebEnginePage::LifecycleState::Discarded) << false;
        QTest::newRow("frozen, enforcement off") << int(QWebEnginePage::LifecycleState::Frozen) << true;
    }

    void lifecycle()
    {
        QFETCH(int, state);
        QFETCH(bool, enforcementDisabled);
        WebConsoleFixture fixture;
        // Set before the page is built, so the setting holds from the page's first moment.
        fixture.settings->disableLifecycleStateEnforcement.setValue(enforcementDisabled);
        auto page = makePage(fixture);
        page->setHtml(QStringLiteral("<p>page</p>"));
        QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
        QVERIFY(loaded.wait(TestSupport::scaledTimeout(20000)));
        QSignalSpy changed(page.get(), &QWebEnginePage::lifecycleStateChanged);

        // The engine freezes or discards only pages that are not visible. This one is never shown,
        // so the request is accepted.
        page->setLifecycleState(QWebEnginePage::LifecycleState(state));
        // Wait for a change first. The page starts out Active, so without this step the comparison
        // below could succeed before the state had ever left Active, and would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), TestSupport::scaledTimeout(20000));
        const auto expected = enforcementDisabled ? QWebEnginePage::LifecycleState(state)
                                                  : QWebEnginePage::LifecycleState::Active;
        // The return to Active may follow the first change only after more events, so the state is
        // polled.
        QTRY_COMPARE_WITH_TIMEOUT(page->lifecycleState(), expected, TestSupport::scaledTimeout(20000));
    }

    void loadReports_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("withTracker");
        QTest::newRow("success") << true << true;
        QTest::newRow("failure") << false << true;
        QTest::newRow("no tracker") << true << false;
    }

    void loadReports()
    {
        QFETCH(bool, reachable);
        QFETCH(bool, withTracker);
        TestSupport::TestHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([](const TestSupport::HttpRequest&) {
            return TestSupport::HttpResponse::text("<p>console</p>");
        });
        // Only the reachable address carries a token, so the success row is the one that puts the
        // check for the secret below to the test.
        const QUrl url = reachable ? server.url(QStringLiteral("/?vrm-token=secret"))
                                   : QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(refusedPort()));
        // The console's page loads only its site.
        WebConsoleFixture fixture(url);
        auto page = makePage(fixture);
        FakeEventTracker tracker;
        // Without this call the tracker object still exists but the page does not know it, which
        // is what the row without a tracker needs.
        if (withTracker)
            page->setTelemetryCollector(&tracker);
        TestSupport::LogCapture log;
        QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);

        page->load(url);
        QVERIFY(loaded.wait(TestSupport::scaledTimeout(20000)));
        // The same address is loaded a second time to tell what is reported for each load from
        // what is reported once per page. The first load must have finished, or the second would
        // interrupt it.
        page->load(url);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, TestSupport::scaledTimeout(20000));

        const QString record = QStringLiteral("<meta>ApplicationEvent=TabLoadFinished</meta>");
        const auto records = std::count_if(log.lines().cbegin(), log.lines().cend(),
            [&](const TestSupport::LogLine& line) { return line.message.contains(record); });
        // Without a collector the log record is missing as well, not just the events, even though
        // both loads succeed.
        if (!withTracker) {
            QVERIFY(tracker.events.isEmpty());
            QCOMPARE(records, 0);
            return;
        }
        const Type end = reachable ? Type::WebView_LoadSucceeded : Type::WebView_LoadFailed;
        // Two loads give four events, a start and an end for each, in that order.
        QCOMPARE(tracker.types(), (QList<Type>{Type::WebView_LoadStarted, end, Type::WebView_LoadStarted, end}));
        // The first event is the start of the first load, and its url attribute must not contain
        // the token from the query.
        QVERIFY(!tracker.events.first().second.at(QStringLiteral("url")).contains(QLatin1String("secret")));
        // Two loads but one record: only the first finished load of a page writes it to the log.
        QCOMPARE(records, 1);
        QVERIFY(log.contains(QStringLiteral("<meta>TabType=Master</meta>")));
        QVERIFY(log.contains(
            QStringLiteral("<meta>TabLoadSuccessful=%1</meta>").arg(reachable ? QLatin1Char('1') : QLatin1Char('0'))));
    }

    // A background tab given a collector asks to close once its first load is reported, and leaves
    // no record of that load in the log.
    void backgroundTabClosesAtItsFirstReport()
    {
        WebConsoleFixture fixture;
        auto page = makePage(fixture, WebZeruvevPage::Child, QWebEnginePage::WebBrowserBackgroundTab);
        FakeEventTracker tracker;
        page->setTelemetryCollector(&tracker);
        // The spy and the log capture must exist before setHtml, as the close request may follow
        // as soon as events are processed.
        QSignalSpy closeRequested(page.get(), &QWebEnginePage::windowCloseRequested);
        TestSupport::LogCapture log;
        page->setHtml(QStringLiteral("<p>tab</p>"));
        QVERIFY(closeRequested.wait(TestSupport::scaledTimeout(20000)));
        QVERIFY(!log.contains(QStringLiteral("TabLoadFinished")));
    }
};

// The generated file included after this line holds the meta-object of the test class. A Q_OBJECT
// class defined in a .cpp needs it there, and without it Qt Test could not find the slots to run.
HALVARD_WEBENGINE_TEST_MAIN(TestWebZeruvevPage)
#include "test_webzeruvevpage.moc"
