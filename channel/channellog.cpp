#include "channel/channellog.h"

#include "core/logattributes.h"

#include <QJsonArray>
#include <QRegularExpression>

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

QString redactText(const QString& key, const QString& text)
{
    QString out = text;
    if (isUrlKey(key))
        out = urlForLog(QUrl(text, QUrl::TolerantMode)).toString();
    else if (text.contains(QLatin1String("://")))
        out = redactEmbeddedUrls(text);
    return Logging::escapeMarkers(out.contains(QLatin1Char('@')) ? maskEmails(out) : out);
}

QJsonValue redactValue(const QString& key, const QJsonValue& value, int depth);

QJsonObject redactObject(const QJsonObject& object, int depth)
{
    QJsonObject out;
    int count = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (++count > MaxLoggedElements) {
            out.insert(CutText, object.size() - MaxLoggedElements);
            break;
        }
        out.insert(Logging::escapeMarkers(it.key()),
                   isTokenKey(it.key()) ? QJsonValue(RedactedText) : redactValue(it.key(), it.value(), depth));
    }
    return out;
}

QJsonArray redactArray(const QString& key, const QJsonArray& array, int depth)
{
    QJsonArray out;
    for (const QJsonValue& element : array) {
        if (out.size() == MaxLoggedElements) {
            out.append(CutText);
            break;
        }
        out.append(redactValue(key, element, depth));
    }
    return out;
}

QJsonValue redactValue(const QString& key, const QJsonValue& value, int depth)
{
    switch (value.type()) {
    case QJsonValue::String: return redactText(key, value.toString());
    case QJsonValue::Object:
        return depth >= MaxLoggedDepth ? QJsonValue(CutText) : QJsonValue(redactObject(value.toObject(), depth + 1));
    case QJsonValue::Array:
        return depth >= MaxLoggedDepth ? QJsonValue(CutText) : QJsonValue(redactArray(key, value.toArray(), depth + 1));
    default: return value;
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
    return Logging::escapeMarkers(pageText);
}

QString shortText(const QString& pageText)
{
    constexpr qsizetype kMaximumLength = 200;
    if (pageText.size() <= kMaximumLength)
        return text(pageText);
    return text(pageText.left(kMaximumLength)) + QStringLiteral("<...>");
}

QJsonObject eventForLog(const QJsonObject& event)
{
    return redactObject(event, 0);
}

QJsonValue valueForLog(const QJsonValue& value)
{
    return redactValue(QString(), value, 0);
}


} // namespace ChannelLog
