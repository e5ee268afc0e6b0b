#include "core/utils.h"

#include "core/environment.h"
#include "core/logattributes.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrlQuery>

#include <cstdint>
#include <map>

Q_LOGGING_CATEGORY(lcUtils, "Utils")

namespace Utils {

namespace {

const QString kRedacted = QStringLiteral("---REDACTED---");

// Item names whose values never reach the log, after normalising (lower case, letters and digits
// only, so that "Access_Token[]" and "client secret" are caught): anything that names a
// credential, and the sign-in round trip's ticket and state.
bool isMaskedItemName(const QString& key)
{
    QString name;
    for (const QChar c : QUrl::fromPercentEncoding(key.toUtf8()).toLower()) {
        if (c.isLetterOrNumber())
            name += c;
    }
    static const char* const parts[]
        = { "token", "secret", "password", "pwd", "key", "sig", "auth", "code", "session", "ticket" };
    for (const char* part : parts) {
        if (name.contains(QLatin1String(part)))
            return true;
    }
    return name == QLatin1String("state");
}

// Per thread: the message handler masks lines on whichever thread logs them.
const QRegularExpression& tokenShape()
{
    thread_local const QRegularExpression shape(QStringLiteral("([A-Za-z0-9_-]+)\\.([A-Za-z0-9_-]+)\\.([A-Za-z0-9_-]+)"));
    return shape;
}

// A JSON web token: its header is base64url of a JSON object, so it starts with "eyJ".
const QRegularExpression& jwtShape()
{
    thread_local const QRegularExpression shape(QStringLiteral("eyJ[A-Za-z0-9_-]*\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]*"));
    return shape;
}

// Every token starts with "eyJ": without it the expression cannot match, and the text is not searched.
QString maskJwts(QString text)
{
    if (Logging::containsText(text, QLatin1String("eyJ")))
        text.replace(jwtShape(), kRedacted);
    return text;
}

constexpr int kMaxNestedUrls = 4;

QString sanitizeText(const QString& text, int depth);
QUrl sanitizeUrl(const QUrl& url, int depth);

// "a=1&b=2;c" with each value of a credential's name masked and nested URLs sanitised in turn;
// the separators and everything else stay as they were.
QString sanitizeItems(const QString& items, int depth)
{
    thread_local const QRegularExpression separator(QStringLiteral("[&;]"));
    QString out;
    qsizetype start = 0;
    while (start <= items.size()) {
        qsizetype end = items.indexOf(separator, start);
        if (end < 0)
            end = items.size();
        const QString item = items.mid(start, end - start);
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0)
            out += sanitizeText(item, depth);
        else if (isMaskedItemName(item.left(equals)))
            out += item.left(equals + 1) + kRedacted;
        else
            out += item.left(equals + 1) + sanitizeText(item.mid(equals + 1), depth);
        if (end < items.size())
            out += items.at(end);
        start = end + 1;
    }
    return out;
}

// A value: a URL inside it (encoded or not) is sanitised, items hidden behind an encoded "&" or "="
// are masked as if they stood in the open, and JSON web tokens are masked wherever they stand.
QString sanitizeText(const QString& text, int depth)
{
    QString out = text;
    const QString decoded = QUrl::fromPercentEncoding(text.toUtf8());
    if (decoded.contains(QLatin1String("://")) && depth < kMaxNestedUrls) {
        const QUrl nested(decoded, QUrl::TolerantMode);
        if (nested.isValid() && !nested.scheme().isEmpty()) {
            const QString clean = sanitizeUrl(nested, depth + 1).toString(QUrl::FullyEncoded);
            out = decoded == text ? clean : QString::fromLatin1(QUrl::toPercentEncoding(clean));
        }
    } else if (decoded != text && depth < kMaxNestedUrls) {
        const QString clean = sanitizeItems(decoded, depth + 1);
        if (clean != decoded)
            out = QString::fromLatin1(QUrl::toPercentEncoding(clean));
    }
    return maskJwts(out);
}

// A URL written in free text, masked as sanitizeUrl masks a parsed one but in place, so that the
// text around the secrets stays as it was written.
QString sanitizeUrlText(const QString& url)
{
    qsizetype pathStart = 0;
    QString out;
    if (const qsizetype scheme = url.indexOf(QLatin1String("://")); scheme >= 0) {
        const qsizetype authorityStart = scheme + 3;
        thread_local const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
        pathStart = url.indexOf(authorityEnd, authorityStart);
        if (pathStart < 0)
            pathStart = url.size();
        const QStringView authority = QStringView(url).mid(authorityStart, pathStart - authorityStart);
        const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
        out = url.left(authorityStart) + authority.mid(at + 1).toString();
    }
    qsizetype fragmentStart = url.indexOf(QLatin1Char('#'), pathStart);
    if (fragmentStart < 0)
        fragmentStart = url.size();
    qsizetype queryStart = url.indexOf(QLatin1Char('?'), pathStart);
    if (queryStart < 0 || queryStart > fragmentStart)
        queryStart = fragmentStart;
    out += sanitizeItems(url.mid(pathStart, queryStart - pathStart), 0);
    if (queryStart < fragmentStart)
        out += QLatin1Char('?') + sanitizeItems(url.mid(queryStart + 1, fragmentStart - queryStart - 1), 0);
    if (fragmentStart < url.size()) {
        QString fragment = url.mid(fragmentStart + 1);
        fragment.replace(tokenShape(), kRedacted);
        out += QLatin1Char('#') + sanitizeItems(fragment, 0);
    }
    return out;
}

// Both caches live for the process; icons are few, so they stay small.
std::map<QString, std::unique_ptr<QSvgRenderer>>& rendererCache()
{
    static std::map<QString, std::unique_ptr<QSvgRenderer>> cache;
    return cache;
}

QHash<QString, QImage>& tintedImageCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

} // namespace

