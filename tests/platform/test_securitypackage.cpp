/*
 * Drives the security package through the call sequence of an NTLM client: look up the package,
 * acquire a credential, create a context, feed it a reply and release both. Whether NTLM exists
 * depends on the GSSAPI mechanisms installed, so a helper asks GSSAPI directly, and the tests that
 * need it are skipped otherwise.
 */
#include "platform/securitypackage.h"

#include "support/testmain.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ntlmssp.h>

#include <QTest>

namespace {

// Asks GSSAPI itself, not the code under test, so a missing mechanism can be told from a package
// that fails to find it. Any error counts as absent.
bool ntlmMechanismPresent()
{
    gss_OID_desc oid = { GSS_NTLMSSP_OID_LENGTH, const_cast<char*>(GSS_NTLMSSP_OID_STRING) };
    OM_uint32 minor = 0;
    gss_OID_set mechs = GSS_C_NO_OID_SET;
    if (GSS_ERROR(gss_indicate_mechs(&minor, &mechs)))
        return false;
    int present = 0;
    gss_test_oid_set_member(&minor, &oid, mechs, &present);
    gss_release_oid_set(&minor, &mechs);
    return present != 0;
}

// The lengths count UTF-16 units without the terminator: 3 for the domain and 2 for the password.
// A null user leaves the identity without a name, which must be refused.
JQVSecStatus acquire(const char16_t* user, uint32_t userLength, JQVSecHandle* handle)
{
    JQVSecAuthIdentity identity { user, userLength, u"DOM", 3, u"pw", 2, JQV_SEC_WINNT_AUTH_IDENTITY_UNICODE };
    int64_t expiry = 0;
    return JQVSecAcquireCredentialsHandleA(
        nullptr, "NTLM", JQV_SECPKG_CRED_OUTBOUND, nullptr, &identity, nullptr, nullptr, handle, &expiry);
}

} // namespace

// The Linux security package answers with the statuses the HTTP client expects of the platform's.
class TestSecurityPackage : public QObject
{
    Q_OBJECT

private slots:
    void packages()
    {
        JQVSecPkgInfo* info = nullptr;
        QCOMPARE(JQVSecQuerySecurityPackageInfoA("Kerberos", &info), JQV_SEC_E_SECPKG_NOT_FOUND);
        QVERIFY(!info);
        // Without the mechanism the package must still answer properly, so that is checked before
        // the skip.
        if (!ntlmMechanismPresent()) {
            QCOMPARE(JQVSecQuerySecurityPackageInfoA("NTLM", &info), JQV_SEC_E_SECPKG_NOT_FOUND);
            QSKIP("GSSAPI offers no NTLM mechanism here (gss-ntlmssp is not installed)");
        }
        QCOMPARE(JQVSecQuerySecurityPackageInfoA("NTLM", &info), JQV_SEC_E_OK);
        QCOMPARE(info->maxToken, JQV_NTLM_MAX_TOKEN);
        QCOMPARE(QByteArray(info->name), QByteArray("NTLM"));
        JQVSecFreeContextBuffer(info);
    }

    void tokens()
    {
        if (!ntlmMechanismPresent())
            QSKIP("GSSAPI offers no NTLM mechanism here (gss-ntlmssp is not installed)");
        JQVSecHandle credential {};
        QCOMPARE(acquire(nullptr, 0, &credential), JQV_SEC_E_NO_CREDENTIALS);
        QCOMPARE(acquire(u"user", 4, &credential), JQV_SEC_E_OK);

        // The first token is an NTLM negotiate message; it must fit the caller's buffer.
        uint8_t small[8];
        // The signature alone fills these 8 bytes, so the message cannot fit.
        JQVSecBuffer smallBuffer { sizeof small, JQV_SECBUFFER_TOKEN, small };
        JQVSecBufferDesc smallDesc { JQV_SECBUFFER_VERSION, 1, &smallBuffer };
        JQVSecHandle context {};
        QCOMPARE(JQVSecInitializeSecurityContextA(&credential, nullptr, "HTTP@localhost", 0, 0,
                     JQV_SECURITY_NATIVE_DREP, nullptr, 0, &context, &smallDesc, nullptr, nullptr),
            JQV_SEC_E_BUFFER_TOO_SMALL);
        JQVSecDeleteSecurityContext(&context);

        QByteArray token(int(JQV_NTLM_MAX_TOKEN), '\0');
        JQVSecBuffer buffer { JQV_NTLM_MAX_TOKEN, JQV_SECBUFFER_TOKEN, token.data() };
        JQVSecBufferDesc desc { JQV_SECBUFFER_VERSION, 1, &buffer };
        context = {};
        QCOMPARE(JQVSecInitializeSecurityContextA(&credential, nullptr, nullptr, 0, 0, JQV_SECURITY_NATIVE_DREP,
                     nullptr, 0, &context, &desc, nullptr, nullptr),
            JQV_SEC_I_CONTINUE_NEEDED);
        // On return the size holds the length written. 12 bytes are the signature of 8 and the
        // message type of 4.
        QVERIFY(buffer.size > 12);
        // The explicit length keeps the zero byte that ends the signature in the comparison.
        QCOMPARE(token.left(8), QByteArray("NTLMSSP\0", 8));
        QCOMPARE(JQVSecCompleteAuthToken(&context, &desc), JQV_SEC_E_OK);

        // A challenge that is not NTLM is refused.
        uint8_t junk[] = "not a challenge";
        JQVSecBuffer inBuffer { sizeof junk, JQV_SECBUFFER_TOKEN, junk };
        JQVSecBufferDesc inDesc { JQV_SECBUFFER_VERSION, 1, &inBuffer };
        // The first call overwrote the size with the token's length, so the full capacity is
        // restored before the buffer is used again.
        buffer.size = JQV_NTLM_MAX_TOKEN;
        // From the second step on, the existing context is passed both as input and as output.
        QVERIFY(JQVSecFailed(JQVSecInitializeSecurityContextA(&credential, &context, nullptr, 0, 0,
            JQV_SECURITY_NATIVE_DREP, &inDesc, 0, &context, &desc, nullptr, nullptr)));
        QCOMPARE(JQVSecDeleteSecurityContext(&context), JQV_SEC_E_OK);
        QCOMPARE(JQVSecFreeCredentialsHandle(&credential), JQV_SEC_E_OK);
    }
};

HALVARD_TEST_MAIN(TestSecurityPackage)
#include "test_securitypackage.moc"
