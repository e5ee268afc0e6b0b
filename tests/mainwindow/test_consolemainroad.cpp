// The console's main road in the real program: halvard under a display against the stand-in back
// end, its page driven and read through the stand-in page's test hooks, the native side read in
// the console's own log.
#include "mainwindow/consoleprocess.h"

#include "bench/processtree.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "tools/devbackendfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QSettings>
#include <QStandardPaths>

namespace {

using TestSupport::ConsoleProcess;

QString storedSetting(const QString& key)
{
    return QSettings(ConsoleProcess::settingsPath(), QSettings::IniFormat).value(key).toString();
}

// The console's log file of this run.
QString logFile()
{
    QDirIterator it(QFileInfo(ConsoleProcess::settingsPath()).absolutePath() + QStringLiteral("/Logs"),
        { QStringLiteral("*.log") }, QDir::Files);
    QString text;
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

QString emitApp(const QString& json)
{
    return QStringLiteral("window.__standin.emit('app', %1), true").arg(json);
}

QString hasCommand(const QString& type)
{
    return QStringLiteral("window.__standin.commands.some(function (c) { return c.type === '%1'; })").arg(type);
}

// Ends the console as the system does; empty when it ended cleanly, else how it ended. Its output then
// goes to the test's log first, where a crash or a sanitizer's report at the end shows (a failure's own
// message is cut short).
QString endUnclean(ConsoleProcess& console)
{
    const bool ended = console.terminate();
    if (ended && console.process().exitStatus() == QProcess::NormalExit && console.process().exitCode() == 0)
        return QString();
    qWarning().noquote() << "the console's output:\n" << console.output().right(40000);
    if (!ended)
        return QStringLiteral("the console did not end");
    return QStringLiteral("the console did not end cleanly: status %1, code %2")
        .arg(int(console.process().exitStatus()))
        .arg(console.process().exitCode());
}

} // namespace

class TestConsoleMainRoad : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(ConsoleProcess::settingsPath());
        QDir(QFileInfo(ConsoleProcess::settingsPath()).absolutePath() + QStringLiteral("/Logs")).removeRecursively();
        QVERIFY(m_backend.process().process().state() == QProcess::Running || m_backend.start());
    }

    void signedInFromAStoredToken()
    {
        const QString token = TestSupport::makeSignInToken(QStringLiteral("de_DE"));
        QVERIFY(TestSupport::storeSignIn(token));
        ConsoleProcess console(m_backend.siteUrl());
        QVERIFY(console.start());
        QVERIFY2(console.waitForConnectedPage(), qPrintable(console.output().right(4000)));
        // The stored sign-in reloads the home page with the token, for the Site's own origin.
        QVERIFY2(console.waitFor(QStringLiteral("new URLSearchParams(location.search).get('vrm-token')"), token),
            qPrintable(console.output().right(4000)));
        QVERIFY(console.waitFor(QStringLiteral("window.__standin.connected()"), true));
        QVERIFY(console.waitFor(QStringLiteral("window.__standin.commands.some(function (c) {"
                                               " return c.type === 'update-access-token' && c.token === '%1'; })")
                                    .arg(token),
            true));
        // The page's token carries the locale: the language follows it and is stored.
        QVERIFY(QTest::qWaitFor([] { return storedSetting(QStringLiteral("UI/Language")) == QLatin1String("de-DE"); },
            TestSupport::scaledTimeout(30000)));
        QVERIFY(!console.output().contains(token));
        QVERIFY(console.output().contains(QStringLiteral("vrm-token=---REDACTED---")));
        const QString unclean = endUnclean(console);
        QVERIFY2(unclean.isEmpty(), qPrintable(unclean));
    }

    void followsThePage()
    {
        ConsoleProcess console(m_backend.siteUrl());
        // A launch URL of an allowed host but not of a launch scheme or https is refused at the start.
        QUrl launchUrl = m_backend.siteUrl(QStringLiteral("/editor"));
        launchUrl.setScheme(QStringLiteral("ftp"));
        QVERIFY(console.start({ QStringLiteral("--url"), launchUrl.toString() }));
        QVERIFY2(console.waitForConnectedPage(), qPrintable(console.output().right(4000)));
        QVERIFY(console.output().contains(QStringLiteral("received forbidden sticky launch URL")));
        // Without a stored sign-in the home page is the plain Site, which signs in itself.
        QCOMPARE(console.evaluate(QStringLiteral("location.pathname + location.search")).toString(), QStringLiteral("/"));
        QVERIFY(QTest::qWaitFor([&] { return console.output().contains(QStringLiteral("going to logged in state")); },
            TestSupport::scaledTimeout(30000)));

        // The page's sessions reach the menus with numbers from 2.
        QVERIFY(console.evaluate(emitApp(QStringLiteral(
            "{type: 'available-apps', apps: [{id: 'support', type: 'support', order: 0},"
            " {id: 'first', type: 'session', order: 1}, {id: 'second', type: 'session', order: 2}]}"))).toBool());
        QVERIFY(QTest::qWaitFor([&] { return console.output().contains(QStringLiteral("adding session: id=3")); },
            TestSupport::scaledTimeout(30000)));
        QVERIFY(console.output().contains(QStringLiteral("adding session: id=2")));
        QVERIFY(console.evaluate(emitApp(QStringLiteral(
            "{type: 'app-properties-changed', app: 'second', properties: {sessionState: 'RCRunning'}}"))).toBool());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return console.output().contains(QStringLiteral("changing session state: id=3, state=Remote control"));
            },
            TestSupport::scaledTimeout(30000)));
        // A second user-info report does not enter the signed-in state again.
        QVERIFY(console.evaluate(QStringLiteral("window.__standin.emit('frame', {type: 'user-info', userInfo: {"
                                                "id: 'u', companyId: 'c', name: 'n', email: 'e@site.localhost',"
                                                " avatarUrl: '', capabilities: []}}), true"))
                    .toBool());

        // The page's dark theme is not sent back without the hidden setting.
        QVERIFY(console.evaluate(
            QStringLiteral("window.__standin.emit('frame', {type: 'selected-theme', theme: 'talvern-dark'}), true"))
                    .toBool());
        QVERIFY(
            QTest::qWaitFor([&] { return console.output().contains(QStringLiteral("handleSelectedThemeFrameEvent")); },
                TestSupport::scaledTimeout(30000)));
        QVERIFY(!console.evaluate(hasCommand(QStringLiteral("set-theme"))).toBool());

        // A launch URL of another host is refused.
        TestSupport::ProcessRunner forbidden(TestSupport::programPath(QStringLiteral("halvard")));
        forbidden.environment().insert(QStringLiteral("HLVD_DEVELOPER_MODE"), QStringLiteral("1"));
        QVERIFY(forbidden.start({ QStringLiteral("--url"), QStringLiteral("hlvd://example.com/RidivavAppSetupStickyLogin") }));
        QVERIFY(forbidden.waitForFinished(60000));
        QVERIFY(
            QTest::qWaitFor([&] { return console.count(QStringLiteral("received forbidden sticky launch URL")) == 2; },
                TestSupport::scaledTimeout(30000)));

        // Signing out in the page: the window leaves the signed-in state and empties the menus.
        QVERIFY(console.evaluate(QStringLiteral("window.__standin.emit('frame', {type: 'logout'}), true")).toBool());
        QVERIFY(QTest::qWaitFor([&] { return console.output().contains(QStringLiteral("going to logged out state")); },
            TestSupport::scaledTimeout(30000)));
        QVERIFY(console.output().contains(QStringLiteral("clearing all sessions")));
        QCOMPARE(console.count(QStringLiteral("going to logged in state")), 1);

        // Signed out, a launch URL opens no console.
        TestSupport::ProcessRunner signedOut(TestSupport::programPath(QStringLiteral("halvard")));
        signedOut.environment().insert(QStringLiteral("HLVD_DEVELOPER_MODE"), QStringLiteral("1"));
        QVERIFY(signedOut.start({ QStringLiteral("--url"), m_backend.siteUrl(QStringLiteral("/editor")).toString() }));
        QVERIFY(signedOut.waitForFinished(60000));
        QVERIFY(QTest::qWaitFor(
            [&] { return console.output().contains(QStringLiteral("new tab won't be created in logged out state")); },
            TestSupport::scaledTimeout(30000)));
        QCOMPARE(console.evaluate(QStringLiteral("location.pathname")).toString(), QStringLiteral("/"));

        // A sticky sign-in URL from a second start is loaded in this console; the second ends.
        TestSupport::ProcessRunner second(TestSupport::programPath(QStringLiteral("halvard")));
        second.environment().insert(QStringLiteral("HLVD_DEVELOPER_MODE"), QStringLiteral("1"));
        QVERIFY(second.start({ QStringLiteral("--url"),
            m_backend.siteUrl(QStringLiteral("/x/RidivavAppSetupStickyLogin?from=second")).toString() }));
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(second.output().contains(QStringLiteral("Sticky URL has been sent, exiting")), qPrintable(second.output()));
        QVERIFY(console.waitFor(QStringLiteral("window.__standin && window.__standin.page"), QStringLiteral("sticky-login")));
        QVERIFY(console.output().contains(QStringLiteral("logging in with auto-login URL")));

        // Ended as the system ends it: the window's close runs, the server stops, the log is sent.
        const QString unclean = endUnclean(console);
        QVERIFY2(unclean.isEmpty(), qPrintable(unclean));
        const QString log = logFile();
        const qsizetype closing = log.indexOf(QStringLiteral("[Info][MainWindow]: closing"));
        const qsizetype stopped = log.indexOf(QStringLiteral("IPC server stopped"));
        const qsizetype shutdown = log.indexOf(QStringLiteral("Requesting shutdown"));
        QVERIFY2(closing >= 0 && stopped > closing && shutdown > stopped, qPrintable(log.right(3000)));
        QVERIFY(log.contains(QStringLiteral("[Info][RemoteLogger]: Shutdown finished")));
    }

    // Signing out in the console lands signed out: the stored sign-in is gone and the sign-in page
    // is shown, as at a start without one.
    void signOutLandsSignedOut()
    {
        QVERIFY(TestSupport::storeSignIn(TestSupport::makeSignInToken(QStringLiteral("en_US"))));
        ConsoleProcess console(m_backend.siteUrl());
        QVERIFY(console.start());
        QVERIFY2(console.waitForConnectedPage(), qPrintable(console.output().right(4000)));
        QVERIFY(QTest::qWaitFor([&] { return console.output().contains(QStringLiteral("going to logged in state")); },
            TestSupport::scaledTimeout(30000)));
        QVERIFY(TestSupport::hasStoredSignIn());

        // The sign-out page of the Site, as the window's sign-out loads it.
        QVERIFY(console.evaluate(QStringLiteral("location.assign('/oauth/logout'), true")).toBool());
        QVERIFY2(QTest::qWaitFor(
                     [&] { return console.output().contains(QStringLiteral("signed out, showing the sign-in page")); },
                     TestSupport::scaledTimeout(30000)),
            qPrintable(console.output().right(4000)));
        QVERIFY(console.output().contains(QStringLiteral("going to logged out state")));
        QVERIFY(QTest::qWaitFor([] { return !TestSupport::hasStoredSignIn(); }, TestSupport::scaledTimeout(30000)));

        const QString unclean = endUnclean(console);
        QVERIFY2(unclean.isEmpty(), qPrintable(unclean));
        // Nothing signed the technician back in on the way out.
        QVERIFY(!TestSupport::hasStoredSignIn());
    }

    // The console starts the engine with the Site's host kept apart from the rest of its site: a frame
    // of a name under it gets a renderer of its own, as a frame of another site does, and frames of
    // more names of that other site get none.
    void aNameUnderTheSitesHostRunsApart()
    {
        ConsoleProcess console(m_backend.siteUrl());
        QVERIFY(console.start());
        QVERIFY2(console.waitForConnectedPage(), qPrintable(console.output().right(4000)));
        const qint64 pid = console.process().process().processId();
        const auto addFrames = [&](const QStringList& hosts) {
            QStringList urls;
            for (const QString& host : hosts)
                urls.append(
                    QStringLiteral("'%1'").arg(m_backend.urlOnHost(host, QStringLiteral("/framed")).toString()));
            return console
                .evaluate(QStringLiteral("window.framesLoaded = window.framesLoaded || 0;"
                                         "for (const src of [%1]) { const f = document.createElement('iframe');"
                                         " f.onload = () => ++window.framesLoaded; f.src = src;"
                                         " document.body.appendChild(f); } true")
                              .arg(urls.join(QLatin1Char(','))))
                .toBool();
        };
        const auto renderers = [pid] { return ProcessTree::renderers(pid).size(); };
        // The Site's renderer and the one the engine keeps ready for the next document.
        QTRY_COMPARE_WITH_TIMEOUT(renderers(), 2, TestSupport::scaledTimeout(20000));
        QVERIFY(addFrames({ QStringLiteral("a.other.localhost"), QStringLiteral("b.other.localhost") }));
        QVERIFY(console.waitFor(QStringLiteral("window.framesLoaded"), 2));
        QTRY_COMPARE_WITH_TIMEOUT(renderers(), 3, TestSupport::scaledTimeout(20000));
        QVERIFY(addFrames({ QStringLiteral("frame.site.localhost") }));
        QVERIFY(console.waitFor(QStringLiteral("window.framesLoaded"), 3));
        QTRY_COMPARE_WITH_TIMEOUT(renderers(), 4, TestSupport::scaledTimeout(20000));
        const QString unclean = endUnclean(console);
        QVERIFY2(unclean.isEmpty(), qPrintable(unclean));
    }

private:
    TestSupport::DevBackendFixture m_backend;
};

HALVARD_WEBENGINE_TEST_MAIN(TestConsoleMainRoad)
#include "test_consolemainroad.moc"
