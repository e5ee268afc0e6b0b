#include "platform/displayserver.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace Platform {

namespace {

// The value after a Qt option given as "-name value" (Qt also takes "--name").
const char* optionValue(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '-' && argument[1] == '-')
            ++argument;
        if (std::strcmp(argument + 1, name) == 0 && argument[0] == '-')
            return argv[i + 1];
    }
    return nullptr;
}

bool nonEmpty(const char* value)
{
    return value && *value;
}

} // namespace

bool displayServerReachable(int argc, char** argv)
{
    const char* platform = optionValue(argc, argv, "platform");
    if (!platform)
        platform = std::getenv("QT_QPA_PLATFORM");
    if (nonEmpty(platform)) {
        // Another platform, or a list that Qt falls back along: Qt decides.
        if (std::strncmp(platform, "xcb", 3) != 0 || std::strchr(platform, ';'))
            return true;
    } else if (nonEmpty(std::getenv("WAYLAND_DISPLAY"))) {
        return true;
    }
    xcb_connection_t* connection = xcb_connect(optionValue(argc, argv, "display"), nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

} // namespace Platform
