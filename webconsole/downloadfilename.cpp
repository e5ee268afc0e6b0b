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

// Characters that the name may not keep: those Windows forbids, control characters, and the
// invisible ones that change how the rest is shown or read (bidi embeddings, overrides, isolates
// and marks, joiners, tags, line and paragraph separators: every format character), with which a
// name could show another suffix than its own.
bool isReplaced(char32_t c)
{
    static const QString forbidden = QStringLiteral("<>\":/\\|?*");
    if (c < 0x20 || c == 0x7f || (c < 0x80 && forbidden.contains(QChar(c))))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
    }
}

} // namespace

QString sanitized(const QString& suggested)
{
    QString name;
    name.reserve(suggested.size());
    // By code point: a format character may lie outside the basic plane (the tags), and becomes one "_".
    for (const char32_t c : suggested.toUcs4()) {
        if (isReplaced(c))
            name += QLatin1Char('_');
        else
            name += QChar::fromUcs4(c);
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
