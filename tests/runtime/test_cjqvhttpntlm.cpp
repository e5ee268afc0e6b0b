#include "platform/securitypackage.h"
#include "runtime/cjqvplainhttpquery.h"
#include "runtime/ijqvhttpcredentials.h"
#include "runtime/jqvsystemtable.h"

#include "jqvtestfixture.h"
#include "rawhttpserver.h"
#include "support/testmain.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ntlmssp.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

Q_DECLARE_METATYPE(JQVError)

namespace {

class Credentials : public IJQVHTTPCredentials
{
public:
    Credentials(const QString& user, const QString& password)
        : m_user(user)
        , m_password(password)
    {
    }
    bool QueryCredentials(
        CJQVPlainHTTPQuery*, int32_t scheme, const JQVStringA&, uint16_t, JQVStringW* user, JQVStringW* password) override
    {
        schemes << scheme;
        *user = JQVStrAssignW(*user, reinterpret_cast<const char16_t*>(m_user.utf16()), size_t(m_user.size()));
        *password
            = JQVStrAssignW(*password, reinterpret_cast<const char16_t*>(m_password.utf16()), size_t(m_password.size()));
        return true;
    }
    QList<int> schemes;

private:
    QString m_user;
    QString m_password;
};

// A scripted security package: each call answers as the script says and records what it was given.
struct Script
{
    JQVSecStatus query = JQV_SEC_E_OK;
    JQVSecStatus acquire = JQV_SEC_E_OK;
    JQVSecStatus first = JQV_SEC_I_CONTINUE_NEEDED;
    JQVSecStatus second = JQV_SEC_E_OK;
    JQVSecStatus complete = JQV_SEC_E_OK;
    uint32_t maxToken = 12000;
    int initCalls = 0;
    int completeCalls = 0;
    int acquired = 0;
    int freed = 0;
    int contexts = 0;
    int deleted = 0;
    QString user;
    QString domain;
    QByteArray challenge;
};
Script g_script;
int g_fakeModule = 0;

JQVSecStatus fakeQuery(const char*, JQVSecPkgInfo** info)
{
    *info = nullptr;
    if (JQVSecFailed(g_script.query))
        return g_script.query;
    *info = static_cast<JQVSecPkgInfo*>(std::calloc(1, sizeof(JQVSecPkgInfo)));
    (*info)->maxToken = g_script.maxToken;
    return JQV_SEC_E_OK;
}

JQVSecStatus fakeFree(void* buffer)
{
    std::free(buffer);
    return JQV_SEC_E_OK;
}

JQVSecStatus fakeAcquire(
    const char*, const char*, uint32_t, void*, void* authData, void*, void*, JQVSecHandle* credential, int64_t*)
{
    const auto* identity = static_cast<const JQVSecAuthIdentity*>(authData);
    g_script.user = identity->user ? QString::fromUtf16(identity->user, identity->userLength) : QString();
    g_script.domain = identity->domain ? QString::fromUtf16(identity->domain, identity->domainLength) : QString();
    if (JQVSecFailed(g_script.acquire))
        return g_script.acquire;
    ++g_script.acquired;
    credential->lower = 1;
    return JQV_SEC_E_OK;
}

JQVSecStatus fakeInitialize(JQVSecHandle*, JQVSecHandle* context, const char*, uint32_t, uint32_t, uint32_t,
    JQVSecBufferDesc* input, uint32_t, JQVSecHandle* newContext, JQVSecBufferDesc* output, uint32_t*, int64_t*)
{
    const bool first = ++g_script.initCalls == 1;
    if (!first && input)
        g_script.challenge = QByteArray(static_cast<const char*>(input->buffers[0].data), input->buffers[0].size);
    const JQVSecStatus status = first ? g_script.first : g_script.second;
    if (JQVSecFailed(status))
        return status;
    if (!context)
        ++g_script.contexts;
    newContext->lower = 1;
    const char* token = first ? "TYPE1" : "TYPE3";
    std::memcpy(output->buffers[0].data, token, 5);
    output->buffers[0].size = 5;
    return status;
}

JQVSecStatus fakeComplete(JQVSecHandle*, JQVSecBufferDesc*)
{
    ++g_script.completeCalls;
    return g_script.complete;
}

JQVSecStatus fakeDelete(JQVSecHandle*)
{
    ++g_script.deleted;
    return JQV_SEC_E_OK;
}

JQVSecStatus fakeFreeCredentials(JQVSecHandle*)
{
    ++g_script.freed;
    return JQV_SEC_E_OK;
}

void* fakeLoad(const char* name)
{
    if (name && qstricmp(name, "secur32.dll") == 0)
        return &g_fakeModule;
    return JQVBuiltinSystemProvider()->loadModule(name);
}

void* fakeProc(void* module, const char* name)
{
    if (module != &g_fakeModule)
        return JQVBuiltinSystemProvider()->getProcAddress(module, name);
    const QByteArray n(name);
    if (n == "QuerySecurityPackageInfoA")
        return reinterpret_cast<void*>(&fakeQuery);
    if (n == "FreeContextBuffer")
        return reinterpret_cast<void*>(&fakeFree);
    if (n == "AcquireCredentialsHandleA")
        return reinterpret_cast<void*>(&fakeAcquire);
    if (n == "InitializeSecurityContextA")
        return reinterpret_cast<void*>(&fakeInitialize);
    if (n == "CompleteAuthToken")
        return reinterpret_cast<void*>(&fakeComplete);
    if (n == "DeleteSecurityContext")
        return reinterpret_cast<void*>(&fakeDelete);
    if (n == "FreeCredentialsHandle")
        return reinterpret_cast<void*>(&fakeFreeCredentials);
    return nullptr;
}

void fakeFreeModule(void* module)
{
    if (module != &g_fakeModule)
        JQVBuiltinSystemProvider()->freeModule(module);
}

const JQVSystemProvider kFakeProvider = { &fakeLoad, &fakeProc, &fakeFreeModule,
    JQVBuiltinSystemProvider()->isServiceProcess, JQVBuiltinSystemProvider()->isServiceAccount };

QByteArray authorization(const QByteArray& request)
{
    const qsizetype at = request.indexOf("\r\nAuthorization: NTLM ");
    if (at < 0)
        return QByteArray();
    const qsizetype start = at + 22;
    return QByteArray::fromBase64(request.mid(start, request.indexOf("\r\n", start) - start));
}

RawServer::Reply challenge(const QByteArray& token)
{
    return { "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: NTLM" + (token.isEmpty() ? "" : " " + token.toBase64())
        + "\r\nContent-Length: 0\r\n\r\n" };
}

const QByteArray kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

gss_OID_desc g_ntlmOid = { GSS_NTLMSSP_OID_LENGTH, const_cast<char*>(GSS_NTLMSSP_OID_STRING) };

bool ntlmMechanismPresent()
{
    OM_uint32 minor = 0;
    gss_OID_set mechs = GSS_C_NO_OID_SET;
    if (GSS_ERROR(gss_indicate_mechs(&minor, &mechs)))
        return false;
    int present = 0;
    gss_test_oid_set_member(&minor, &g_ntlmOid, mechs, &present);
    gss_release_oid_set(&minor, &mechs);
    return present != 0;
}

// The server side of a real NTLM exchange, one context per connection.
class NtlmAcceptor
{
public:
    ~NtlmAcceptor() { reset(); }
    RawServer::Reply answer(const QByteArray& request)
    {
        const QByteArray token = authorization(request);
        if (token.isEmpty()) {
            reset();
            return challenge(QByteArray());
        }
        OM_uint32 minor = 0;
        gss_buffer_desc in = { size_t(token.size()), const_cast<char*>(token.constData()) };
        gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
        const OM_uint32 major = gss_accept_sec_context(&minor, &m_context, GSS_C_NO_CREDENTIAL, &in,
            GSS_C_NO_CHANNEL_BINDINGS, nullptr, nullptr, &out, nullptr, nullptr, nullptr);
        const QByteArray reply(static_cast<const char*>(out.value), qsizetype(out.length));
        gss_release_buffer(&minor, &out);
        if (GSS_ERROR(major)) {
            reset();
            return { "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: NTLM\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
                true };
        }
        if (major & GSS_S_CONTINUE_NEEDED)
            return challenge(reply);
        reset();
        return { kOk };
    }

private:
    void reset()
    {
        OM_uint32 minor = 0;
        if (m_context != GSS_C_NO_CONTEXT)
            gss_delete_sec_context(&minor, &m_context, GSS_C_NO_BUFFER);
        m_context = GSS_C_NO_CONTEXT;
    }
    gss_ctx_id_t m_context = GSS_C_NO_CONTEXT;
};

} // namespace

