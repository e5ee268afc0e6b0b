#pragma once

#include <QLoggingCategory>

// Shared by the event and the command halves of FrontendChannelApiV2.
Q_DECLARE_LOGGING_CATEGORY(lcFrontendChannelApiV2)
