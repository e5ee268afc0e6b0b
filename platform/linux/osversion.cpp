/*
 * Reads the kernel release from uname and turns its leading dotted numbers into three version
 * numbers, with nullopt when uname fails or no number leads the text.
 */
#include "platform/osversion.h"

#include <QList>

#include <sys/utsname.h>

namespace Platform {

// "6.8.0-45-generic" gives 6, 8, 0, since parsing stops at the dash. Missing parts stay 0, so
// "5.15" gives 5, 15, 0.
std::optional<OsVersionNumbers> parseKernelRelease(const QByteArray& release)
{
    unsigned numbers[3] = { 0, 0, 0 };
    int index = 0;
    int position = 0;
    while (index < 3) {
        int start = position;
        unsigned value = 0;
        while (position < release.size() && release.at(position) >= '0' && release.at(position) <= '9') {
            value = value * 10 + unsigned(release.at(position) - '0');
            ++position;
        }
        if (position == start)
            break;
        numbers[index++] = value;
        if (position >= release.size() || release.at(position) != '.')
            break;
        ++position;
    }
    if (index == 0)
        return std::nullopt;
    return OsVersionNumbers { numbers[0], numbers[1], numbers[2] };
}

std::optional<OsVersionNumbers> osVersionNumbers()
{
    struct utsname name;
    if (::uname(&name) != 0)
        return std::nullopt;
    return parseKernelRelease(QByteArray(name.release));
}

} // namespace Platform