class TestCJqvHttpNtlm : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;

private slots:
    void init() { m_runtime = new JqvRuntimeFixture; }
    void cleanup()
    {
        delete m_runtime;
        JQVSetSystemProvider(nullptr);
    }

    // Every failure of the package ends the exchange with its own line, and the handles go back.
    void scriptedPackage_data()
    {
        QTest::addColumn<JQVSecStatus>("query");
        QTest::addColumn<JQVSecStatus>("acquire");
        QTest::addColumn<JQVSecStatus>("first");
        QTest::addColumn<JQVSecStatus>("second");
        QTest::addColumn<uint32_t>("maxToken");
        QTest::addColumn<QByteArray>("final");
        QTest::addColumn<int>("status");
        QTest::addColumn<JQVError>("error");
        QTest::addColumn<QString>("logLine");
        const JQVSecStatus ok = JQV_SEC_E_OK;
        const JQVSecStatus more = JQV_SEC_I_CONTINUE_NEEDED;
        QTest::newRow("package missing") << JQV_SEC_E_SECPKG_NOT_FOUND << ok << more << ok << 12000u << kOk << 401
                                         << JQV_E_UNEXPECTED
                                         << "Failed to query NTLM package info: errorcode=80090305";
        QTest::newRow("credentials refused") << ok << JQV_SEC_E_NO_CREDENTIALS << more << ok << 12000u << kOk << 401
                                             << JQV_E_UNEXPECTED
                                             << "Failed to prepare NTLM credentials: errorcode=8009030e";
        QTest::newRow("first token fails") << ok << ok << JQV_SEC_E_INTERNAL_ERROR << ok << 12000u << kOk << 401
                                           << JQV_E_UNEXPECTED << "Failed to negotiate NTLM token: errorcode=80090304";
        QTest::newRow("second token fails") << ok << ok << more << JQV_SEC_E_INVALID_TOKEN << 12000u << kOk << 401
                                            << JQV_E_UNEXPECTED
                                            << "Failed to negotiate NTLM token: errorcode=80090308";
        QTest::newRow("completion asked") << ok << ok << JQV_SEC_I_COMPLETE_AND_CONTINUE << JQV_SEC_I_COMPLETE_NEEDED
                                          << 12000u << kOk << 200 << JQVError(0) << "NTLM authentication OK.";
        QTest::newRow("challenge larger than a token") << ok << ok << more << ok << 16u << kOk << 401
                                                       << JQV_E_UNEXPECTED << "Invalid NTLM challenge.";
        QTest::newRow("final token refused") << ok << ok << more << ok << 12000u << challenge(QByteArray()).bytes
                                             << 401 << JQVError(0)
                                             << "NTLM proxy authentication failed: HTTP errorcode=401";
    }

    void scriptedPackage()
    {
        QFETCH(JQVSecStatus, query);
        QFETCH(JQVSecStatus, acquire);
        QFETCH(JQVSecStatus, first);
        QFETCH(JQVSecStatus, second);
        QFETCH(uint32_t, maxToken);
        QFETCH(QByteArray, final);
        QFETCH(int, status);
        QFETCH(JQVError, error);
        QFETCH(QString, logLine);
        delete m_runtime;
        JQVSetSystemProvider(&kFakeProvider);
        m_runtime = new JqvRuntimeFixture;
        g_script = Script {};
        g_script.query = query;
        g_script.acquire = acquire;
        g_script.first = first;
        g_script.second = second;
        g_script.maxToken = maxToken;

        const QByteArray serverToken(64, 'c');
        RawServer server(
            [&](const QByteArray& request) -> RawServer::Reply {
                const QByteArray token = authorization(request);
                if (token == "TYPE1")
                    return challenge(serverToken);
                if (token == "TYPE3")
                    return { final };
                return challenge(QByteArray());
            },
            100);
        Credentials credentials("DOM\\name", "secret-password");
        CJQVPlainHTTPQuery query1(&credentials);
        m_runtime->log().take();
        QCOMPARE(query1.ExecuteToString(server.url("/").constData(), nullptr, 0, nullptr, 1), status);
        QCOMPARE(query1.GetError(), error);
        const QStringList messages = m_runtime->log().messages();
        QVERIFY2(messages.contains(logLine), qPrintable(messages.join('\n')));
        QVERIFY(!messages.join('\n').contains("secret-password"));
        QVERIFY(!messages.join('\n').contains(QByteArray("TYPE3").toBase64()));
        QVERIFY(!messages.join('\n').contains(serverToken.toBase64()));
        QCOMPARE(g_script.completeCalls, first == JQV_SEC_I_COMPLETE_AND_CONTINUE ? 2 : 0);
        if (g_script.initCalls > 1 && maxToken >= 64)
            QCOMPARE(g_script.challenge, serverToken);
        QCOMPARE(g_script.freed, g_script.acquired);
        QCOMPARE(g_script.deleted, g_script.contexts);
        if (g_script.acquired) {
            QCOMPARE(g_script.domain, QString("DOM"));
            QCOMPARE(g_script.user, QString("name"));
            QVERIFY(messages.contains("NTLM authentication finished."));
        }
        // A refused exchange is not repeated without end.
        QVERIFY(server.requests().size() <= 10);
    }

    void userForms_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("user");
        QTest::newRow("domain first") << "DOM\\name" << "DOM" << "name";
        QTest::newRow("domain last") << "name@DOM" << "DOM" << "name";
        QTest::newRow("no domain") << "name" << "" << "name";
    }

    void userForms()
    {
        QFETCH(QString, written);
        QFETCH(QString, domain);
        QFETCH(QString, user);
        delete m_runtime;
        JQVSetSystemProvider(&kFakeProvider);
        m_runtime = new JqvRuntimeFixture;
        g_script = Script {};
        RawServer server(
            [&](const QByteArray& request) -> RawServer::Reply {
                const QByteArray token = authorization(request);
                return token == "TYPE1" ? challenge("x") : token == "TYPE3" ? RawServer::Reply { kOk } : challenge({});
            },
            3);
        Credentials credentials(written, "pw");
        CJQVPlainHTTPQuery query(&credentials);
        QCOMPARE(query.ExecuteToString(server.url("/").constData(), nullptr, 0, nullptr, 1), 200);
        QCOMPARE(credentials.schemes, QList<int>({ 2 }));
        QCOMPARE(g_script.domain, domain);
        QCOMPARE(g_script.user, user);
    }

    void realExchange_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::newRow("right password") << "Right-Pass1" << 200;
        QTest::newRow("wrong password") << "wrong" << 401;
    }

    // gss-ntlmssp on both sides: the server checks the user against its user file.
    void realExchange()
    {
        QFETCH(QString, password);
        QFETCH(int, status);
        if (!ntlmMechanismPresent())
            QSKIP("GSSAPI offers no NTLM mechanism here (gss-ntlmssp is not installed)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile users(dir.filePath("users"));
        QVERIFY(users.open(QIODevice::WriteOnly));
        users.write("TESTDOM:tester:Right-Pass1\n");
        users.close();
        qputenv("NTLM_USER_FILE", QFile::encodeName(users.fileName()));
        NtlmAcceptor acceptor;
        RawServer server([&](const QByteArray& request) { return acceptor.answer(request); }, 12);
        Credentials credentials("TESTDOM\\tester", password);
        CJQVPlainHTTPQuery query(&credentials);
        m_runtime->log().take();
        const int32_t result = query.ExecuteToString(server.url("/").constData(), nullptr, 0, nullptr, 1);
        const QStringList messages = m_runtime->log().messages();
        QVERIFY2(result == status, qPrintable(QString::number(result) + " " + QString::number(query.GetError()) + " " + messages.filter(QRegularExpression("NTLM|rror|Closed|Truncated|Unexpected")).join(" / ")));
        QCOMPARE(messages.contains("NTLM authentication OK."), status == 200);
        if (status == 200)
            QCOMPARE(QByteArray(query.GetResponseText()), QByteArray("ok"));
        qunsetenv("NTLM_USER_FILE");
    }
};

HALVARD_TEST_MAIN(TestCJqvHttpNtlm)
#include "test_cjqvhttpntlm.moc"
