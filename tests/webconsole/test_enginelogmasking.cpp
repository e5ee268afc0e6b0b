// The access token that the home page's address carries reaches neither the log nor the profile
// folder: a page that logs its own address and the engine's report of a refused navigation are
// masked, and requests with the token stay out of the HTTP disk cache.
#include "core/logging.h"
#include "webconsole/webzeruvevview.h"

#include "devbackendfixture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "webconsolefixture.h"

#include <QDirIterator>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUuid>
#include <QWebEngineProfile>

using WebConsoleTest::readAll;
using WebConsoleTest::run;

// Only a guard against a hang: every wait ends as soon as its state is there.
const int WaitMs = TestSupport::scaledTimeout(30000);

class TestEngineLogMasking : public QObject
{
    Q_OBJECT

private:
    TestSupport::DevBackendFixture m_backend;
    QTemporaryDir m_data;
    QString m_logPath;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), qPrintable(m_backend.process().output()));
        QVERIFY(m_data.isValid());
        m_logPath = Logging::initLogFile(m_data.path(), nullptr);
        QVERIFY(!m_logPath.isEmpty());
        qInstallMessageHandler(Logging::messageHandler);
        // A page's console.log is an information line of the engine's "js" category.
        QLoggingCategory::setFilterRules(QStringLiteral("js.info=true"));
    }

    void cleanupTestCase()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(nullptr);
    }

    void tokenReachesNeitherTheLogNorTheProfile()
    {
        const QByteArray token = "seed" + QUuid::createUuid().toByteArray(QUuid::Id128);
        const QString profileFolder = m_data.filePath(QStringLiteral("profile"));
        {
            WebConsoleFixture fixture(m_backend.siteUrl());
            QWebEngineProfile profile(QStringLiteral("LogMasking"));
            profile.setPersistentStoragePath(profileFolder);
            profile.setCachePath(profileFolder + QStringLiteral("/cache"));
            QCOMPARE(profile.httpCacheType(), QWebEngineProfile::DiskHttpCache);
            WebZeruvevView view(WebZeruvevView::IntegrationSettings { false, 0, QString(), WebZeruvevPage::Master },
                &profile, QPointer<AppSettings>(fixture.settings.get()), nullptr, fixture.language.get(),
                fixture.theme.get(), nullptr, nullptr, nullptr);
            QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
            view.load(m_backend.siteUrl(QStringLiteral("/?vrm-token=") + QString::fromLatin1(token)));
            QVERIFY(loaded.wait(WaitMs));
            QVERIFY(loaded.first().first().toBool());

            run(view.page(),
                QStringLiteral("console.log('page at ' + location.href);"
                               "console.error('failed at ' + location.href + '.');"
                               "location.href = 'file:///nonexistent/refused?vrm-token=' + "
                               "new URLSearchParams(location.search).get('vrm-token'); true;"));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    Logging::flushLogFile();
                    const QByteArray log = readAll(m_logPath);
                    return log.contains("page at ") && log.contains("failed at ")
                        && log.contains("Not allowed to load local resource");
                },
                WaitMs));

            // A cacheable answer of the Site to an address with the token: nothing of it is stored.
            loaded.clear();
            view.load(m_backend.siteUrl(QStringLiteral("/cache-probe/script.js?n=masking&vrm-token=")
                + QString::fromLatin1(token)));
            QVERIFY(loaded.wait(WaitMs));
            QVERIFY(loaded.first().first().toBool());
            QVERIFY(view.page()->url().query().contains(QLatin1String("vrm-token")));
        }

        const QByteArray log = readAll(m_logPath);
        QVERIFY2(!log.contains(token), log.constData());
        QVERIFY(log.contains("[js]: page at http://site.localhost:"));
        QVERIFY(log.contains("/?vrm-token=---REDACTED---"));
        // The sentence's full stop stays outside the masked URL.
        QVERIFY(log.contains("?vrm-token=---REDACTED---.\r\n"));
        QVERIFY(log.contains("file:///nonexistent/refused?vrm-token=---REDACTED---"));

        int files = 0;
        QDirIterator it(profileFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            QVERIFY2(!readAll(path).contains(token), qPrintable(path));
        }
        QVERIFY(files > 0);
    }

    // A page whose path holds a credential after an encoded "=": the lines that name the page's address name
    // it masked and whole, the place it is, and not as an empty address.
    void maskedAddressNamesThePage()
    {
        const QByteArray token = "seed" + QUuid::createUuid().toByteArray(QUuid::Id128);
        const QString tail = QStringLiteral("%2FX/next?n=1#top");
        const QByteArray masked
            = m_backend.siteUrl(QStringLiteral("/hub/token%3D---REDACTED---/next?n=1#top")).toEncoded();
        {
            WebConsoleFixture fixture(m_backend.siteUrl());
            QWebEngineProfile profile;
            WebZeruvevView view(WebZeruvevView::IntegrationSettings { false, 0, QString(), WebZeruvevPage::Master },
                &profile, QPointer<AppSettings>(fixture.settings.get()), nullptr, fixture.language.get(),
                fixture.theme.get(), nullptr, nullptr, nullptr);
            QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
            view.load(m_backend.siteUrl(QStringLiteral("/hub/token%3D") + QString::fromLatin1(token) + tail));
            QVERIFY(loaded.wait(WaitMs));
        }
        Logging::flushLogFile();
        const QByteArray log = readAll(m_logPath);
        QVERIFY2(!log.contains(token), log.constData());
        QVERIFY2(log.contains("URL changed to \"" + masked + "\""), log.constData());
        QVERIFY2(log.contains("last page URL: \"" + masked + "\""), log.constData());
        QVERIFY2(!log.contains("URL changed to \"\""), log.constData());
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestEngineLogMasking)
#include "test_enginelogmasking.moc"
