#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace TestSupport {

// A log line as programs write it inside other text: as a JSON message's string, as JSON in that JSON, with
// HTML's escapes, and as a JSON string with its slashes escaped (PHP's default). Each is named for its row.
inline QList<QPair<const char*, QString>> escapedSpellings(const QString& line)
{
    const auto asJson = [](const QString& text) {
        return QString::fromUtf8(QJsonDocument(QJsonObject { { "msg", text } }).toJson(QJsonDocument::Compact));
    };
    QString html = line;
    html.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"))
        .replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return { { "a JSON string", asJson(line) }, { "JSON in JSON", asJson(asJson(line)) },
        { "HTML's escapes", QStringLiteral("<pre>") + html + QStringLiteral("</pre>") },
        { "JSON's escaped slashes", asJson(line).replace(QLatin1Char('/'), QLatin1String("\\/")) } };
}

// The test secrets a line spells ("SECRET1", "SECRET2", ...).
inline QStringList secretsOf(const QString& line)
{
    static const QRegularExpression secret(QStringLiteral("SECRET[0-9]*"));
    QStringList found;
    for (auto match = secret.globalMatch(line); match.hasNext();) {
        const QString text = match.next().captured();
        if (!found.contains(text))
            found << text;
    }
    return found;
}

// What an escaped spelling of `line` leaves of the secrets that the plain line's masking removes; `logged`
// answers what the console logs of a line, every place it is written to. Empty when it leaves none.
template <typename Logged> QStringList secretsLeftWhenEscaped(const QString& line, Logged logged)
{
    const QStringList plain = logged(line);
    QStringList left;
    for (const auto& [spelling, escaped] : escapedSpellings(line)) {
        const QStringList out = logged(escaped);
        for (const QString& secret : secretsOf(line)) {
            const bool maskedPlain = !plain.isEmpty()
                && std::none_of(plain.begin(), plain.end(), [&](const QString& l) { return l.contains(secret); });
            const bool leftEscaped = out.isEmpty()
                || std::any_of(out.begin(), out.end(), [&](const QString& l) { return l.contains(secret); });
            if (maskedPlain && leftEscaped)
                left << QStringLiteral("%1 of %2: %3").arg(secret, QLatin1String(spelling), out.value(0, escaped));
        }
    }
    return left;
}

} // namespace TestSupport
