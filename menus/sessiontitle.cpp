/*
 * Supplies the log text and the translated menu text of a session title from one table, indexed by
 * the title's integer value and guarded by a range check in textsOf.
 */
#include "menus/sessiontitle.h"

#include <QCoreApplication>

#include <array>

namespace {
struct TitleTexts
{
    const char* debug;
    const char* display;
};

// Rows must follow the enumerators' values. Custom has no display text, because its name is kept
// with the menu entry.
constexpr std::array<TitleTexts, 5> titleTexts = { {
    { "Customer", QT_TRANSLATE_NOOP("QObject", "Customer") },
    { "Zeruvev", QT_TRANSLATE_NOOP("QObject", "Zeruvev") },
    { "Loading...", QT_TRANSLATE_NOOP("QObject", "Loading...") },
    { "Session report", QT_TRANSLATE_NOOP("QObject", "Session report") },
    { "Custom", nullptr },
} };

const TitleTexts* textsOf(SessionTitle title)
{
    const int value = static_cast<int>(title);
    if (value < 0 || value >= static_cast<int>(titleTexts.size()))
        return nullptr;
    return &titleTexts[static_cast<size_t>(value)];
}
} // namespace

QString sessionTitleText(SessionTitle title)
{
    const TitleTexts* texts = textsOf(title);
    if (!texts || !texts->display)
        return {};
    return QCoreApplication::translate("QObject", texts->display);
}

QDebug operator<<(QDebug debug, SessionTitle title)
{
    if (const TitleTexts* texts = textsOf(title)) {
        // Keeps noquote and nospace from leaking into the rest of the caller's log line.
        QDebugStateSaver saver(debug);
        debug.noquote().nospace() << texts->debug;
    }
    return debug;
}
