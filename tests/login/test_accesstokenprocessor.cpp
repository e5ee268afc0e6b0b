/*
 * Builds three-part tokens around JSON payloads, hands them to AccessTokenProcessor::process() and
 * compares the result code, the claim getters and the warnings logged on the way. The helpers at
 * the top encode a payload and place it between a fixed header and signature, so a test usually
 * varies only the JSON. Expected warnings are compared as one joined text, which ties the table
 * rows to the order in which claims are extracted. Several tests reuse one processor for two
 * tokens, to prove that nothing carries over from the first.
 */
#include "login/accesstokenprocessor.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <QJsonDocument>

using Result = AccessTokenProcessor::Result;
// Lets Result be stored in a QVariant, which the Result column and QFETCH in refusesToken need.
// The macro must stand at global scope, so it cannot move into the namespace below.
Q_DECLARE_METATYPE(AccessTokenProcessor::Result)

namespace {

const QString Header = QStringLiteral("eyJhbGciOiJSUzI1NiIsInR5cCI6IkpXVCJ9");
// Holds both '-' and '_', so each accepted token that uses it also shows that the two URL-safe
// characters pass the form check.
const QString Signature = QStringLiteral("c2lnbmF0dXJl-_x");

// Encodes with the URL-safe alphabet and drops the '=' padding, as JWT segments do: "{}" becomes
// "e30", not "e30=".
QString segment(const QByteArray& payload)
{
    return QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString token(const QByteArray& payload)
{
    return Header + '.' + segment(payload) + '.' + Signature;
}

// Returns an empty text when nothing was warned about. The '|' separator lets a caller detect a
// second warning, which works only while no message contains that character itself.
QString warningsOf(const TestSupport::LogCapture& log)
{
    QStringList warnings;
    for (const TestSupport::LogLine& line : log.lines()) {
        // Lines of another level or category would break the exact comparisons, so they are left
        // out.
        if (line.type == QtWarningMsg && line.category == QLatin1String("AccessTokenProcessor"))
            warnings << line.message;
    }
    return warnings.join('|');
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// its namesake. Each test makes its own processor, so their order does not matter.
class TestAccessTokenProcessor : public QObject
{
    Q_OBJECT

private slots:
    void readsClaims()
    {
        AccessTokenProcessor processor;
        TestSupport::LogCapture log;
        const QByteArray payload
            = R"({"name":"Ann Example","companyName":"Example Ltd","email":"ann@example.com","locale":"en_GB","sub":"acc-42","companyId":"c-7","planType":"business","capabilities":["remote-control","chat"],"iss":"ignored"})";
        QCOMPARE(processor.process(token(payload)), Result::Success);
        QCOMPARE(processor.name(), QStringLiteral("Ann Example"));
        QCOMPARE(processor.companyName(), QStringLiteral("Example Ltd"));
        QCOMPARE(processor.email(), QStringLiteral("ann@example.com"));
        // The underscore of the claim comes back as a hyphen.
        QCOMPARE(processor.locale(), QStringLiteral("en-GB"));
        QCOMPARE(processor.accountId(), QStringLiteral("acc-42"));
        QCOMPARE(processor.companyId(), QStringLiteral("c-7"));
        QCOMPARE(processor.planType(), QStringLiteral("business"));
        QCOMPARE(processor.capabilities(), (QStringList { "remote-control", "chat" }));
        // All eight claims that would be warned about are present, and the unknown "iss" must not
        // cause a warning either.
        QCOMPARE(warningsOf(log), QString());
    }

    // The claims are read, not trusted: an expired token still yields its claims (nothing is granted on them).
    void expiredTokenIsStillRead()
    {
        TestSupport::LogCapture quiet;
        AccessTokenProcessor processor;
        QCOMPARE(processor.process(token(R"({"exp":946684800,"locale":"de_DE","name":"Old"})")), Result::Success);
        QCOMPARE(processor.locale(), QStringLiteral("de-DE"));
        QCOMPARE(processor.name(), QStringLiteral("Old"));
    }

    // The warnings column holds the complete expected text in extraction order, so a new claim or
    // a changed order in the processor affects the rows here.
    void claimReadings_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("warnings");

        // An object without claims is still a success: the locale falls back to "en-us", the name
        // and capabilities stay empty, and each missing claim gives one warning.
        QTest::newRow("empty object") << QByteArray("{}") << "en-us" << QStringList {} << QString()
                                      << "extractName: JSON object does not contain 'name'|"
                                         "extractCompanyName: JSON object does not contain 'companyName'|"
                                         "extractEmail: JSON object does not contain 'email'|"
                                         "extractLocale: JSON object does not contain 'locale'|"
                                         "extractAccountId: JSON object does not contain 'sub'|"
                                         "extractCompanyId: JSON object does not contain 'companyId'|"
                                         "extractPlanType: JSON object does not contain 'planType'|"
                                         "extractCapabilities: JSON object does not contain 'capabilities'";
        // Six warnings, for rows that supply both locale and capabilities. There is no '|' at the
        // end, which is why capabilitiesMissing starts with one.
        const QString allButLocale = "extractName: JSON object does not contain 'name'|"
                                     "extractCompanyName: JSON object does not contain 'companyName'|"
                                     "extractEmail: JSON object does not contain 'email'|"
                                     "extractAccountId: JSON object does not contain 'sub'|"
                                     "extractCompanyId: JSON object does not contain 'companyId'|"
                                     "extractPlanType: JSON object does not contain 'planType'";
        const QString capabilitiesMissing = "|extractCapabilities: JSON object does not contain 'capabilities'";
        QTest::newRow("locale pt_BR") << QByteArray(R"({"locale":"pt_BR"})") << "pt-BR" << QStringList {} << QString()
                                      << allButLocale + capabilitiesMissing;
        // A claim that is present with the wrong type takes the fallback silently; the warning is
        // for absence alone.
        QTest::newRow("locale number") << QByteArray(R"({"locale":5})") << "en-us" << QStringList {} << QString()
                                       << allButLocale + capabilitiesMissing;
        // Both underscores are replaced and the letters keep their case.
        QTest::newRow("locale case kept") << QByteArray(R"({"locale":"EN_us_x"})") << "EN-us-x" << QStringList {}
                                          << QString() << allButLocale + capabilitiesMissing;
        // The number 7 becomes an empty string instead of being dropped, so the list keeps three
        // entries and "audio" stays at index 2.
        QTest::newRow("mixed capabilities")
            << QByteArray(R"({"locale":"fr","capabilities":["remote-control",7,"audio"]})") << "fr"
            << QStringList { "remote-control", "", "audio" } << QString() << allButLocale;
        QTest::newRow("capabilities not an array") << QByteArray(R"({"locale":"fr","capabilities":"all"})") << "fr"
                                                   << QStringList {} << QString() << allButLocale;
        // remove() changes the string it is called on, so it works on a copy of the shared
        // constant. The removed text includes its '|', or the rest would start with a stray
        // separator.
        QTest::newRow("name not a string") << QByteArray(R"({"locale":"it","name":{"first":"A"},"capabilities":[]})")
                                           << "it" << QStringList {} << QString()
                                           << QString(allButLocale)
                                                  .remove("extractName: JSON object does not contain "
                                                          "'name'|");
        QTest::newRow("unicode name") << QByteArray(R"({"locale":"de","name":"J\u00f6rg ~~~>>>???","capabilities":[]})")
                                      << "de" << QStringList {} << QString::fromUtf8("Jörg ~~~>>>???")
                                      << QString(allButLocale)
                                             .remove("extractName: JSON object does not contain "
                                                     "'name'|");
    }
    void claimReadings()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, locale);
        QFETCH(QStringList, capabilities);
        QFETCH(QString, name);
        QFETCH(QString, warnings);

        AccessTokenProcessor processor;
        TestSupport::LogCapture log;
        QCOMPARE(processor.process(token(payload)), Result::Success);
        QCOMPARE(processor.locale(), locale);
        QCOMPARE(processor.capabilities(), capabilities);
        QCOMPARE(processor.name(), name);
        // No row has an "email" claim, so the getter must be empty in all of them.
        QCOMPARE(processor.email(), QString());
        QCOMPARE(warningsOf(log), warnings);
    }

