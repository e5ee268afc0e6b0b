// A page's event as the web channel delivers it: the message text is parsed as JSON and the object
// handed to the frame-event and the app-event dispatcher, as the page may call either.
#include "channel/frontendchannelapiv2.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace {
QCoreApplication* application = nullptr;
FrontendChannelApiV2* api = nullptr;

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) { }
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The channel's own lines are composed, so that the masking of what it logs meets the input
    // too, and then dropped.
    qInstallMessageHandler(dropMessages);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false\nFrontendChannelApiV2=true"));
    application = new QCoreApplication(*argc, *argv);
    api = new FrontendChannelApiV2();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    api->handleFrameEvent(document.object());
    api->handleAppEvent(document.object());
    return 0;
}
