// The MDM site, over TLS with a certificate that the caller made: tenant pages, and a page whose
// links open the certificate-signing request in a new tab, where it arrives as an attachment.
// Every host name is served alike, so tests map any tenant host to this port.
//   /Welcome, /WelcomeBack, /Login/Welcome, /Login/WelcomeBack  tenant pages
//   /PushCert                                                   links to DownloadCSR.ashx, one per mode
//   /DownloadCSR.ashx?mode=whole                                the request at once
//   /DownloadCSR.ashx?mode=slow                                 1 KiB every 50 ms for 100 s
//   /DownloadCSR.ashx?mode=cutoff                               64 KiB announced, the connection closes after 8
#include "backends.h"
#include "router.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrlQuery>

#include <optional>

namespace DevBackend {

namespace {

const QString kCsrName = QStringLiteral("MdmPushCertificate.csr");

Reply mdmPage(const QByteArray& name, const QByteArray& body)
{
    return Reply::html("<!DOCTYPE html>\n<html data-mdm-page=\"" + name
        + "\">\n<head>\n<meta charset=\"utf-8\">\n<title>MDM " + name
        + "</title>\n<style>a{display:block;font:24px sans-serif;height:40px}</style>\n</head>\n<body>\n" + body
        + "</body>\n</html>\n");
}

Reply pushCertPage()
{
    QByteArray links;
    for (const char* mode : { "whole", "slow", "cutoff" }) {
        links += QByteArray("<a id=\"") + mode + "\" href=\"/DownloadCSR.ashx?mode=" + mode + "\" target=\"_blank\">"
            + mode + "</a>\n";
    }
    return mdmPage("pushcert", links);
}

void registerPages(Router& router)
{
    for (const QString& path : { QStringLiteral("/Welcome"), QStringLiteral("/WelcomeBack"),
             QStringLiteral("/Login/Welcome"), QStringLiteral("/Login/WelcomeBack") }) {
        router.exact(path, [](const QHttpServerRequest&) {
            return mdmPage("welcome", "<h1>Welcome</h1>\n<a id=\"pushcert\" href=\"/PushCert\">Push certificate</a>\n");
        });
    }
    router.exact(QStringLiteral("/PushCert"), [](const QHttpServerRequest&) { return pushCertPage(); });
}

void sendCsr(const QHttpServerRequest& request, QHttpServerResponder&& responder)
{
    const QString mode = QUrlQuery(request.url()).queryItemValue(QStringLiteral("mode"));
    if (mode == QLatin1String("slow")) {
        writeAttachmentHead(responder, kCsrName, 2000 * kAttachmentChunk);
        streamSlowly(std::move(responder), 2000);
    } else if (mode == QLatin1String("cutoff")) {
        writeAttachmentHead(responder, kCsrName, 64 * kAttachmentChunk);
        streamSlowly(std::move(responder), 8);
    } else {
        const QByteArray csr
            = "-----BEGIN CERTIFICATE REQUEST-----\n" + attachmentBody(1024) + "\n-----END CERTIFICATE REQUEST-----\n";
        writeAttachmentHead(responder, kCsrName, csr.size());
        responder.writeBody(csr);
    }
}

std::optional<QSslKey> loadKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray pem = file.readAll();
    for (QSsl::KeyAlgorithm algorithm : { QSsl::Rsa, QSsl::Ec }) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return std::nullopt;
}

} // namespace

quint16 listenMdmSite(
    QHttpServer& server, Router& router, const QString& certificatePath, const QString& keyPath, QString* error)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificatePath, QSsl::Pem);
    const std::optional<QSslKey> key = loadKey(keyPath);
    if (certificates.isEmpty() || !key) {
        *error = QStringLiteral("cannot load the MDM certificate or key");
        return 0;
    }
    server.sslSetup(certificates.first(), *key);
    server.route(
        QStringLiteral("/DownloadCSR.ashx"), [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            sendCsr(request, std::move(responder));
        });
    registerPages(router);
    router.serve(server);
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    if (port == 0)
        *error = QStringLiteral("cannot listen for the MDM site");
    return port;
}

} // namespace DevBackend
