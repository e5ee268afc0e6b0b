#include "channel/channellog.h"

#include "core/logattributes.h"
#include "core/logmasking.h"
#include "core/pagelog.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <optional>

namespace ChannelLog {

namespace {

const QString RedactedText = QStringLiteral("<REDACTED>");
const QString CutText = QStringLiteral("<...>");
constexpr int MaxLoggedDepth = 16;
constexpr int MaxLoggedElements = 64;

bool isTokenKey(const QString& key)
{
    return key.contains(QLatin1String("token"), Qt::CaseInsensitive);
}

bool isUrlKey(const QString& key)
{
    return key.compare(QLatin1String("link"), Qt::CaseInsensitive) == 0
        || key.endsWith(QLatin1String("url"), Qt::CaseInsensitive);
}

// Keeps the first letter and the domain: enough to tell accounts apart, not enough to name the person.
QString maskEmails(QString text)
{
    static const QRegularExpression email(QStringLiteral("([A-Za-z0-9._%+-])[A-Za-z0-9._%+-]*@([A-Za-z0-9.-]+)"));
    return text.replace(email, QStringLiteral("\\1***@\\2"));
}

// URLs inside free text (a message that quotes a link, say).
QString redactEmbeddedUrls(const QString& text)
{
    static const QRegularExpression url(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>]+"));
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& match : url.globalMatch(text)) {
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += urlForLog(QUrl(match.captured(), QUrl::TolerantMode)).toString();
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The redacting functions return nothing when the value may be logged as it stands: most of an
// event is, and it is then shared rather than copied member by member.
std::optional<QString> redactedText(const QString& key, const QString& text)
{
    QString out;
    if (isUrlKey(key))
        out = urlForLog(QUrl(text, QUrl::TolerantMode)).toString();
    else if (Logging::containsText(text, QLatin1String("://")))
        out = redactEmbeddedUrls(text);
    else if (text.contains(QLatin1Char('@')) || Logging::containsText(text, QLatin1String("meta>")))
        out = text;
    else
        return std::nullopt;
    out = Logging::outsideText(out.contains(QLatin1Char('@')) ? maskEmails(out) : out);
    if (out == text)
        return std::nullopt;
    return out;
}

std::optional<QJsonValue> redactedValue(const QString& key, const QJsonValue& value, int depth);

std::optional<QJsonObject> redactedObject(const QJsonObject& object, int depth)
{
    const bool cut = object.size() > MaxLoggedElements;
    // A cut object is built anew from its first members; any other starts as the object itself
    // and is copied on its first change.
    std::optional<QJsonObject> out;
    if (cut)
        out.emplace();
    int count = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (++count > MaxLoggedElements) {
            out->insert(CutText, object.size() - MaxLoggedElements);
            break;
        }
        const QString key = Logging::outsideText(it.key());
        const std::optional<QJsonValue> value
            = isTokenKey(it.key()) ? QJsonValue(RedactedText) : redactedValue(it.key(), it.value(), depth);
        if (!cut && !value && key == it.key())
            continue;
        if (!out)
            out = object;
        if (key != it.key())
            out->remove(it.key());
        out->insert(key, value ? *value : it.value());
    }
    return out;
}

std::optional<QJsonArray> redactedArray(const QString& key, const QJsonArray& array, int depth)
{
    const bool cut = array.size() > MaxLoggedElements;
    std::optional<QJsonArray> out;
    if (cut)
        out.emplace();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (i == MaxLoggedElements) {
            out->append(CutText);
            break;
        }
        const QJsonValue element = array.at(i);
        const std::optional<QJsonValue> value = redactedValue(key, element, depth);
        if (cut) {
            out->append(value ? *value : element);
        } else if (value) {
            if (!out)
                out = array;
            out->replace(i, *value);
        }
    }
    return out;
}

std::optional<QJsonValue> redactedValue(const QString& key, const QJsonValue& value, int depth)
{
    switch (value.type()) {
    case QJsonValue::String:
        if (auto text = redactedText(key, value.toString()))
            return QJsonValue(*text);
        return std::nullopt;
    case QJsonValue::Object:
        if (depth >= MaxLoggedDepth)
            return QJsonValue(CutText);
        if (auto object = redactedObject(value.toObject(), depth + 1))
            return QJsonValue(*object);
        return std::nullopt;
    case QJsonValue::Array:
        if (depth >= MaxLoggedDepth)
            return QJsonValue(CutText);
        if (auto array = redactedArray(key, value.toArray(), depth + 1))
            return QJsonValue(*array);
        return std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace

// Page-supplied links are logged without query and fragment: besides the credentials that the
// application's sanitiser knows, they may carry signatures and codes of any name.
QUrl urlForLog(const QUrl& url)
{
    QUrl out;
    out.setScheme(url.scheme());
    out.setHost(url.host());
    out.setPort(url.port());
    out.setPath(url.path());
    return out;
}

QString text(const QString& pageText)
{
    return Logging::outsideText(pageText);
}

Logging::PagePiece shortText(const QString& pageText)
{
    constexpr qsizetype kMaximumLength = 200;
    return Logging::pagePiece(pageText, kMaximumLength);
}

QJsonObject eventForLog(const QJsonObject& event)
{
    return redactedObject(event, 0).value_or(event);
}

QJsonValue valueForLog(const QJsonValue& value)
{
    return redactedValue(QString(), value, 0).value_or(value);
}


} // namespace ChannelLog
