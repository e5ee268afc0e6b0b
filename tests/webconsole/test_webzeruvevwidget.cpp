// The console widget's pages against the stand-in site: view, loading, error and sign-in pages, the
// session-creation loading text and the requests the widget passes on.
#include "webconsole/navigationfilter.h"
#include "webconsole/webzeruvevwidget.h"

#include "core/appsettings.h"
#include "devbackendfixture.h"
#include "login/proxyauthenticator.h"
#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/squidproxy.h"
#include "support/testmain.h"
#include "webconsole/webconsolehosts.h"
#include "webconsole/webzeruvevview.h"
#include "webconsolefixture.h"
#include "widgets/dialogfactory.h"
#include "widgets/iloadingwidget.h"
#include "widgets/loginwidget.h"
#include "widgets/styledmessagewidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>

class TestWebZeruvevWidget : public QObject
{
    Q_OBJECT

    TestSupport::DevBackendFixture m_backend;

    std::unique_ptr<WebZeruvevWidget> makeWidget(WebConsoleFixture& fixture, IProxyCredentialsBroker* broker = nullptr)
    {
        auto widget = std::make_unique<WebZeruvevWidget>(fixture.profile.get(), 0, QStringLiteral("{id}"),
            QPointer<AppSettings>(fixture.settings.get()), broker, *fixture.theme, *fixture.language, nullptr,
            WebZeruvevPage::Master, nullptr);
        widget->resize(800, 600);
        return widget;
    }

