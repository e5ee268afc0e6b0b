// Cost of forwarding one captured key packet through the main window (the ring of recent packets, then
// the native-key command built, emitted and serialised for the page) against the channel building,
// emitting and serialising the same command alone, in alternating rounds of one run. The last line is
// "RESULT ...".

#include "channel/frontendchannel.h"
#include "channel/frontendchannelapiv2.h"
#include "core/appsettings.h"
#include "core/ipcapicontroller.h"
#include "core/ipcserver.h"
#include "core/languagecontroller.h"
#include "keyboard/keyboardclient.h"
#include "login/permissioncontroller.h"
#include "mainwindow/mainwindow.h"
#include "theme/pellartheme.h"
#include "theme/themecontroller.h"
#include "widgets/developersettingsdialog.h"
#include "widgets/dialogfactory.h"
#include "widgets/settingsdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// A typing burst: downs and ups of a few keys, each down repeated once as auto-repeat does.
struct Packet
{
    int keyAction;
    int key;
    int character;
    int modifiers;
};

std::vector<Packet> burst()
{
    std::vector<Packet> packets;
    for (int key = 65; key < 73; ++key) {
        packets.push_back({ 0x10005, key, key + 32, 0 });
        packets.push_back({ 0x10005, key, key + 32, 0 });
        packets.push_back({ 0x10004, key, key + 32, 0 });
    }
    return packets;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Nanoseconds per packet for one pass over the burst.
template <typename Send> double perPacket(const std::vector<Packet>& packets, Send send)
{
    QElapsedTimer timer;
    timer.start();
    for (int repeat = 0; repeat < 20; ++repeat)
        for (const Packet& p : packets)
            send(p);
    return double(timer.nsecsElapsed()) / double(20 * packets.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    QTemporaryDir dir;
    AppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    ThemeController theme(settings);
    theme.setBaseTheme(pellarBaseTheme);
    LanguageController language(&settings);
    PermissionController permissions;
    DialogFactory dialogs(&language, &theme);
    KeyboardClient keyboard;
    auto* window = new MainWindow(&keyboard, &settings, nullptr, nullptr, nullptr, nullptr, &permissions, nullptr,
        nullptr, &theme, &language, &dialogs);
    auto channel = std::make_unique<FrontendChannel>();
    FrontendChannelApiV2* consoleApi = channel->apiV2();
    window->createNewZeruvev(QUrl(), 0, QStringLiteral("{bench}"), std::move(channel), false, {});
    FrontendChannelApiV2 aloneApi;

    // The page's transport: every command serialised as it would go on the wire.
    QByteArray wire;
    std::size_t bytes = 0;
    const auto serialise = [&](const QJsonObject& command) {
        wire = QJsonDocument(command).toJson(QJsonDocument::Compact);
        bytes += std::size_t(wire.size());
    };
    QObject transport;
    QObject::connect(consoleApi, &FrontendChannelApiV2::appCommandDispatchRequested, &transport, serialise);
    QObject::connect(&aloneApi, &FrontendChannelApiV2::appCommandDispatchRequested, &transport, serialise);

    const std::vector<Packet> packets = burst();
    const auto throughWindow
        = [&](const Packet& p) { window->onVirtualKeyEvent(p.keyAction, p.key, p.character, p.modifiers); };
    const auto channelAlone
        = [&](const Packet& p) { aloneApi.sendNativeKeyEvent(p.keyAction, p.key, p.character, p.modifiers); };
    perPacket(packets, throughWindow);
    perPacket(packets, channelAlone);

    std::vector<double> windowNs;
    std::vector<double> aloneNs;
    const int rounds = 400;
    for (int round = 0; round < rounds; ++round) {
        windowNs.push_back(perPacket(packets, throughWindow));
        aloneNs.push_back(perPacket(packets, channelAlone));
    }
    const std::size_t expectedBytes = bytes;
    const double windowMedian = median(windowNs);
    const double aloneMedian = median(aloneNs);
    delete window;
    if (expectedBytes == 0) {
        std::printf("RESULT error=no_command_serialised\n");
        return 1;
    }
    std::printf("packets per round: %zu, rounds: %d each, alternating\n", packets.size() * 20, rounds);
    std::printf("RESULT window_ns_per_packet=%.0f channel_alone_ns_per_packet=%.0f added_ns=%.0f ratio=%.2f\n",
        windowMedian, aloneMedian, windowMedian - aloneMedian, windowMedian / aloneMedian);
    return 0;
}
