// A window opened without an address and written into by its opener. Qt WebEngine 6.4 itself
// crashes on such a window, so this test runs in a process of its own: without the console's
// refusal it ends with the crash, and no other test's rows go with it.
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"

#include "core/appsettings.h"
#include "support/logcapture.h"
#include "support/testmain.h"
#include "twooriginserver.h"
#include "webconsolefixture.h"

#include <QSignalSpy>

using WebConsoleTest::run;

namespace {
const QString kConsolePath = QStringLiteral("/console");
} // namespace

class TestBlankPopUp : public QObject
{
    Q_OBJECT

    TwoOriginServer m_server;

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    void blankWindowIsRefused_data()
    {
        QTest::addColumn<QString>("consoleHtml");

        // The opener writes into the window at once, as the attack does.
        const QString write = QStringLiteral(
            "<script>var w = window.open(%1); w.document.write('<p>written</p>'); w.document.close();</script>");
        m_server.setPage(QStringLiteral("/writer"), write.arg(QString()));
        m_server.setPage(QStringLiteral("/writer-blank"), write.arg(QStringLiteral("'about:blank'")));
        QTest::newRow("the site's page, no address") << write.arg(QString());
        QTest::newRow("the site's page, about:blank") << write.arg(QStringLiteral("'about:blank'"));
        QTest::newRow("a foreign frame, no address") << "<iframe src=\"%EVIL%/writer\"></iframe>";
        QTest::newRow("a foreign frame, about:blank") << "<iframe src=\"%EVIL%/writer-blank\"></iframe>";
    }

    // No window is made; the console lives on, its page still answers and still loads the site.
    void blankWindowIsRefused()
    {
        QFETCH(QString, consoleHtml);
        m_server.setPage(kConsolePath, QStringLiteral("<title>console</title>") + consoleHtml);
        m_server.setPage(QStringLiteral("/after"), QStringLiteral("<title>after</title>"));
        WebConsoleFixture fixture(m_server.site());
        WebWindowRegistry registry(nullptr);
        WebZeruvevView view(WebZeruvevView::IntegrationSettings { true, 0, QString(), WebZeruvevPage::Master },
            fixture.profile.get(), QPointer<AppSettings>(fixture.settings.get()), nullptr, fixture.language.get(),
            fixture.theme.get(), nullptr, &registry, nullptr);
        view.resize(800, 600);
        view.show();
        QSignalSpy ended(&view, &QWebEngineView::renderProcessTerminated);
        TestSupport::LogCapture log;

        QVERIFY(load(view, m_server.site(kConsolePath)));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("refusing a window without an address")), 30000);
        QVERIFY(registry.windows().empty());
        QCOMPARE(run(view.page(), QStringLiteral("document.title")).toString(), QStringLiteral("console"));

        QVERIFY(load(view, m_server.site(QStringLiteral("/after"))));
        QCOMPARE(view.title(), QStringLiteral("after"));
        QVERIFY(ended.isEmpty());
        registry.closeAll();
    }

private:
    static bool load(WebZeruvevView& view, const QUrl& url)
    {
        QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
        view.load(url);
        return loaded.wait(30000) && loaded.first().first().toBool();
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestBlankPopUp)
#include "test_blankpopup.moc"
