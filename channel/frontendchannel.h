#pragma once

#include <QObject>

class FrontendChannelApiV2;

// The object a console's page finds on its web channel as "nativeChannel"; the page works through apiV2.
class FrontendChannel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FrontendChannelApiV2* apiV2 READ apiV2 CONSTANT)
    Q_MOC_INCLUDE("channel/frontendchannelapiv2.h")

public:
    explicit FrontendChannel(QObject* parent = nullptr);

    FrontendChannelApiV2* apiV2() const;

private:
    FrontendChannelApiV2* m_apiV2;
};
