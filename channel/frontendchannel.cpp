/*
 * Creates the API object as the channel's child, so both are destroyed together.
 */
#include "channel/frontendchannel.h"

#include "channel/frontendchannelapiv2.h"

FrontendChannel::FrontendChannel(QObject* parent)
    : QObject(parent)
    , m_apiV2(new FrontendChannelApiV2(this))
{
}

FrontendChannelApiV2* FrontendChannel::apiV2() const
{
    return m_apiV2;
}
