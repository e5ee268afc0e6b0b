// The platform's token exchange refusal body, as the sign-in reads it from a 401 answer.
#include "login/loginorchestrator.h"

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
    const std::optional<LoginOrchestrator::ErrorReply> reply = LoginOrchestrator::readErrorReply(body);
    // Only a JSON object can name a reason.
    if (reply && !body.contains('{'))
        __builtin_trap();
    return 0;
}
