#include "downloadfilename.h"

#include <QRegularExpression>

namespace DownloadFileName {

namespace {

bool isReservedDeviceName(const QString& name)
{
    // Windows reserves the device names whatever extension follows and whatever their case.
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *$"),
        QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name.section(QLatin1Char('.'), 0, 0)).hasMatch();
}

} // namespace

QString sanitized(const QString& suggested)
{
    static const QString forbidden = QStringLiteral("<>\":/\\|?*");
    QString name = suggested;
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            c = QLatin1Char('_');
    }
    qsizetype end = name.size();
    while (end > 0 && (name.at(end - 1) == QLatin1Char('.') || name.at(end - 1) == QLatin1Char(' ')))
        --end;
    name.truncate(end);
    if (name.isEmpty())
        return QStringLiteral("download");
    if (isReservedDeviceName(name))
        name.prepend(QLatin1Char('_'));
    return name;
}

QString unique(const QString& name, const std::function<bool(const QString&)>& taken)
{
    if (!taken(name))
        return name;
    // The number goes before the extension; a leading dot starts no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base, QString::number(n), extension);
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace DownloadFileName
