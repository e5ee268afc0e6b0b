#include "core/masking/mask.h"

#include "core/masking/ordinary.h"
#include "core/masking/text.h"

#include <QChar>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>


namespace Utils::Masking {

namespace {

// Whether a value as written is only what opens an escaped value that the folded reading reads whole: the
// backslashes before the quote they escape ("-p \"<v>\""), a YAML block's indicator before an escaped line
// break or its comment ("password: |\n    <v>"). The folded reading masks the value they open, not them.
bool opensFoldedValue(QStringView text, const Span& span)
{
    const QStringView value = text.sliced(span.start, span.end - span.start);
    const QStringView after = text.sliced(span.end);
    if (std::all_of(value.begin(), value.end(), [](QChar c) { return c == QLatin1Char('\\'); }))
        return after.startsWith(QLatin1Char('"')) || after.startsWith(QLatin1Char('\''));
    if (value.size() > 3 || (value.front() != QLatin1Char('|') && value.front() != QLatin1Char('>'))
        || !std::all_of(value.begin() + 1, value.end(),
            [](QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('+') || c.isDigit(); }))
        return false;
    return after.startsWith(QLatin1String("\\n")) || after.startsWith(QLatin1String("\\r"))
        || after.startsWith(QLatin1String(" #"));
}

} // namespace

QString masked(const QString& text, QList<Span> spans)
{
    spans.removeIf([&](const Span& span) {
        return span.end <= span.start || opensFoldedValue(text, span)
            || isOrdinaryItemValue(text, span.start, span.end);
    });
    if (spans.isEmpty())
        return text;
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    QList<Span> merged;
    for (const Span& span : std::as_const(spans)) {
        if (!merged.isEmpty() && span.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, span.end);
        else
            merged.append(span);
    }
    return replaceSpans(text, merged, [](QStringView) { return kRedacted; });
}

} // namespace Utils::Masking
