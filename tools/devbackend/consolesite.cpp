// The console site: pages that load the stand-in page script, which speaks the page side of the
// front-end channel, plus pages with fixed statuses and pages that exercise the browser features
// the console handles natively (pop-ups, closing, full screen, capture, script dialogs).
#include "backends.h"
#include "router.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>

namespace DevBackend {

namespace {

QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/devbackend/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// A console page: the html element names the page (and the action, for action pages) for the
// stand-in script, which is loaded in the head so that it listens before the integration arrives.
Reply consolePage(const QString& page, const QString& title, const QString& action = QString(), int status = 200)
{
    QByteArray html = "<!DOCTYPE html>\n<html data-standin-page=\"" + escaped(page) + "\"";
    if (!action.isEmpty())
        html += " data-standin-action=\"" + escaped(action) + "\"";
    html += ">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escaped(title)
        + "</title>\n"
          "<script src=\"/standin/page.js\"></script>\n";
    if (!action.isEmpty())
        html += "<script src=\"/standin/actions.js\"></script>\n";
    html += "<style>html,body{margin:0;height:100%}#go{display:block;width:100%;height:100%;"
            "font:24px sans-serif}</style>\n</head>\n<body>\n";
    if (action.isEmpty())
        html += "<h1>" + escaped(title) + "</h1>\n";
    else
        html += "<a id=\"go\" href=\"#\">" + escaped(title) + "</a>\n";
    html += "</body>\n</html>\n";
    return Reply::html(html, status);
}

// The home page as the real site serves it to a browser that is not signed in, when a sign-in host
// is given: the browser goes to the identity host's page. The console signs in natively and comes
// back with its token in the query, which starts the site's session (a cookie); a sign-out ends it.
// When marks are recorded, the html element tells the page script to report them.
Router::Handler home(const QString& signInHost, bool recordMarks)
{
    return [signInHost, recordMarks](const QHttpServerRequest& request) {
        const bool withToken = QUrlQuery(request.url()).hasQueryItem(QStringLiteral("vrm-token"));
        const bool inSession = request.value("Cookie").contains("standin-session=1");
        if (!signInHost.isEmpty() && !withToken && !inSession) {
            Reply reply = Reply::html("<html><body>Sign in first</body></html>", 302);
            reply.headers << qMakePair(QByteArray("Location"),
                "http://" + signInHost.toUtf8() + ':' + QByteArray::number(request.url().port(80)) + "/identity");
            return reply;
        }
        Reply reply = consolePage(QStringLiteral("home"), QStringLiteral("Console"));
        if (recordMarks)
            reply.body.replace("<html ", "<html data-standin-marks=\"1\" ");
        if (withToken)
            reply.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("standin-session=1; Path=/; HttpOnly"));
        return reply;
    };
}

Router::Handler console(const QString& page, const QString& title)
{
    return [page, title](const QHttpServerRequest&) { return consolePage(page, title); };
}

const QSet<QString>& actions()
{
    static const QSet<QString> names {
        QStringLiteral("open-tab"),
        QStringLiteral("open-window"),
        QStringLiteral("open-dialog"),
        QStringLiteral("open-background"),
        QStringLiteral("close"),
        QStringLiteral("fullscreen"),
        QStringLiteral("audio"),
        QStringLiteral("video"),
        QStringLiteral("audio-video"),
        QStringLiteral("display"),
        QStringLiteral("alert"),
        QStringLiteral("confirm"),
    };
    return names;
}

Reply actionPage(const QHttpServerRequest& request)
{
    const QString name = decodedPath(request).mid(QStringLiteral("/action/").size());
    if (!actions().contains(name))
        return Reply::notFound();
    return consolePage(QStringLiteral("action"), QStringLiteral("Action ") + name, name);
}

Reply statusPage(const QHttpServerRequest& request)
{
    static const QRegularExpression shape(QStringLiteral("^/status/([2-5][0-9][0-9])$"));
    const QRegularExpressionMatch match = shape.match(decodedPath(request));
    if (!match.hasMatch())
        return Reply::notFound();
    const int status = match.captured(1).toInt();
    return consolePage(QStringLiteral("status"), QStringLiteral("Status %1").arg(status), QString(), status);
}

Reply fileManagerPage(const QHttpServerRequest& request)
{
    const QString id = decodedPath(request).mid(QStringLiteral("/file-manager/").size());
    const QUuid uuid = QUuid::fromString(id);
    if (uuid.isNull() || id.size() != 36)
        return Reply::notFound();
    return consolePage(QStringLiteral("file-manager"), QStringLiteral("File manager ") + id);
}

// The same page with a same-origin and a foreign-origin frame: "other." in front of the host the
// request named gives another origin on the same server.
Reply framesPage(const QHttpServerRequest& request)
{
    const QString host = QString::fromUtf8(request.value("Host"));
    const QByteArray foreign = "http://other." + escaped(host) + "/framed";
    QByteArray html = consolePage(QStringLiteral("frames"), QStringLiteral("Frames")).body;
    html.replace("</body>",
        "<iframe id=\"same\" src=\"/framed\"></iframe>\n<iframe id=\"foreign\" src=\"" + foreign
            + "\"></iframe>\n</body>");
    return Reply::html(html);
}

// A page that prints a PDF document the way the console does (see site/print.js).
Reply printPage(const QHttpServerRequest&)
{
    QByteArray html = consolePage(QStringLiteral("print"), QStringLiteral("Print")).body;
    html.replace("</head>", "<script src=\"/standin/print.js\"></script>\n</head>");
    return Reply::html(html);
}

} // namespace

