// Marks that the console site's home page reports about itself, for measuring a browser's start
// without asking the browser anything while it starts: "POST /standin/mark?name=<name>&signedIn=<0|1>"
// keeps the mark with the time it arrived, on the machine's monotonic clock in milliseconds (the
// clock of QElapsedTimer in any process here). "GET /standin/marks" gives them back in the order
// they arrived as {"marks": [{"name": ..., "signedIn": ..., "receivedMs": ...}]}; with "?clear=1"
// the list is emptied after the answer. Registered only when the program is asked to record marks.
#include "backends.h"
#include "router.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace DevBackend {

namespace {

// A start reports two marks; the bound only keeps a misbehaving page from growing the list.
constexpr qsizetype kMaxMarks = 256;

QJsonArray& marks()
{
    static QJsonArray list;
    return list;
}

Reply json(const QJsonObject& object)
{
    return Reply { 200, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact), {} };
}

Reply receiveMark(const QHttpServerRequest& request)
{
    // Taken first, so that checking the request is not counted in the page's time.
    QElapsedTimer now;
    now.start();
    if (request.method() != QHttpServerRequest::Method::Post)
        return Reply::text("POST only\n", 405);
    const QUrlQuery query(request.url());
    const QString name = query.queryItemValue(QStringLiteral("name"));
    const QString signedIn = query.queryItemValue(QStringLiteral("signedIn"));
    if (name != QLatin1String("painted") && name != QLatin1String("connected"))
        return Reply::text("name must be painted or connected\n", 400);
    if (signedIn != QLatin1String("0") && signedIn != QLatin1String("1"))
        return Reply::text("signedIn must be 0 or 1\n", 400);
    if (marks().size() >= kMaxMarks)
        return Reply::text("too many marks; clear them first\n", 503);
    marks().append(QJsonObject { { QStringLiteral("name"), name },
        { QStringLiteral("signedIn"), signedIn == QLatin1String("1") },
        { QStringLiteral("receivedMs"), now.msecsSinceReference() } });
    return Reply::text("kept\n");
}

Reply giveMarks(const QHttpServerRequest& request)
{
    const Reply reply = json({ { QStringLiteral("marks"), marks() } });
    if (QUrlQuery(request.url()).queryItemValue(QStringLiteral("clear")) == QLatin1String("1"))
        marks() = QJsonArray();
    return reply;
}

} // namespace

void registerPageMarks(Router& router)
{
    router.exact(QStringLiteral("/standin/mark"), receiveMark);
    router.exact(QStringLiteral("/standin/marks"), giveMarks);
}

} // namespace DevBackend
