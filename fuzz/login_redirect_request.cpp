// A request on the sign-in's loopback listener (request line and headers), as it reads the
// browser's redirect.
#include "login/loginreplyhandler.h"

#include <QByteArray>
#include <QLoggingCategory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray head(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString expected = QStringLiteral("xY9-st4te_Q");
    const std::optional<QVariantMap> redirect = LoginReplyHandler::readRedirectRequest(head, expected);
    // Accepted only with the expected state and a code or an error.
    if (redirect
        && (redirect->value(QStringLiteral("state")).toString() != expected
            || !(redirect->contains(QStringLiteral("code")) || redirect->contains(QStringLiteral("error")))))
        __builtin_trap();
    // A redirect that is not a refusal carries a code to exchange, and no error.
    if (redirect && !LoginReplyHandler::isRefusal(*redirect)
        && (redirect->value(QStringLiteral("code")).toString().isEmpty()
            || redirect->contains(QStringLiteral("error"))))
        __builtin_trap();
    if (LoginReplyHandler::readRedirectRequest(head, QString()))
        __builtin_trap();
    return 0;
}
