/*
 * Tests how ProxyAuthenticator shares one set of proxy credentials among several client handles,
 * and when it opens a dialog to ask for new ones. The broker works on an in-memory storage and a
 * scripted dialog factory: a test queues the dialog's answer, issues a challenge through a handle,
 * then checks the result, the dialogs shown, the broker's state and the storage. init() replaces
 * the broker and clears both fakes before each test function and data row. Stored credentials take
 * part only after a test fills the storage and calls loadStoredCredentials().
 */
#include "login/icredentialstorage.h"
#include "login/proxyauthenticator.h"

#include "support/fakedialogfactory.h"
#include "support/logcapture.h"
#include "support/testmain.h"

#include <QNetworkProxy>

using TestSupport::FakeDialogFactory;
using TestSupport::LogCapture;

namespace {

// Holds a single entry in memory. An entry with an empty user or password counts as absent, so a
// test can simulate incomplete data by setting just one of the two.
class FakeStorage : public ICredentialStorage
{
public:
    bool write(const std::wstring& key, const std::wstring& user, const std::wstring& password) override
    {
        // Counts attempts, so a write that is made to fail is counted too; it leaves the earlier
        // entry as it was.
        ++writes;
        if (failWrites)
            return false;
        this->key = key;
        this->user = user;
        this->password = password;
        return true;
    }
    bool read(const std::wstring& key, std::wstring& user, std::wstring& password) override
    {
        // A failed read leaves the caller's user and password untouched.
        if (this->user.empty() || this->password.empty() || key != this->key)
            return false;
        user = this->user;
        password = this->password;
        return true;
    }
    // Preset to the broker's key, so a test can plant credentials by setting user and password
    // without a write() first.
    std::wstring key = ProxyAuthenticator::kCredentialsKey;
    std::wstring user;
    std::wstring password;
    bool failWrites = false;
    int writes = 0;
};

// One challenge of a client: whether the dialog opens, how it is answered and what the client gets.
struct Step
{
    // Index into the list of handles that the test registers.
    int client;
    bool dialog;
    // Matters only when the dialog opens; a silent step never uses the scripted answer.
    bool accept;
    bool result;
};

const QString kProxyHost = QStringLiteral("proxy.corp.example");
constexpr int kProxyPort = 3128;
const QString kRealm = QStringLiteral("Corp Proxy");

} // namespace

// Makes the step list a metatype, so that addColumn() and QFETCH can carry it. The macro
// specialises a Qt template and therefore stands outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Step>)

class TestProxyAuthenticator : public QObject
{
    Q_OBJECT

private:
    FakeStorage m_storage;
    FakeDialogFactory m_dialogs;
    // Held by shared_ptr because registerClient() throws without a shared owner. Declared after
    // the storage and the dialogs, so it is released before the two objects it points to.
    std::shared_ptr<ProxyAuthenticator> m_broker;

    // The caller must keep the returned handle: dropping it removes the client from the broker.
    std::shared_ptr<IProxyCredentialsBroker::Client> client(const QString& name)
    {
        return m_broker->registerClient(name);
    }
    // By default no credentials are passed, not even when a client asks again. In the table below
    // the repeated challenge alone must therefore tell the broker that its last answer did not
    // work.
    static bool challenge(
        IProxyCredentialsBroker::Client& client, const QString& user = QString(), const QString& password = QString())
    {
        return client.requestCredentials(kProxyHost, kProxyPort, kRealm, user, password);
    }

private slots:
    void init()
    {
        // A fresh object also resets failWrites and the write counter. It is assigned in place, so
        // its address stays the same.
        m_storage = FakeStorage();
        m_dialogs.answers.clear();
        m_dialogs.shown.clear();
        m_broker = std::make_shared<ProxyAuthenticator>(&m_storage, &m_dialogs, nullptr);
    }

