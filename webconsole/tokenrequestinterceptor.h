#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Keeps requests whose address carries the access token ("vrm-token" in the query, as the home page's
// does) out of the engine's HTTP disk cache, whose keys are whole addresses: the token would otherwise
// lie there in the clear for as long as the entry lives.
class TokenRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    static bool carriesToken(const QUrl& url);
};