QIcon applicationIcon()
{
    static const QIcon icon(QStringLiteral(":/gfx/Pellar/pellar-v2.ico"));
    return icon;
}

QPainterPath roundedRectPath(const QRect& rect, const CornerRadii& radii)
{
    QPainterPath path;
    if (radii == CornerRadii {}) {
        path.addRect(QRectF(rect));
        return path;
    }
    const qreal left = rect.left();
    const qreal top = rect.top();
    const qreal right = rect.right();
    const qreal bottom = rect.bottom();
    const qreal tl = radii.topLeft;
    const qreal tr = radii.topRight;
    const qreal bl = radii.bottomLeft;
    const qreal br = radii.bottomRight;

    path.moveTo(left, bottom - bl);
    path.lineTo(left, top + tl);
    path.arcTo(QRectF(left, top, 2 * tl, 2 * tl), 180, -90);
    path.lineTo(right - tr, top);
    path.arcTo(QRectF(right - 2 * tr, top, 2 * tr, 2 * tr), 90, -90);
    path.lineTo(right, bottom - br);
    path.arcTo(QRectF(right - 2 * br, bottom - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(left + bl, bottom);
    path.arcTo(QRectF(left, bottom - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.closeSubpath();
    return path;
}

QRectF fitRect(const QRectF& source, const QRectF& target)
{
    const qreal s = source.width() / source.height();
    const qreal t = target.width() / target.height();
    QSizeF size;
    if (t > s)
        size = QSizeF(target.width(), target.width() / s);
    else
        size = QSizeF(target.height() * s, target.height());
    return QRectF(QPointF((target.width() - size.width()) * 0.5, (target.height() - size.height()) * 0.5), size);
}

QRectF fitRectInside(const QRectF& source, const QRectF& target)
{
    const qreal s = source.width() / source.height();
    const qreal t = target.width() / target.height();
    QSizeF size;
    if (s < t)
        size = QSizeF(source.width() * target.height() / source.height(), target.height());
    else
        size = QSizeF(target.width(), source.height() * target.width() / source.width());
    return QRectF(QPointF((target.width() - size.width()) * 0.5, (target.height() - size.height()) * 0.5), size);
}

void crashTest()
{
    // Through a volatile pointer so that the compiler cannot prove the write away; aligned, so that
    // the write is a plain fault and nothing else.
    volatile std::uintptr_t address = ~std::uintptr_t(0) & ~std::uintptr_t(alignof(quint32) - 1);
    *reinterpret_cast<volatile quint32*>(address) = 0;
}

QMap<QString, HostKeyInfo> hostKeyOptions()
{
    static const QMap<QString, HostKeyInfo> options = {
        { QStringLiteral("RightControl"), { QStringLiteral("Right Ctrl"), { 163 } } },
        { QStringLiteral("RightControl + RightAlt"), { QStringLiteral("RightCtrl + RightAlt"), { 163, 165 } } },
        { QStringLiteral("LeftControl + LeftAlt"), { QStringLiteral("LeftControl + LeftAlt"), { 162, 164 } } },
    };
    return options;
}

QSvgRenderer* svgRenderer(const QString& path)
{
    auto& cache = rendererCache();
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.emplace(path, std::make_unique<QSvgRenderer>(path)).first;
    return it->second.get();
}

QImage renderSvg(const QString& path, const QColor& color, const QSizeF& size)
{
    QSvgRenderer* renderer = svgRenderer(path);
    const QSizeF drawSize = size.isEmpty() ? QSizeF(renderer->defaultSize()) : size;
    const QString key = path + color.name(QColor::HexArgb)
        + QStringLiteral("%1x%2").arg(
            QString::number(drawSize.width(), 'g', 6), QString::number(drawSize.height(), 'g', 6));
    auto& cache = tintedImageCache();
    const auto cached = cache.constFind(key);
    if (cached != cache.constEnd())
        return *cached;

    QImage image(drawSize.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), drawSize);
    renderer->render(&painter, area);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(area, color);
    painter.end();
    cache.insert(key, image);
    return image;
}

QString colorToCss(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcUtils) << "Couldn't read:" << path << "with error:" << file.errorString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

bool isWritableFolder(const QString& path)
{
    const QFileInfo folder(path);
    return !path.isEmpty() && folder.isDir() && folder.isWritable();
}

QStringList allowedDomains()
{
    static const QStringList domains = [] {
        QStringList list;
        for (const QString& domain : QStringLiteral(HALVARD_ALLOWED_DOMAINS).split(QLatin1Char(';'))) {
            const QString trimmed = domain.trimmed();
            if (!trimmed.isEmpty())
                list << trimmed;
        }
        return list;
    }();
    return domains;
}

bool isAllowedHost(const QUrl& url)
{
    const QString host = url.host(QUrl::FullyDecoded);
    if (host.isEmpty())
        return false;
    // Loopback names, for the local stand-in back end: "localhost" and its sub-domains, which the
    // embedded browser resolves to loopback.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
        return isDeveloperMode();
    for (const QString& domain : allowedDomains()) {
        // Whole labels only: "evilexample.com" is not under "example.com".
        if (host.compare(domain, Qt::CaseInsensitive) == 0
            || host.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QUrl sanitizeUrlForLog(const QUrl& url)
{
    return sanitizeUrl(url, 0);
}

QString sanitizeTextForLog(const QString& text)
{
    // Most lines hold no URL and no token: they pass without a copy.
    if (!Logging::containsText(text, QLatin1String("://")) && !text.contains(QLatin1Char('?'))
        && !Logging::containsText(text, QLatin1String("eyJ")))
        return text;
    // An absolute URL, or a query written on its own ("?vrm-token=..."), up to a blank or a quote;
    // punctuation that ends a sentence is not part of it.
    thread_local const QRegularExpression url(
        QStringLiteral("(?:[A-Za-z][A-Za-z0-9+.-]*://|\\?)(?:[^\\s\"'<>`]*[^\\s\"'<>`,.;:)\\]])?"));
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator matches = url.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += sanitizeUrlText(match.captured());
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return maskJwts(out);
}

namespace {

QUrl sanitizeUrl(const QUrl& url, int depth)
{
    QUrl result = url;
    result.setUserInfo(QString());

    // Path segments may carry a token, or "name=value" parameters of their own.
    const QString path = result.path(QUrl::FullyEncoded);
    const QString cleanPath = sanitizeItems(path, depth);
    if (cleanPath != path)
        result.setPath(cleanPath, QUrl::TolerantMode);

    if (result.hasQuery())
        result.setQuery(sanitizeItems(result.query(QUrl::FullyEncoded), depth), QUrl::TolerantMode);

    if (result.hasFragment()) {
        QString fragment = result.fragment(QUrl::PrettyDecoded);
        fragment.replace(tokenShape(), kRedacted);
        result.setFragment(sanitizeItems(fragment, depth), QUrl::TolerantMode);
    }
    return result;
}

} // namespace

QString formatByteSize(qint64 bytes)
{
    constexpr qint64 kKB = 1024;
    constexpr qint64 kMB = kKB * 1024;
    constexpr qint64 kGB = kMB * 1024;
    const auto format = [](double value, const char* unit) {
        return QStringLiteral("%1 %2").arg(QString::number(value, 'f', 2), QCoreApplication::translate("Utils", unit));
    };
    if (bytes >= kGB)
        return format(double(bytes) / double(kGB), QT_TRANSLATE_NOOP("Utils", "GB"));
    if (bytes >= kMB)
        return format(double(bytes) / double(kMB), QT_TRANSLATE_NOOP("Utils", "MB"));
    if (bytes >= kKB)
        return format(double(bytes) / double(kKB), QT_TRANSLATE_NOOP("Utils", "KB"));
    return QStringLiteral("%1 %2").arg(bytes).arg(QCoreApplication::translate("Utils", "B"));
}

std::unique_ptr<QTimer> makeSingleShotTimer(int intervalMs)
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setInterval(intervalMs);
    return timer;
}

bool isOctober31()
{
    const QDate today = QDate::currentDate();
    return today.month() == 10 && today.day() == 31;
}

} // namespace Utils
