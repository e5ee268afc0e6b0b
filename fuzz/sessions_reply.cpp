// The sessions back end's reply body, as SessionsApiController reads it after a successful request.
#include "channel/sessionsapicontroller.h"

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
    const SessionsApiController::Reply reply = SessionsApiController::readReply(body);
    // A created session always names its id.
    if (reply.outcome != SessionsApiController::Reply::Outcome::Created && !reply.sessionId.isEmpty())
        __builtin_trap();
    return 0;
}
