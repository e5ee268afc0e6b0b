#pragma once

// Checks that every line the log takes keeps, shared by the log text fuzz target and the sanitized replay of the
// masking: each returns false on a line that breaks it.
#include "core/logattributes.h"

#include <QString>
#include <QStringList>

namespace LogTextChecks {

inline const QString kMark = QStringLiteral("---REDACTED---");

// The masked text is the text with some parts replaced by the mark, and nothing else changed.
inline bool onlyMarksReplaced(const QString& text, const QString& masked)
{
    const QStringList kept = masked.split(kMark);
    if (!text.startsWith(kept.first()))
        return false;
    qsizetype at = kept.first().size();
    for (qsizetype i = 1; i + 1 < kept.size(); ++i) {
        const qsizetype found = text.indexOf(kept[i], at);
        if (found < 0)
            return false;
        at = found + kept[i].size();
    }
    return kept.size() == 1 ? at == text.size() : text.size() - kept.last().size() >= at && text.endsWith(kept.last());
}

// The handler reads attributes only where the console's lists wrote them into the message: the text as
// it stands sets none, and the input's halves around a list read as the text around it and the list's
// one pair.
inline bool attributesOnlyWhereWritten(const QString& text)
{
    const auto [whole, none] = Logging::takeWrittenAttributes(text);
    if (!none.isEmpty() || whole != text.trimmed())
        return false;
    const QString before = text.left(text.size() / 2);
    const QString after = text.mid(text.size() / 2);
    QString message;
    QDebug(&message).nospace().noquote() << before << Logging::Attributes { { QStringLiteral("k"), after } } << after;
    const auto [rest, read] = Logging::takeWrittenAttributes(message);
    const Logging::Attributes expected = after.isEmpty()
        ? Logging::Attributes()
        : Logging::Attributes { { QStringLiteral("k"), Logging::outsideText(after) } };
    return read == expected && rest == (before + after).trimmed();
}

} // namespace LogTextChecks