void registerConsoleSite(Router& router, const QString& signInHost, bool recordMarks)
{
    router.exact(QStringLiteral("/standin/page.js"),
        [](const QHttpServerRequest&) { return Reply::javaScript(resource(QStringLiteral("page.js"))); });
    router.exact(QStringLiteral("/standin/actions.js"),
        [](const QHttpServerRequest&) { return Reply::javaScript(resource(QStringLiteral("actions.js"))); });
    router.exact(QStringLiteral("/standin/avatar.svg"), [](const QHttpServerRequest&) {
        Reply reply = Reply::text(resource(QStringLiteral("avatar.svg")));
        reply.contentType = "image/svg+xml";
        return reply;
    });

    router.exact(QStringLiteral("/"), home(signInHost, recordMarks));
    router.exact(QStringLiteral("/oauth/logout"), [](const QHttpServerRequest&) {
        Reply reply = consolePage(QStringLiteral("logout"), QStringLiteral("Signed out"));
        reply.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("standin-session=; Path=/; Max-Age=0"));
        return reply;
    });
    router.exact(QStringLiteral("/editor"), console(QStringLiteral("editor"), QStringLiteral("Editor")));
    router.prefix(QStringLiteral("/file-manager/"), fileManagerPage);
    router.exact(QStringLiteral("/popup-container.html"),
        console(QStringLiteral("popup-container"), QStringLiteral("Session window")));
    router.exact(QStringLiteral("/frames"), framesPage);
    router.exact(QStringLiteral("/print"), printPage);
    router.exact(QStringLiteral("/standin/print.js"),
        [](const QHttpServerRequest&) { return Reply::javaScript(resource(QStringLiteral("print.js"))); });
    router.exact(QStringLiteral("/standin/document.pdf"), [](const QHttpServerRequest&) {
        Reply reply;
        reply.contentType = "application/pdf";
        reply.body = resource(QStringLiteral("document.pdf"));
        return reply;
    });
    router.exact(QStringLiteral("/framed"), console(QStringLiteral("framed"), QStringLiteral("Framed")));
    router.prefix(QStringLiteral("/status/"), statusPage);
    router.prefix(QStringLiteral("/action/"), actionPage);

    router.containing(
        QStringLiteral("createsession"), console(QStringLiteral("createsession"), QStringLiteral("Create session")));
    router.containing(QStringLiteral("createunattendedsession"),
        console(QStringLiteral("createsession"), QStringLiteral("Create unattended session")));
    router.containing(
        QStringLiteral("xqzxreporting/reports"), console(QStringLiteral("reporting"), QStringLiteral("Reports")));
    router.containing(
        QStringLiteral("reports/quickReports"), console(QStringLiteral("reporting"), QStringLiteral("Quick reports")));
    router.containing(QStringLiteral("RidivavAppSetupStickyLogin"),
        console(QStringLiteral("sticky-login"), QStringLiteral("Sign-in hand-over")));
}

} // namespace DevBackend
