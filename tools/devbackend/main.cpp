// Local stand-in for the vendor's back ends, for development and the end-to-end tests; never shipped.
//
//   devbackend [--port <port>] [--mdm-cert <pem> --mdm-key <pem>] [--sign-in-host <host>] [--record-marks]
//              [--signing-key <file>]
//
// Serves on 127.0.0.1 only, on the given port or, without one (or with 0), on a free port of the
// system's choice. The first line of standard output is the address it listens on
// ("http://127.0.0.1:<port>"); tests read it to find the port. With a certificate and key, the MDM
// site listens over TLS on a free port too, announced on the next line ("mdm: https://127.0.0.1:<port>"). Chromium resolves every *.localhost
// name to loopback, so the console site is reached as http://site.localhost:<port>/ (pages on
// "other.site.localhost" are a foreign origin on the same server). With a sign-in host, the console
// site's home page sends a browser that is not signed in to http://<host>:<port>/identity, as the
// real site does; the browser must resolve that host to loopback. With --record-marks, the home
// page reports when it painted and when its channel came up, for the start-up benchmark
// (see pagemarks.cpp); without it the page sends nothing of the kind. With --signing-key, the identity
// provider signs its tokens with the key kept in that file (made, for its owner alone, when missing),
// so that a later run with the same file knows the tokens of this one.
//
// Each back end is one source file with one registration call in main(); see backends.h.
#include "backends.h"
#include "router.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QHttpServer>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devbackend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the console's back ends."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port to listen on (0 or none: a free port)."), QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(portOption);
    const QCommandLineOption mdmCertOption(QStringLiteral("mdm-cert"),
        QStringLiteral("PEM certificate of the MDM site (served over TLS only with one)."), QStringLiteral("pem"));
    const QCommandLineOption mdmKeyOption(
        QStringLiteral("mdm-key"), QStringLiteral("PEM private key of the MDM site's certificate."), QStringLiteral("pem"));
    parser.addOption(mdmCertOption);
    parser.addOption(mdmKeyOption);
    const QCommandLineOption signInHostOption(QStringLiteral("sign-in-host"),
        QStringLiteral("Identity host that the home page sends a browser to before sign-in."), QStringLiteral("host"));
    parser.addOption(signInHostOption);
    const QCommandLineOption signingKeyOption(QStringLiteral("signing-key"),
        QStringLiteral("File with the key that signs the identity provider's tokens, made when missing."),
        QStringLiteral("file"));
    parser.addOption(signingKeyOption);
    const QCommandLineOption recordMarksOption(QStringLiteral("record-marks"),
        QStringLiteral("Have the home page report when it painted and connected, and keep the reports."));
    parser.addOption(recordMarksOption);
    parser.process(app);

    bool portOk = false;
    const uint requestedPort = parser.value(portOption).toUInt(&portOk);
    if (!portOk || requestedPort > 65535) {
        QTextStream(stderr) << "devbackend: invalid port: " << parser.value(portOption) << '\n';
        return 2;
    }

    if (parser.isSet(signingKeyOption)) {
        QString error;
        if (!DevBackend::useSigningKeyFile(parser.value(signingKeyOption), &error)) {
            QTextStream(stderr) << "devbackend: " << error << '\n';
            return 1;
        }
    }

    DevBackend::Router router;
    DevBackend::registerSessionsApi(router);
    DevBackend::registerCrashDumps(router);
    DevBackend::registerIdentityProvider(router);
    DevBackend::registerMonitoring(router);
    const bool recordMarks = parser.isSet(recordMarksOption);
    if (recordMarks)
        DevBackend::registerPageMarks(router);
    DevBackend::registerConsoleSite(router, parser.value(signInHostOption), recordMarks);

    QHttpServer server;
    DevBackend::registerSessionsApiStall(server);
    DevBackend::registerIdentityProviderTokenEndpoint(server);
    DevBackend::registerDownloads(server);
    DevBackend::registerCacheProbe(server);
    router.serve(server);
    const quint16 port = server.listen(QHostAddress::LocalHost, quint16(requestedPort));
    if (port == 0) {
        QTextStream(stderr) << "devbackend: cannot listen on 127.0.0.1:" << requestedPort << '\n';
        return 1;
    }
    QTextStream(stdout) << "http://127.0.0.1:" << port << Qt::endl;

    QHttpServer mdmServer;
    DevBackend::Router mdmRouter;
    if (parser.isSet(mdmCertOption)) {
        QString error;
        const quint16 mdmPort = DevBackend::listenMdmSite(
            mdmServer, mdmRouter, parser.value(mdmCertOption), parser.value(mdmKeyOption), &error);
        if (mdmPort == 0) {
            QTextStream(stderr) << "devbackend: " << error << '\n';
            return 1;
        }
        QTextStream(stdout) << "mdm: https://127.0.0.1:" << mdmPort << Qt::endl;
    }
    return app.exec();
}
