// The MDM web window against the stand-in's MDM site over real TLS. Chromium maps the MDM domains
// to the stand-in's port; the certificate was made for this run, and only this test accepts it,
// for the tenant hosts only. The test accepts the downloads itself, as the console's download
// handling would.
#include "webconsole/mdmpushcertdownloadpage.h"
#include "webconsole/mdmtenanturl.h"
#include "webconsole/mdmwebwindow.h"
#include "webconsole/webwindowregistry.h"

#include "mdmsitefixture.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "webconsolefixture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace std::chrono_literals;

namespace {

// The pages under test are on the first configured domain only, while the site, the host mapping
// and the certificate check cover the whole list.
const QString kMdm = MdmTenantUrl::domains().first();

QString tenantUrl(const QString& tenant, const QString& pathAndQuery)
{
    return QStringLiteral("https://%1.%2%3").arg(tenant, kMdm, pathAndQuery);
}

} // namespace

// Runs a real MDM window against a local TLS site. init builds the profile, settings, registry and
// window anew for each test, and cleanup takes them down in the opposite order. Tests load pages
// through the window's view, then look at what the window leaves behind: the remembered address in
// the settings, the views in the registry and the request that the profile's download signal puts
// in m_download.
class TestMdmWebWindow : public QObject
{
    Q_OBJECT

    TestSupport::MdmSiteFixture m_site;
    // Owns the profile, settings, language and theme that the window is given as plain pointers,
    // so it has to outlive the window.
    std::unique_ptr<WebConsoleFixture> f;
    std::unique_ptr<WebWindowRegistry> registry;
    // Not owned here: closing the window through the registry destroys it, and the pointer turning
    // null is how tests see that.
    QPointer<MdmWebWindow> window;
    QTemporaryDir m_downloads;
    // Null until a request arrives, which the waits below depend on. It also turns null when the
    // request object is destroyed.
    QPointer<QWebEngineDownloadRequest> m_download;
    bool m_acceptCertificates = true;

    MdmWebWindow* makeWindow()
    {
        auto* made
            = new MdmWebWindow(f->profile.get(), f->settings.get(), f->language.get(), f->theme.get(), registry.get());
        connect(made->downloadPage(), &QWebEnginePage::certificateError, this,
            [this](const QWebEngineCertificateError& error) { answerCertificate(error); });
        return made;
    }

    // Takes the error by value because answering it is not a const operation, while the signal
    // hands out a const reference. Copies share their state, so the answer reaches the engine.
    void answerCertificate(QWebEngineCertificateError error)
    {
        // Dropping the first label has to leave exactly a configured domain. "acme." and the
        // domain passes; the bare domain, or a tenant of two labels such as "eu.acme", is
        // rejected.
        if (m_acceptCertificates && MdmTenantUrl::domains().contains(error.url().host().section(QLatin1Char('.'), 1)))
            error.acceptCertificate();
        else
            error.rejectCertificate();
    }

    // The spy is set up before the load starts, so the signal can't be missed. Returns false both
    // when the time runs out and when the engine reports a failed load.
    bool load(const QUrl& url)
    {
        QSignalSpy loaded(window->view()->page(), &QWebEnginePage::loadFinished);
        window->view()->load(url);
        return loaded.wait(TestSupport::scaledTimeout(30000)) && loaded.first().first().toBool();
    }

    QString pageName(QWebEnginePage* page)
    {
        // A document without the attribute gives an empty string instead of undefined.
        return WebConsoleTest::run(page, QStringLiteral("document.documentElement.dataset.mdmPage || ''")).toString();
    }

    // The invisible views the window's page made: the registered widgets other than the window.
    QList<QPointer<QWidget>> temporaryViews() const
    {
        // Guarded pointers let a test keep a view from this list and later see that it was
        // destroyed.
        QList<QPointer<QWidget>> views;
        for (QWidget* widget : registry->windows()) {
            if (widget != window)
                views << widget;
        }
        return views;
    }

