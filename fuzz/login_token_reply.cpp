// The identity service's token endpoint reply body, as the sign-in reads it after a token request.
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
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QVariantMap> tokens = LoginReplyHandler::readTokenReply(body);
    // Tokens read are never empty, and a lifetime kept is a positive number.
    if (tokens && tokens->value(QStringLiteral("access_token")).toString().isEmpty())
        __builtin_trap();
    if (tokens && tokens->contains(QStringLiteral("expires_in"))
        && tokens->value(QStringLiteral("expires_in")).toLongLong() <= 0)
        __builtin_trap();
    LoginReplyHandler::readTokenError(body);
    return 0;
}