    void challengesFollowTheCredentialsState_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QList<Step>>("steps");
        // Clients 0, 1 and 2 are challenged in this order.
        QTest::newRow("nothing stored: one dialog, the others ask nothing")
            << false << QList<Step> { { 0, true, true, true }, { 1, false, false, true }, { 2, false, false, true } };
        // Both clients get the stored pair silently. The repeat by client 0 opens a dialog
        // answered with user2, after which client 1 is served without one; its own repeat brings
        // user4, and client 0 is then served silently.
        QTest::newRow("stored: offered once per client, then the dialog")
            << true
            << QList<Step> { { 0, false, false, true }, { 1, false, false, true }, { 0, true, true, true },
                   { 1, false, false, true }, { 1, true, true, true }, { 0, false, false, true } };
        // A cancelled dialog is not remembered as a refusal to answer: the same client gets a new
        // dialog at each challenge until one is accepted.
        QTest::newRow("cancel fails and asks again next time")
            << false << QList<Step> { { 0, true, false, false }, { 0, true, false, false }, { 0, true, true, true } };
        // Client 1 has never been challenged before, yet it gets the dialog, because client 0 has
        // already shown that the stored pair does not work.
        QTest::newRow("rejected stored credentials are not offered to others")
            << true << QList<Step> { { 0, false, false, true }, { 0, true, false, false }, { 1, true, true, true } };
    }

    void challengesFollowTheCredentialsState()
    {
        QFETCH(bool, stored);
        QFETCH(QList<Step>, steps);
        if (stored) {
            m_storage.user = L"stored-user";
            m_storage.password = L"stored-pässword";
        }
        m_broker->loadStoredCredentials();
        QCOMPARE(m_broker->state(),
            stored ? ProxyAuthenticator::CredentialsState::Stored : ProxyAuthenticator::CredentialsState::None);
        const QList<std::shared_ptr<IProxyCredentialsBroker::Client>> clients { client("A"), client("B"), client("C") };
        int round = 0;
        for (const Step& step : steps) {
            // Each step has its own number in both texts, so a match proves that the credentials
            // come from this step's dialog and not from an earlier one.
            const QString user = QStringLiteral("user%1").arg(round);
            const QString password = QStringLiteral("secret%1").arg(round++);
            // Replaces the whole queue, so an answer left over from a silent step cannot reach a
            // later dialog.
            m_dialogs.answers = { { step.accept, user, password, {} } };
            const qsizetype shownBefore = m_dialogs.shown.size();
            const QString before = clients[step.client]->user();
            QCOMPARE(challenge(*clients[step.client]), step.result);
            QCOMPARE(m_dialogs.shown.size(), shownBefore + (step.dialog ? 1 : 0));
            if (step.dialog && step.accept) {
                QCOMPARE(clients[step.client]->user(), user);
                QCOMPARE(clients[step.client]->password(), password);
                QCOMPARE(QString::fromStdWString(m_storage.password), password);
                QCOMPARE(m_broker->state(), ProxyAuthenticator::CredentialsState::Entered);
            } else {
                // Without an accepted dialog the reported name must not change: a silent success
                // hands out what user() already reported, and a cancel does not wipe it.
                QCOMPARE(clients[step.client]->user(), before);
            }
        }
    }

    void secondChallengeInvalidatesAndPrefillsTheDialog()
    {
        m_storage.user = L"stored-user";
        m_storage.password = L"stored-secret";
        m_broker->loadStoredCredentials();
        auto a = client("WebZeruvevView");
        QVERIFY(challenge(*a));
        QCOMPARE(a->user(), QStringLiteral("stored-user"));
        LogCapture log;
        ProxyAuthenticator::CredentialsState during {};
        // The callback reads the state while the dialog is open; after the challenge the state
        // would have moved on.
        m_dialogs.answers = { { true, "new-user", "new-secret", [&] { during = m_broker->state(); } } };
        // Passes back the credentials just received, as a client does when the proxy has turned
        // them down.
        QVERIFY(challenge(*a, a->user(), a->password()));
        QCOMPARE(during, ProxyAuthenticator::CredentialsState::Invalidated);
        QVERIFY(log.contains("requestCredentials: invalidating stored credentials, client=WebZeruvevView"));
        QCOMPARE(m_dialogs.shown.size(), 1);
        // The prompt says the proxy refused them and keeps the name, never the refused password.
        QVERIFY(m_dialogs.shown[0].refused);
        QCOMPARE(m_dialogs.shown[0].user, QStringLiteral("stored-user"));
        QCOMPARE(m_dialogs.shown[0].password, QString());
        QCOMPARE(m_dialogs.shown[0].mode, DialogParent::GivenWidget);
        QCOMPARE(a->password(), QStringLiteral("new-secret"));
    }

    // While the dialog runs, its modal loop delivers further challenges: they do not open a second one.
    void nestedChallengeIsAnsweredAtOnce()
    {
        auto a = client("A");
        auto b = client("B");
        bool nested = false;
        // The challenge by b runs inside a's dialog and must return true at once, although nothing
        // has been entered yet.
        m_dialogs.answers = { { true, "u", "p", [&] { nested = challenge(*b); } } };
        LogCapture log;
        QVERIFY(challenge(*a));
        QVERIFY(nested);
        QCOMPARE(m_dialogs.shown.size(), 1);
        QVERIFY(log.contains("requesting credentials: dialog already executing, client=B"));
        // After the dialog the broker asks again as usual.
        m_dialogs.answers = { { false, {}, {}, {} } };
        QVERIFY(!challenge(*a));
        QCOMPARE(m_dialogs.shown.size(), 2);
    }

    void failingWriteStillGivesEnteredCredentials()
    {
        // The storage refuses the write, but the accepted pair must live on in the broker's
        // memory: b is then served "u" without a second dialog.
        m_storage.failWrites = true;
        auto a = client("A");
        auto b = client("B");
        m_dialogs.answers = { { true, "u", "p", {} } };
        LogCapture log;
        QVERIFY(challenge(*a));
        QCOMPARE(m_storage.writes, 1);
        QVERIFY(log.contains("failed to store credentials, only in-memory storage is available"));
        QCOMPARE(m_broker->state(), ProxyAuthenticator::CredentialsState::Entered);
        QVERIFY(challenge(*b));
        QCOMPARE(b->user(), QStringLiteral("u"));
        QCOMPARE(m_dialogs.shown.size(), 1);
    }

    void droppedHandleIsRemovedAndCounted()
    {
        auto a = client("A");
        auto b = client("B");
        auto c = client("A"); // one name, two independent handles
        LogCapture log;
        b.reset();
        // The handles a and c share a name but count separately, so two remain.
        QCOMPARE(m_broker->clientCount(), 2);
        QVERIFY(log.contains("client clean up finished: removedCount=1, active=2"));
        m_dialogs.answers = { { true, "u", "p", {} } };
        QVERIFY(challenge(*a));
        QVERIFY(challenge(*c));
        QCOMPARE(m_dialogs.shown.size(), 1);
    }

    void handleOutlivingTheBrokerIsInert()
    {
        auto a = client("A");
        m_dialogs.answers = { { true, "u", "p", {} } };
        QVERIFY(challenge(*a));
        // The handle does not keep the broker alive. From here on it must report empty credentials
        // and fail the challenge without opening a dialog.
        m_broker.reset();
        QCOMPARE(a->user(), QString());
        QCOMPARE(a->password(), QString());
        QVERIFY(!challenge(*a));
        QCOMPARE(m_dialogs.shown.size(), 1);
    }

    void dialogNamesTheChallengingProxy()
    {
        auto a = client("RemoteLogger");
        // No answer is queued, so the dialog counts as not accepted; the test needs only what the
        // dialog was given.
        QVERIFY(!challenge(*a));
        QCOMPARE(m_dialogs.shown.size(), 1);
        QVERIFY(!m_dialogs.shown[0].refused);
        QCOMPARE(m_dialogs.shown[0].host, kProxyHost);
        QCOMPARE(m_dialogs.shown[0].port, kProxyPort);
        QCOMPARE(m_dialogs.shown[0].realm, kRealm);

        // A client that cannot name its proxy gets the application-wide one.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "app.proxy.example", 8080));
        QVERIFY(!a->requestCredentials(QString(), 0, kRealm, QString(), QString()));
        // The application proxy is global to the process, so it is set back before the
        // comparisons, which leave the function on failure.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QCOMPARE(m_dialogs.shown[1].host, QStringLiteral("app.proxy.example"));
        QCOMPARE(m_dialogs.shown[1].port, 8080);
    }

    void noStoredCredentialsIsReported()
    {
        LogCapture log;
        // With no password, FakeStorage::read() fails, and the broker must stay in the None state.
        m_storage.user = L"user-without-password";
        m_broker->loadStoredCredentials();
        QVERIFY(log.contains("stored credentials cannot be loaded"));
        QCOMPARE(m_broker->state(), ProxyAuthenticator::CredentialsState::None);
    }

    void registeringNeedsASharedOwner()
    {
        // An object on the stack has no shared_ptr owner, so there is nothing a handle could refer
        // to weakly.
        ProxyAuthenticator unowned(&m_storage, &m_dialogs, nullptr);
        QVERIFY_THROWS_EXCEPTION(std::bad_weak_ptr, unowned.registerClient("A"));
    }
};

HALVARD_TEST_MAIN(TestProxyAuthenticator)
#include "test_proxyauthenticator.moc"
