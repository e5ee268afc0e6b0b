#include "webconsole/engineswitches.h"

#include <QByteArray>
#include <QtGlobal>

namespace {
const char kVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// The switches whose value is a comma-separated list.
bool isList(const QByteArray& name)
{
    return name == "--enable-features" || name == "--disable-features";
}

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '"';
}

// Puts the items into the last "name=list" of the flags, those it lacks; false when there is none.
bool joinList(QByteArray& flags, const QByteArray& name, const QByteArrayList& items)
{
    const QByteArray key = name + '=';
    qsizetype at = flags.size();
    while ((at = flags.lastIndexOf(key, at - 1)) > 0 && !isSeparator(flags.at(at - 1))) { }
    if (at < 0)
        return false;
    qsizetype end = at + key.size();
    while (end < flags.size() && !isSeparator(flags.at(end)))
        ++end;
    QByteArrayList list = flags.mid(at + key.size(), end - at - key.size()).split(',');
    list.removeAll(QByteArray());
    for (const QByteArray& item : items) {
        if (!list.contains(item))
            list.append(item);
    }
    flags.replace(at + key.size(), end - at - key.size(), list.join(','));
    return true;
}
} // namespace

namespace EngineSwitches {

QByteArrayList console()
{
    // The engine's site is the scheme and the registrable domain; strict origin isolation makes it
    // the whole origin, port included. Isolating the site's origin alone would not do: the engine
    // counts another port and the names under an isolated origin as that origin.
    return {QByteArrayLiteral("--site-per-process"), QByteArrayLiteral("--enable-features=StrictOriginIsolation")};
}

void add(const QByteArrayList& switches)
{
    QByteArray flags = qgetenv(kVariable);
    for (const QByteArray& flag : switches) {
        if (flags.simplified().split(' ').contains(flag))
            continue;
        const qsizetype eq = flag.indexOf('=');
        if (eq > 0 && isList(flag.left(eq)) && joinList(flags, flag.left(eq), flag.mid(eq + 1).split(',')))
            continue;
        if (!flags.isEmpty())
            flags += ' ';
        flags += flag;
    }
    qputenv(kVariable, flags);
}

} // namespace EngineSwitches
