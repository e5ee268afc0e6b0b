#include "webconsole/tokenrequestinterceptor.h"

#include <QUrlQuery>

bool TokenRequestInterceptor::carriesToken(const QUrl& url)
{
    return url.hasQuery() && QUrlQuery(url).hasQueryItem(QStringLiteral("vrm-token"));
}

void TokenRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        emit mainFrameRequested(info.initiator(), info.requestUrl());
    // The engine offers no per-request "do not store"; a request with a precondition is one it neither
    // reads from nor writes to its cache. "If-Match: *" holds for every page that exists, so the Site
    // answers as it would without it.
    if (carriesToken(info.requestUrl()))
        info.setHttpHeader(QByteArrayLiteral("If-Match"), QByteArrayLiteral("*"));
}