    void urlSafePayloadDecodes()
    {
        TestSupport::LogCapture quiet;
        const QByteArray payload = R"({"name":"~~~>>>???","locale":"en"})";
        const QString encoded = segment(payload);
        QVERIFY(encoded.contains('-') || encoded.contains('_'));
        AccessTokenProcessor processor;
        QCOMPARE(processor.process(Header + '.' + encoded + '.' + Signature), Result::Success);
        QCOMPARE(processor.name(), QStringLiteral("~~~>>>???"));
        // Padding is optional.
        const QString padded = QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding));
        // The payload has 34 bytes, one more than a multiple of three, so the encoding ends in
        // "==". At a multiple of three there would be no padding to test.
        QVERIFY(padded.endsWith('='));
        QCOMPARE(processor.process(Header + '.' + padded + '.' + Signature), Result::Success);
        QCOMPARE(processor.locale(), QStringLiteral("en"));
    }

    void refusesToken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Result>("result");
        QTest::addColumn<QString>("warning");

        // A good payload, so that a row built on it can fail only through the form of the token
        // around it.
        const QString valid = segment(R"({"name":"x"})");
        const QString parse = "process: failed to parse token";
        QTest::newRow("two segments") << Header + '.' + valid << Result::ParseFailed << parse;
        QTest::newRow("four segments") << Header + '.' + valid + '.' + Signature + ".x" << Result::ParseFailed << parse;
        QTest::newRow("empty payload segment") << Header + ".." + Signature << Result::ParseFailed << parse;
        QTest::newRow("empty signature") << Header + '.' + valid + '.' << Result::ParseFailed << parse;
        QTest::newRow("blank inside") << Header + '.' + valid + " ." + Signature << Result::ParseFailed << parse;
        // A regular expression ending in '$' also matches before a final newline; this row demands
        // a refusal all the same.
        QTest::newRow("trailing newline") << token(R"({"name":"x"})") + '\n' << Result::ParseFailed << parse;
        QTest::newRow("not a JWT") << "opaque-access-token-value" << Result::ParseFailed << parse;
        QTest::newRow("empty") << "" << Result::ParseFailed << parse;
        QTest::newRow("foreign characters") << Header + '.' + valid + ".sig%" << Result::ParseFailed << parse;
        // The padding passes the form check, unlike the empty segment above, but holds no data, so
        // the failure comes one stage later.
        QTest::newRow("payload only padding")
            << Header + ".====." + Signature << Result::PayloadDecodeFailed << "process: failed to decode payload";
        // The expected text stops at "error=" because the test compares only the beginning of the
        // warning.
        QTest::newRow("payload not JSON")
            << token("hello, world") << Result::JsonParseFailed << "process: failed to parse JSON, error=";
        QTest::newRow("payload truncated JSON")
            << token(R"({"name":"x")") << Result::JsonParseFailed << "process: failed to parse JSON, error=";
        // Valid JSON with an array at the top shares its result code with broken JSON; only the
        // warning tells them apart.
        QTest::newRow("payload array") << token(R"([{"name":"x"}])") << Result::JsonParseFailed
                                       << "process: JSON is not an object";
    }
    void refusesToken()
    {
        QFETCH(QString, text);
        QFETCH(Result, result);
        QFETCH(QString, warning);

        AccessTokenProcessor processor;
        TestSupport::LogCapture log;
        // Fills the processor first, so that values surviving the refused token would show up
        // below.
        QCOMPARE(processor.process(token(R"({"name":"Left","locale":"de_DE","capabilities":["a"]})")), Result::Success);
        // The first payload lacks several claims and has logged warnings for them, which would
        // otherwise be counted against the refused token.
        log.clear();
        QCOMPARE(processor.process(text), result);
        const QString warnings = warningsOf(log);
        QVERIFY2(warnings.startsWith(warning), qPrintable(warnings));
        // Together with the check above, this means exactly one warning for each refusal.
        QVERIFY(!warnings.contains('|'));
        // Nothing of the previous token is left behind.
        QCOMPARE(processor.name(), QString());
        // Empty, not "en-us": the fallback applies only once a payload has been read as an object.
        QCOMPARE(processor.locale(), QString());
        QCOMPARE(processor.capabilities(), QStringList {});
    }

    // Here the second token is accepted, so claims it does not mention must be cleared by a
    // successful run too, and the locale returns to its fallback.
    void secondTokenStartsEmpty()
    {
        TestSupport::LogCapture quiet;
        AccessTokenProcessor processor;
        QCOMPARE(
            processor.process(token(R"({"name":"A","email":"a@example.com","capabilities":["x"]})")), Result::Success);
        QCOMPARE(processor.process(token(R"({"companyId":"c"})")), Result::Success);
        QCOMPARE(processor.name(), QString());
        QCOMPARE(processor.email(), QString());
        QCOMPARE(processor.capabilities(), QStringList {});
        QCOMPARE(processor.companyId(), QStringLiteral("c"));
        QCOMPARE(processor.locale(), QStringLiteral("en-us"));
    }

    void upperCaseSegmentsAreAccepted()
    {
        TestSupport::LogCapture quiet;
        AccessTokenProcessor processor;
        // Upper-casing changes what the header would decode to, so success cannot depend on its
        // original content. The payload keeps its case, because Base64 is case-sensitive.
        QCOMPARE(
            processor.process(Header.toUpper() + '.' + segment(R"({"name":"U"})") + ".SIGNATURE"), Result::Success);
        QCOMPARE(processor.name(), QStringLiteral("U"));
    }

    void tokenNeverReachesTheLog()
    {
        TestSupport::LogCapture log;
        AccessTokenProcessor processor;
        // The suffix only lengthens the signature, so the token keeps its valid form and fails at
        // the JSON stage. The next two calls cover a refused form and an accepted token that logs
        // warnings.
        processor.process(token("not json") + "SECRET");
        processor.process(Header + ".eyJTOPSECRET");
        processor.process(token("{}"));
        QVERIFY(!log.messages().join('\n').contains("SECRET"));
        QVERIFY(!log.messages().join('\n').contains(Header));
    }

    void resultNames()
    {
        const auto text = [](Result result) {
            QString out;
            // The temporary QDebug is destroyed at the end of this statement, so the text is
            // complete in out before it is returned.
            QDebug(&out).nospace() << result;
            return out;
        };
        QCOMPARE(text(Result::Success), QStringLiteral("Success"));
        QCOMPARE(text(Result::ParseFailed), QStringLiteral("ParseFailed"));
        QCOMPARE(text(Result::PayloadDecodeFailed), QStringLiteral("PayloadDecodeFailed"));
        QCOMPARE(text(Result::JsonParseFailed), QStringLiteral("JsonParseFailed"));
        // A value outside the four named results prints nothing.
        QCOMPARE(text(Result(9)), QString());
    }
};

// Q_OBJECT is used in a .cpp file here, so the .moc include that follows has to stay, or the
// class's meta-object code is missing at link time.
HALVARD_TEST_MAIN(TestAccessTokenProcessor)
#include "test_accesstokenprocessor.moc"