    // The id goes unescaped into a quoted script string, so it must hold no quote. On the
    // /PushCert page the ids are also the names of the download modes.
    void click(const QString& id)
    {
        WebConsoleTest::run(window->view()->page(), QStringLiteral("document.getElementById('%1').click()").arg(id));
    }

private slots:
    void initTestCase()
    {
        // The site starts first because its port goes into the mapping rules below.
        QVERIFY2(m_site.start(MdmTenantUrl::domains()), qPrintable(m_site.error()));
        QStringList rules;
        // The rule sends each subdomain to the local port while the address keeps https without a
        // port. That matters because MdmTenantUrl refuses an address with a port written in it.
        for (const QString& domain : MdmTenantUrl::domains())
            rules << QStringLiteral("MAP *.%1 127.0.0.1:%2").arg(domain).arg(m_site.mdmPort());
        // The engine reads this variable when it starts, so it is set here, before init makes the
        // first profile. Flags already present are kept, and the quotes hold the rules together,
        // as they contain blanks.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --host-resolver-rules=\"" + rules.join(QLatin1Char(',')).toUtf8()
                + '"');
    }

    void init()
    {
        f = std::make_unique<WebConsoleFixture>();
        registry = std::make_unique<WebWindowRegistry>();
        // untrustedCertificateShowsNoPage turns this off, so it is set again for each test.
        m_acceptCertificates = true;
        // The engine drops a request that no handler accepts during the signal, and the directory
        // can only be chosen before accept(). The connection goes away with the profile, so each
        // test needs a new one.
        connect(
            f->profile.get(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* download) {
                download->setDownloadDirectory(m_downloads.path());
                download->accept();
                m_download = download;
            });
        window = makeWindow();
    }

    // Also runs after a failed test, so a download may still be going and is cancelled first. The
    // windows have to be gone before the fixture is reset, since a page must not outlive its
    // profile. The checks directly after closeAll() expect it to destroy the windows before it
    // returns.
    void cleanup()
    {
        if (m_download && !m_download->isFinished())
            m_download->cancel();
        registry->closeAll();
        QVERIFY(window.isNull());
        QVERIFY(registry->windows().empty());
        registry.reset();
        f.reset();
    }

    // What the window moves to is remembered only when it is a tenant's welcome page.
    void remembersTheTenantPage_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("remembered");

        QTest::newRow("after sign-in") << tenantUrl("acme", "/Login/WelcomeBack") << true;
        QTest::newRow("welcome") << tenantUrl("acme", "/Welcome") << true;
        QTest::newRow("query") << tenantUrl("acme", "/Login/WelcomeBack?x=1") << false;
        QTest::newRow("fragment") << tenantUrl("acme", "/Welcome#top") << false;
        // MdmTenantUrl::match accepts this address, with the tenant "login". The window still does
        // not remember it, because that host is where users sign in, not a tenant's own page.
        QTest::newRow("sign-in tenant in capitals") << tenantUrl("LOGIN", "/Welcome") << false;
        QTest::newRow("other page") << tenantUrl("acme", "/PushCert") << false;
    }

    void remembersTheTenantPage()
    {
        QFETCH(QString, url);
        QFETCH(bool, remembered);
        QVERIFY(load(QUrl(url)));
        // The view has to be at the very address that was loaded, or the setting would say nothing
        // about this row.
        QCOMPARE(window->view()->url(), QUrl(url));
        QCOMPARE(f->settings->mdmCustomUrl.value(), remembered ? url : QString());
    }

    void clipboardOnlyForTheMdmService_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("a tenant's page") << tenantUrl("acme", "/Welcome") << true;
        // The host alone would pass; the port written in the address is what makes it something
        // other than the service.
        QTest::newRow("a tenant's host on another port")
            << m_site.urlWithPort(QStringLiteral("acme.") + kMdm, QStringLiteral("/Welcome")).toString() << false;
        QTest::newRow("another site") << m_site.backend().siteUrl(QStringLiteral("/editor")).toString() << false;
    }

    // The profile lets every page's scripts use the clipboard; the MDM window's only for the service.
    void clipboardOnlyForTheMdmService()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        // A new random text for each row, so nothing left on the clipboard earlier can pass for a
        // successful paste.
        const QString secret = QStringLiteral("clip-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QGuiApplication::clipboard()->setText(secret);
        // With both attributes on in the profile, a refused paste can only come from the window's
        // own handling, not from the profile's defaults.
        f->profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
        f->profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
        window->show();
        QVERIFY(load(QUrl(url)));
        window->view()->setFocus();
        // Pastes into a new focused text area and reports the command's result and the text
        // together: "true:" and the secret when allowed, "false:" with nothing after it when not.
        const QString paste = QStringLiteral(
            "(function () { var t = document.createElement('textarea'); document.body.appendChild(t); t.focus();"
            " return document.execCommand('paste') + ':' + t.value; })()");
        if (allowed)
            QVERIFY(WebConsoleTest::waitFor(window->view()->page(), paste, QStringLiteral("true:") + secret));
        else
            QCOMPARE(WebConsoleTest::run(window->view()->page(), paste).toString(), QStringLiteral("false:"));
    }

    // A rejected certificate has to fail the load, and the second check makes sure that the site's
    // welcome page is not in the view all the same.
    void untrustedCertificateShowsNoPage()
    {
        m_acceptCertificates = false;
        QVERIFY(!load(QUrl(tenantUrl("acme", "/Welcome"))));
        QVERIFY(pageName(window->view()->page()) != QLatin1String("welcome"));
    }

    // The first load throws away an address remembered earlier and sets mdmCustomUrlCleared. That
    // flag keeps the next load from doing it again, so the second half of the test gets the
    // remembered address instead of the default.
    void firstLoadClearsTheRememberedAddressOnce()
    {
        const QString remembered = tenantUrl("acme", "/WelcomeBack");
        const QUrl defaultUrl(tenantUrl("default", "/Welcome"));
        f->settings->mdmCustomUrl.setValue(remembered);
        // Created after the test's own setValue, so the changes it records come from the window.
        QSignalSpy changed(f->settings.get(), &AppSettings::settingUpdated);

        QSignalSpy loaded(window->view()->page(), &QWebEnginePage::loadFinished);
        window->loadWithDefaultUrl(defaultUrl);
        QVERIFY(loaded.wait(TestSupport::scaledTimeout(30000)));
        QCOMPARE(window->view()->url(), defaultUrl);
        QVERIFY(f->settings->mdmCustomUrlCleared.value());
        // The signal's only argument is the setting's key, so a whole entry of the spy can be
        // compared with a list of one string.
        QVERIFY(changed.contains({ QStringLiteral("MdmCustomUrl") }));
        QVERIFY(changed.contains({ QStringLiteral("Workaround/MdmCustomUrlCleared") }));

        // Remembered again later, it is used from now on.
        f->settings->mdmCustomUrl.setValue(remembered);
        loaded.clear();
        window->loadWithDefaultUrl(defaultUrl);
        QVERIFY(loaded.wait(TestSupport::scaledTimeout(30000)));
        QCOMPARE(window->view()->url(), QUrl(remembered));
        QCOMPARE(f->settings->mdmCustomUrl.value(), remembered);
    }

    void unusableRememberedAddressLoadsTheDefault_data()
    {
        QTest::addColumn<QString>("remembered");

        QTest::newRow("not a URL") << "https://acme. " + kMdm + "/Welcome";
        QTest::newRow("foreign host") << "https://evil.test/acme." + kMdm + "/Welcome";
        QTest::newRow("with a user") << "https://user@acme." + kMdm + "/Welcome";
    }

    void unusableRememberedAddressLoadsTheDefault()
    {
        QFETCH(QString, remembered);
        // Marks the one-time clearing as done. Otherwise the first load would drop the address
        // anyway, and the default would appear whether or not the address was usable.
        f->settings->mdmCustomUrlCleared.setValue(true);
        f->settings->mdmCustomUrl.setValue(remembered);
        const QUrl defaultUrl(tenantUrl("default", "/Welcome"));
        QSignalSpy loaded(window->view()->page(), &QWebEnginePage::loadFinished);
        window->loadWithDefaultUrl(defaultUrl);
        QVERIFY(loaded.wait(TestSupport::scaledTimeout(30000)));
        QCOMPARE(window->view()->url(), defaultUrl);
    }

    // The request opened in a new tab gets an invisible view, which goes once the download ends.
    void csrDownloadEndClosesTheTemporaryView_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QWebEngineDownloadRequest::DownloadState>("state");

        // The mode is both the id to click and the way the site answers. Only the slow one is
        // still running when the test gets to cancel it.
        QTest::newRow("completed") << "whole" << false << QWebEngineDownloadRequest::DownloadCompleted;
        QTest::newRow("cancelled") << "slow" << true << QWebEngineDownloadRequest::DownloadCancelled;
        QTest::newRow("interrupted") << "cutoff" << false << QWebEngineDownloadRequest::DownloadInterrupted;
    }

    void csrDownloadEndClosesTheTemporaryView()
    {
        QFETCH(QString, mode);
        QFETCH(bool, cancel);
        QFETCH(QWebEngineDownloadRequest::DownloadState, state);

        TestSupport::LogCapture log;
        // The closing of the view is written at debug level, so the category has to be switched on
        // for the log check below.
        QLoggingCategory::setFilterRules(QStringLiteral("MdmPushCertDownloadPage.debug=true"));
        QVERIFY(load(QUrl(tenantUrl("acme", "/PushCert"))));
        click(mode);
        QTRY_VERIFY_WITH_TIMEOUT(m_download, TestSupport::scaledTimeout(30000));
        if (cancel) {
            // Only here is the view sure to be still there, as the slow download keeps running.
            // Waiting for the first bytes means that a transfer under way is cancelled, not one
            // about to start.
            QTRY_COMPARE_WITH_TIMEOUT(temporaryViews().size(), 1, TestSupport::scaledTimeout(30000));
            QVERIFY(!temporaryViews().first()->isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(m_download->receivedBytes() > 0, TestSupport::scaledTimeout(30000));
            m_download->cancel();
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_download->state(), state, TestSupport::scaledTimeout(30000));
        // A whole request may be over before the test sees the view: the log shows it was there.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("onDownloadRequested: closing the temporary view, view=QWebEngineView")),
            TestSupport::scaledTimeout(30000));
        // The view goes some time after the download ends, so the test waits until the main window
        // is alone in the registry.
        QTRY_COMPARE_WITH_TIMEOUT(
            registry->windows(), std::set<QWidget*> { window.data() }, TestSupport::scaledTimeout(30000));
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(window->downloadPage()->csrDownloadId() == std::nullopt);
    }

    // A running download keeps its view past the idle time; closing every web window takes it too.
    void runningDownloadKeepsTheTemporaryView()
    {
        // Long enough for a loaded machine to start the download inside it.
        window->downloadPage()->setIdleTimeout(3s);
        QVERIFY(load(QUrl(tenantUrl("acme", "/PushCert"))));
        click(QStringLiteral("slow"));
        // The download has to be running before the idle time is waited out, or the view would
        // close as an unused one.
        QTRY_VERIFY_WITH_TIMEOUT(m_download && m_download->receivedBytes() > 0, TestSupport::scaledTimeout(30000));
        QTRY_COMPARE_WITH_TIMEOUT(temporaryViews().size(), 1, TestSupport::scaledTimeout(30000));
        const QPointer<QWidget> view = temporaryViews().first();
        QTest::qWait(4000); // past the idle time, counted from the view's start
        QVERIFY(view);
        // The idle time of 3 s has passed within the 4 s wait, and the download is still going, so
        // it is the download that kept the view.
        QCOMPARE(m_download->state(), QWebEngineDownloadRequest::DownloadInProgress);

        registry->closeAll();
        QVERIFY(view.isNull());
        QVERIFY(window.isNull());
    }

    // A new tab whose document starts no download closes after the idle time.
    void idleTemporaryViewClosesItself()
    {
        window->downloadPage()->setIdleTimeout(1s);
        QVERIFY(load(QUrl(tenantUrl("acme", "/PushCert"))));
        // Without size features, window.open asks for a tab, the kind that gets a temporary view.
        // The trailing "true" gives the script a plain result instead of a window object.
        WebConsoleTest::run(window->view()->page(), QStringLiteral("window.open('/Welcome'); true"));
        QTRY_COMPARE_WITH_TIMEOUT(temporaryViews().size(), 1, TestSupport::scaledTimeout(30000));
        const QPointer<QWidget> view = temporaryViews().first();
        QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), TestSupport::scaledTimeout(30000));
        QVERIFY(!m_download);
    }

    void windowRequestsOpenNothing_data()
    {
        QTest::addColumn<QWebEnginePage::WebWindowType>("type");
        QTest::newRow("window") << QWebEnginePage::WebBrowserWindow;
        QTest::newRow("dialog") << QWebEnginePage::WebDialog;
    }

    void windowRequestsOpenNothing()
    {
        QFETCH(QWebEnginePage::WebWindowType, type);
        // Calls the page's handler directly, without a script. A null result tells the engine to
        // open nothing.
        QCOMPARE(window->downloadPage()->createWindow(type), nullptr);
        QVERIFY(temporaryViews().isEmpty());
    }

    void popupFromThePageOpensNothing()
    {
        QVERIFY(load(QUrl(tenantUrl("acme", "/PushCert"))));
        // The size features ask for a separate window rather than a tab. The result is kept on the
        // page's own window object so that the next script can see whether it was closed.
        WebConsoleTest::run(window->view()->page(),
            QStringLiteral("window.opened = window.open('/Welcome', '', 'popup,width=300,height=200'); true"));
        // The refused window is closed at once for the page that asked.
        QVERIFY(WebConsoleTest::waitFor(window->view()->page(), QStringLiteral("window.opened.closed"), true));
        QVERIFY(temporaryViews().isEmpty());
    }

    // The window's own page handles one request in its life and, not being in a view, closes nothing.
    void ownPageHandlesOneRequest()
    {
        TestSupport::LogCapture log;
        QLoggingCategory::setFilterRules(QStringLiteral("MdmPushCertDownloadPage.debug=true"));
        for (int i = 0; i < 2; ++i) {
            // Cleared first, or the second round would be satisfied by the first round's finished
            // request.
            m_download = nullptr;
            // Loads the download's address in the window itself, so no temporary view is involved.
            // The load helper does not fit, since a navigation that becomes a download shows no
            // page.
            window->view()->load(QUrl(tenantUrl("acme", "/DownloadCSR.ashx?mode=whole")));
            QTRY_VERIFY_WITH_TIMEOUT(m_download, TestSupport::scaledTimeout(30000));
            QTRY_COMPARE_WITH_TIMEOUT(
                m_download->state(), QWebEngineDownloadRequest::DownloadCompleted, TestSupport::scaledTimeout(30000));
        }
        QLoggingCategory::setFilterRules(QString());
        const QStringList handled = log.messages().filter(QStringLiteral("handling MDM CSR download"));
        // Both downloads completed, yet the page logged its handling once: the second was left to
        // the profile's handler alone.
        QCOMPARE(handled.size(), 1);
        QVERIFY(window);
        QVERIFY(window->downloadPage()->csrDownloadId() == std::nullopt);
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestMdmWebWindow)
#include "test_mdmwebwindow.moc"
