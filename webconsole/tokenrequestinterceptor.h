#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Keeps requests whose address carries the access token ("vrm-token" in the query, as the home page's
// does) out of the engine's HTTP disk cache, whose keys are whole addresses: the token would otherwise
// lie there in the clear for as long as the entry lives. It also tells the page who asked for each
// document of its main frame: the engine names the asking document's origin only here.
class TokenRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    static bool carriesToken(const QUrl& url);

signals:
    // A document of the main frame was asked for by a document of the initiator's origin (empty: by
    // no document, as a typed address or a reload).
    void mainFrameRequested(const QUrl& initiator, const QUrl& url);
};
