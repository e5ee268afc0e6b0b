#include "webconsole/engineswitches.h"

#include <QByteArray>
#include <QHostAddress>
#include <QtGlobal>

namespace {
const char kVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// The switches whose value is a comma-separated list.
bool isList(const QByteArray& name)
{
    return name == "--enable-features" || name == "--disable-features" || name == "--isolate-origins";
}

// The Site's host as the engine's isolated-origin pattern, or nothing. A name's pattern takes in
// every name under it, each as an origin of its own; an address has no names under it. The pattern
// goes into a comma-separated list: a valid URL's host, in ASCII form, holds no comma or space.
QByteArray isolatedOrigin(const QUrl& site)
{
    const QString scheme = site.scheme().toLower();
    const QString host = site.host(QUrl::FullyEncoded).toLower();
    if (!site.isValid() || host.isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    const QHostAddress address(host);
    if (address.isNull())
        return (scheme + QLatin1String("://[*.]") + host).toLatin1();
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    return (scheme + QLatin1String("://") + (v6 ? QLatin1Char('[') + host + QLatin1Char(']') : host)).toLatin1();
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

QByteArrayList console(const QUrl& site)
{
    QByteArrayList switches { QByteArrayLiteral("--site-per-process") };
    const QByteArray origin = isolatedOrigin(site);
    if (!origin.isEmpty())
        switches.append(QByteArrayLiteral("--isolate-origins=") + origin);
    return switches;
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