    bool loadAndWait(WebZeruvevWidget& widget, const QUrl& url)
    {
        QSignalSpy loaded(widget.view()->page(), &QWebEnginePage::loadFinished);
        widget.load(url);
        return loaded.wait(TestSupport::scaledTimeout(30000));
    }

private slots:
    void initTestCase()
    {
        // The identity service's host is served by the stand-in, as the browser resolves it.
        // A name no name service knows, without asking one.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            QByteArray("\"--host-resolver-rules=MAP " HALVARD_IDENTITY_HOST_STAGE " 127.0.0.1, MAP unknown-host.test "
                       "~NOTFOUND\""));
        QVERIFY(m_backend.start());
        // The stand-in is the identity service the console signs in with.
        NavigationFilter::setSignInService(m_backend.siteUrl());
    }

    void isUrlLoginRelated_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("related");
        QTest::newRow("production") << "https://" HALVARD_IDENTITY_HOST_PRODUCTION "/login" << true;
        QTest::newRow("stage, sub-domain") << "https://eu." HALVARD_IDENTITY_HOST_STAGE "/" << true;
        QTest::newRow("development") << "https://" HALVARD_IDENTITY_HOST_DEVELOPMENT "/x" << true;
        QTest::newRow("in the middle") << "https://" HALVARD_IDENTITY_HOST_PRODUCTION ".evil.test/" << false;
        QTest::newRow("in the path") << "https://evil.test/" HALVARD_IDENTITY_HOST_PRODUCTION << false;
        QTest::newRow("console") << "http://site.localhost/" << false;
    }

    void isUrlLoginRelated()
    {
        QFETCH(QString, url);
        QFETCH(bool, related);
        QCOMPARE(WebZeruvevWidget::isUrlLoginRelated(QUrl(url)), related);
    }

    void pageSwitching_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("oauthDisabled");
        QTest::addColumn<int>("page");

        const QString site = QStringLiteral("site.localhost");
        const QString identity = QStringLiteral(HALVARD_IDENTITY_HOST_STAGE);
        QTest::newRow("console") << site << "/" << false << int(WebZeruvevWidget::ViewPage);
        QTest::newRow("status 500") << site << "/status/500" << false << int(WebZeruvevWidget::ErrorPage);
        QTest::newRow("status 404") << site << "/status/404" << false << int(WebZeruvevWidget::ErrorPage);
        QTest::newRow("refused port") << site << "" << false << int(WebZeruvevWidget::ErrorPage);
        QTest::newRow("identity service") << identity << "/" << false << int(WebZeruvevWidget::LoginPage);
        QTest::newRow("identity service, native sign-in off") << identity << "/" << true << int(WebZeruvevWidget::ViewPage);
    }

    void pageSwitching()
    {
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(bool, oauthDisabled);
        QFETCH(int, page);
        QUrl url = m_backend.urlOnHost(host, path);
        if (path.isEmpty()) {
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost);
            url = QUrl(QStringLiteral("http://%1:%2/").arg(host).arg(closed.serverPort()));
        }
        // The console's view loads only its site: the refused port is the site's there.
        WebConsoleFixture fixture(path.isEmpty() ? url : m_backend.siteUrl());
        fixture.settings->disableOAuthLogin.setValue(oauthDisabled);
        auto widget = makeWidget(fixture);
        QCOMPARE(widget->currentPage(), int(WebZeruvevWidget::LoadingPage));
        TestSupport::LogCapture log;

        QVERIFY(loadAndWait(*widget, url));
        QCOMPARE(widget->currentPage(), page);
        QCOMPARE(log.contains(QStringLiteral("OAuth login is disabled, showing web view")), oauthDisabled);
    }

    // The error page blames the network connection wherever the network may be at fault; only a server
    // that answered with an error status or refused the connection is told otherwise. No text names
    // the server: the address may be any document's choice.
    void errorPageSaysWhy_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path"); // empty: a port that refuses the connection
        QTest::addColumn<QString>("text");
        QTest::newRow("connection refused")
            << "site.localhost"
            << ""
            << "The server refused the connection. It may be down or restarting: please try again later.";
        QTest::newRow("name not found")
            << "unknown-host.test"
            << "/"
            << "Looks like there is something wrong with your network connection. Please check your network and try "
               "again.";
        QTest::newRow("an error answer") << "site.localhost"
                                         << "/status/500"
                                         << "The server answered with an error (HTTP status 500). It may be having "
                                            "problems: please try again later.";
        // A host name that reads as the console's own words is not repeated.
        QTest::newRow("a name that speaks, refused")
            << "your-session-expired-call-support-at-555-0100.site.localhost"
            << ""
            << "The server refused the connection. It may be down or restarting: please try again later.";
    }
    void errorPageSaysWhy()
    {
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(QString, text);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl url = path.isEmpty() ? QUrl(QStringLiteral("http://%1:%2/").arg(host).arg(closed.serverPort()))
                                        : m_backend.urlOnHost(host, path);
        closed.close();
        WebConsoleFixture fixture(url);
        auto widget = makeWidget(fixture);
        QVERIFY(loadAndWait(*widget, url));
        QTRY_COMPARE_WITH_TIMEOUT(
            widget->currentPage(), int(WebZeruvevWidget::ErrorPage), TestSupport::scaledTimeout(30000));
        QCOMPARE(widget->errorWidget()->text(), text);
    }

    // The engine's errors as the error page words them, the time-outs among them, which no test server
    // can bring about in a test's time.
    void failureReason_data()
    {
        QTest::addColumn<int>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QString network = QStringLiteral(
            "Looks like there is something wrong with your network connection. Please check your network and try "
            "again.");
        QTest::newRow("connection timed out") << int(QWebEngineLoadingInfo::ConnectionErrorDomain) << -118 << network;
        QTest::newRow("timed out") << int(QWebEngineLoadingInfo::InternalErrorDomain) << -7 << network;
        QTest::newRow("not found") << int(QWebEngineLoadingInfo::ConnectionErrorDomain) << -105 << network;
        QTest::newRow("internet disconnected") << int(QWebEngineLoadingInfo::ConnectionErrorDomain) << -106 << network;
        QTest::newRow("name service failed") << int(QWebEngineLoadingInfo::ConnectionErrorDomain) << -137 << network;
        QTest::newRow("address unreachable") << int(QWebEngineLoadingInfo::ConnectionErrorDomain) << -109 << network;
        QTest::newRow("connection reset") << int(QWebEngineLoadingInfo::ConnectionErrorDomain) << -101 << network;
        QTest::newRow("proxy connection failed")
            << int(QWebEngineLoadingInfo::ConnectionErrorDomain) << -130 << network;
        QTest::newRow("refused") << int(QWebEngineLoadingInfo::ConnectionErrorDomain) << -102
                                 << "The server refused the connection. It may be down or restarting: please try "
                                    "again later.";
        QTest::newRow("HTTP 503") << int(QWebEngineLoadingInfo::HttpStatusCodeDomain) << 503
                                  << "The server answered with an error (HTTP status 503). It may be having problems: "
                                     "please try again later.";
    }
    void failureReason()
    {
        QFETCH(int, domain);
        QFETCH(int, code);
        QFETCH(QString, text);
        WidgetFixture fixture;
        StyledMessageWidget message(*fixture.theme, *fixture.language);
        message.setReason(WebZeruvevWidget::failureReason(QWebEngineLoadingInfo::ErrorDomain(domain), code), code);
        QCOMPARE(message.text(), text);
    }

    // The sign-in card, shown at a start or held after a sign-in ended here: a load started through the
    // view puts the loading page over it while it runs, then the page its end gives: the error page for a
    // failure, the view for a page of the Site, but the card again in the view's place while it is held.
    void loadsOverTheCard_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QList<int>>("pages");
        const int loading = WebZeruvevWidget::LoadingPage;
        QTest::newRow("the card of a start, the Site's page")
            << false << true << QList<int> { loading, int(WebZeruvevWidget::ViewPage) };
        QTest::newRow("the card held, the Site's page")
            << true << true << QList<int> { loading, int(WebZeruvevWidget::LoginPage) };
        QTest::newRow("the card of a start, the Site refuses")
            << false << false << QList<int> { loading, int(WebZeruvevWidget::ErrorPage) };
        QTest::newRow("the card held, the Site refuses")
            << true << false << QList<int> { loading, int(WebZeruvevWidget::ErrorPage) };
    }
    void loadsOverTheCard()
    {
        QFETCH(bool, held);
        QFETCH(bool, reachable);
        QFETCH(QList<int>, pages);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl refused(QStringLiteral("http://site.localhost:%1/").arg(closed.serverPort()));
        closed.close();
        const QUrl url = reachable ? m_backend.siteUrl() : refused;
        WebConsoleFixture fixture(url);
        auto widget = makeWidget(fixture);
        if (held)
            widget->setLoginPageHeld(true);
        else
            widget->showLoginPage();
        QCOMPARE(widget->currentPage(), int(WebZeruvevWidget::LoginPage));
        QList<int> shown;
        auto* stack = widget->findChild<QStackedWidget*>(QStringLiteral("WebZeruvevWidget_StackedWidget"));
        QVERIFY(stack);
        connect(stack, &QStackedWidget::currentChanged, this, [&shown](int index) { shown.append(index); });

        QSignalSpy manual(widget->view(), &WebZeruvevView::manualLoadStarted);
        QVERIFY(loadAndWait(*widget, url));
        QCOMPARE(manual.size(), 1);
        QCOMPARE(shown, pages);

        // The next load after a failure the same way: the loading page over the error page.
        if (reachable)
            return;
        shown.clear();
        QVERIFY(loadAndWait(*widget, url));
        QCOMPARE(shown, pages);
    }

    // A load started through the view while another still runs, for which the engine reports no start of
    // its own, shows the loading page all the same; the load it replaced started none.
    void loadReplacingARunningLoadShowsTheLoadingPage()
    {
        QTcpServer late;
        QVERIFY(late.listen(QHostAddress::LocalHost));
        const QUrl site(QStringLiteral("http://site.localhost:%1/").arg(late.serverPort()));
        WebConsoleFixture fixture(site);
        auto widget = makeWidget(fixture);
        QSignalSpy manual(widget->view(), &WebZeruvevView::manualLoadStarted);
        QSignalSpy automatic(widget->view(), &WebZeruvevView::autoLoadStarted);
        widget->load(site);
        QVERIFY(manual.wait(TestSupport::scaledTimeout(30000)));
        QTRY_VERIFY_WITH_TIMEOUT(late.hasPendingConnections(), TestSupport::scaledTimeout(30000));
        QVERIFY(widget->view()->page()->isLoading());
        widget->showLoginPage();

        widget->load(site.resolved(QUrl(QStringLiteral("/again"))));
        QCOMPARE(manual.size(), 2);
        QCOMPARE(widget->currentPage(), int(WebZeruvevWidget::LoadingPage));
        // Whatever the engine still tells of the load's start comes within the page's next turns.
        QSignalSpy finished(widget->view()->page(), &QWebEnginePage::loadFinished);
        delete late.nextPendingConnection();
        late.close();
        QVERIFY(finished.wait(TestSupport::scaledTimeout(30000)));
        QCOMPARE(manual.size(), 2);
        QCOMPARE(automatic.size(), 0);
    }

    void manualLoadShowsTheLoadingPage()
    {
        WebConsoleFixture fixture(m_backend.siteUrl());
        auto widget = makeWidget(fixture);
        QVERIFY(loadAndWait(*widget, m_backend.siteUrl()));
        QCOMPARE(widget->currentPage(), int(WebZeruvevWidget::ViewPage));

        QSignalSpy manual(widget->view(), &WebZeruvevView::manualLoadStarted);
        widget->load(m_backend.siteUrl(QStringLiteral("/editor")));
        QVERIFY(manual.wait(TestSupport::scaledTimeout(30000)));
        QCOMPARE(widget->currentPage(), int(WebZeruvevWidget::LoadingPage));

        // A load the page starts itself leaves the page shown until it ends.
        QVERIFY(QTest::qWaitFor(
            [&] { return widget->currentPage() == WebZeruvevWidget::ViewPage; }, TestSupport::scaledTimeout(30000)));
        QSignalSpy automatic(widget->view(), &WebZeruvevView::autoLoadStarted);
        widget->view()->page()->runJavaScript(QStringLiteral("location.href = '/status/500'"));
        QVERIFY(automatic.wait(TestSupport::scaledTimeout(30000)));
        QCOMPARE(widget->currentPage(), int(WebZeruvevWidget::ViewPage));
        QTRY_COMPARE_WITH_TIMEOUT(
            widget->currentPage(), int(WebZeruvevWidget::ErrorPage), TestSupport::scaledTimeout(30000));
    }

    void sessionCreationText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("createsession") << "/api/CreateSession?x=1";
        QTest::newRow("createunattendedsession") << "/api/createUnattendedSession";
    }

    void sessionCreationText()
    {
        QFETCH(QString, path);
        WebConsoleFixture fixture(m_backend.siteUrl());
        auto widget = makeWidget(fixture);
        // The text is read when the load starts: under load the page may finish in the same turn of
        // the event loop, after which the text has already moved on.
        QList<LoadingType> typeAtStart;
        connect(widget->view(), &WebZeruvevView::manualLoadStarted, widget.get(),
            [&] { typeAtStart.append(widget->loadingWidget()->loadingType()); });
        widget->load(m_backend.siteUrl(path));
        QCOMPARE(widget->loadingWidget()->loadingType(), LoadingType::CreatingSession);
        QTRY_VERIFY_WITH_TIMEOUT(!typeAtStart.isEmpty(), TestSupport::scaledTimeout(30000));
        QCOMPARE(typeAtStart.first(), LoadingType::CreatingSession);
        QTRY_COMPARE_WITH_TIMEOUT(
            widget->currentPage(), int(WebZeruvevWidget::ViewPage), TestSupport::scaledTimeout(30000));
        QCOMPARE(widget->loadingWidget()->loadingType(), LoadingType::LoadingApplication);

        // A navigation inside the page to such a URL sets the text too, as the view reports it. The
        // text is read then: its load may end within one look of a waiting check and set the text
        // back before the check sees it, as it does here every time.
        QList<std::pair<QUrl, LoadingType>> typeAtNavigation;
        connect(widget->view(), &WebZeruvevView::navigated, widget.get(), [&](const QUrl& url) {
            typeAtNavigation.append({ url, widget->loadingWidget()->loadingType() });
        });
        QSignalSpy finished(widget->view()->page(), &QWebEnginePage::loadFinished);
        widget->view()->page()->runJavaScript(QStringLiteral("location.href = '%1'").arg(path));
        QVERIFY(finished.wait(TestSupport::scaledTimeout(30000)));
        QCOMPARE(widget->loadingWidget()->loadingType(), LoadingType::LoadingApplication);
        QVERIFY(!typeAtNavigation.isEmpty());
        QCOMPARE(typeAtNavigation.first().first, m_backend.siteUrl(path));
        QCOMPARE(typeAtNavigation.first().second, LoadingType::CreatingSession);
    }

    void requestsPassedOn()
    {
        WebConsoleFixture fixture(m_backend.siteUrl());
        auto widget = makeWidget(fixture);
        QSignalSpy reload(widget->view(), &WebZeruvevView::reloadRequested);
        QSignalSpy signIn(widget.get(), &WebZeruvevWidget::oauthLoginRequested);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get(), TestSupport::scaledTimeout(5000)));

        widget->showLoginPage();
        QCOMPARE(widget->currentPage(), int(WebZeruvevWidget::LoginPage));
        auto* signInButton = widget->loginWidget()->findChild<QPushButton*>();
        QVERIFY(signInButton);
        QTest::mouseClick(signInButton, Qt::LeftButton);
        QCOMPARE(signIn.size(), 1);

        emit widget->errorWidget()->tryAgainPressed();
        QCOMPARE(reload.size(), 1);

        widget->showLoadingPage();
        QCOMPARE(widget->currentPage(), int(WebZeruvevWidget::LoadingPage));
    }

    // Through a real proxy that wants a sign-in: a wrong password brings the prompt back saying so,
    // with the user name kept and no password; cancelling it ends on the error page naming the proxy
    // sign-in, and nothing asks again until the next load.
    void proxySignInRefusedThenCancelled()
    {
        QString why;
        if (!TestSupport::SquidProxy::available(&why))
            QSKIP(qPrintable(why));
        TestSupport::SquidProxy squid;
        QVERIFY2(squid.startAsApplicationProxy(
                     QStringLiteral("tech"), QStringLiteral("proxy-secret"), QStringLiteral("site.proxied.test"), &why),
            qPrintable(why));
        const auto direct = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });

        const QUrl site(QStringLiteral("http://site.proxied.test:%1/").arg(m_backend.port()));
        WebConsoleFixture fixture(site);
        DialogFactory dialogs(fixture.language.get(), fixture.theme.get());
        auto broker = std::make_shared<ProxyAuthenticator>(nullptr, &dialogs, nullptr);
        auto widget = makeWidget(fixture, broker.get());
        widget->show();

        struct Prompt
        {
            bool refusalShown;
            QString refusal;
            QString user;
            QString password;
        };
        QList<Prompt> prompts;
        TestSupport::DialogAnswerer answerer;
        answerer.setAnswer([&prompts](QWidget* shown) {
            const auto* refusal = child<QLabel>(shown, "refusedLabel");
            auto* user = child<QLineEdit>(shown, "userLineEdit");
            auto* password = child<QLineEdit>(shown, "passwordLineEdit");
            prompts.append({ refusal->isVisible(), refusal->text(), user->text(), password->text() });
            if (prompts.size() == 1) {
                QTest::keyClicks(user, QStringLiteral("tech"));
                QTest::keyClicks(password, QStringLiteral("wrong-secret"));
                QTest::keyClick(password, Qt::Key_Return);
                return;
            }
            shown->grab().save(artefactFolder() + QStringLiteral("/proxy-sign-in-refused.png"));
            child<QPushButton>(shown, "cancelButton")->click();
        });

        TestSupport::LogCapture log;
        QVERIFY(loadAndWait(*widget, site.resolved(QUrl(QStringLiteral("/editor")))));
        QTRY_COMPARE_WITH_TIMEOUT(
            widget->currentPage(), int(WebZeruvevWidget::ErrorPage), TestSupport::scaledTimeout(30000));
        QCOMPARE(prompts.size(), 2);
        QVERIFY(!prompts[0].refusalShown);
        QVERIFY(prompts[1].refusalShown);
        QCOMPARE(prompts[1].refusal,
            QStringLiteral("The proxy server refused the user name or password. Enter them again."));
        QCOMPARE(prompts[1].user, QStringLiteral("tech"));
        QCOMPARE(prompts[1].password, QString());
        QCOMPARE(widget->errorWidget()->text(),
            QStringLiteral("Signing in to the proxy server was cancelled. The proxy server requires a user name and "
                           "password: try again to enter them."));
        // The proxy's own error page asks for its images through the proxy again: nobody is asked.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("proxy sign-in cancelled in this load, not asking again")),
            TestSupport::scaledTimeout(30000));
        QCOMPARE(prompts.size(), 2);
    }

    void closingClosesTheViewFirst()
    {
        WebConsoleFixture fixture(m_backend.siteUrl());
        auto widget = makeWidget(fixture);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get(), TestSupport::scaledTimeout(5000)));
        QVERIFY(loadAndWait(*widget, m_backend.siteUrl()));
        QCOMPARE(widget->currentPage(), int(WebZeruvevWidget::ViewPage));
        QVERIFY(!widget->view()->isHidden());
        widget->close();
        QVERIFY(widget->view()->isHidden());
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestWebZeruvevWidget)
#include "test_webzeruvevwidget.moc"
