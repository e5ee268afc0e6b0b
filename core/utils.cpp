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
// A bare token of dotted parts, taken whole however many parts it has.
const QRegularExpression& tokenShape()
{
    thread_local const QRegularExpression shape(QStringLiteral("[A-Za-z0-9_-]+(?:\\.[A-Za-z0-9_-]+){2,}"));
    return shape;
}

// A JSON web token: its header is base64url of a JSON object, so it starts with "eyJ". Dotted parts
// that follow are taken with it, so that none is left to look like a token of its own.
const QRegularExpression& jwtShape()
{
    thread_local const QRegularExpression shape(
        QStringLiteral("eyJ[A-Za-z0-9_-]*\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]*(?:\\.+[A-Za-z0-9_-]+)*"));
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

// A character of a URL as free text spells it: as itself (depth 0), percent-encoded (depth 1, "%3D"),
// or encoded once more for each URL it is nested in (depth 2, "%253D", and so on).
struct Spelled
{
    char16_t c = 0;
    int depth = 0;
    qsizetype length = 1;
};

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

Spelled spelledAt(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    if (c != u'%')
        return { c, 0, 1 };
    const qsizetype size = text.size();
    qsizetype p = at + 1;
    int depth = 1;
    while (p + 3 < size && text[p] == QLatin1Char('2') && text[p + 1] == QLatin1Char('5') && isHexDigit(text[p + 2])
        && isHexDigit(text[p + 3])) {
        p += 2;
        ++depth;
    }
    // As deep as URLs are followed into one another, and no deeper: the scans stay linear.
    if (depth > kMaxNestedUrls || p + 1 >= size || !isHexDigit(text[p]) || !isHexDigit(text[p + 1]))
        return { c, 0, 1 };
    return { char16_t(text.mid(p, 2).toUShort(nullptr, 16)), depth, p + 2 - at };
}

bool isItemSeparator(char16_t c)
{
    return c == u'&' || c == u';' || c == u'#';
}

// Where an item's value ends: at a separator spelled at the value's own depth or a shallower one.
qsizetype valueEnd(QStringView text, qsizetype from, int depth)
{
    for (qsizetype at = from; at < text.size();) {
        const Spelled s = spelledAt(text, at);
        if (isItemSeparator(s.c) && s.depth <= depth)
            return at;
        at += s.length;
    }
    return text.size();
}

bool isSecretItemName(QStringView name)
{
    QByteArray bytes = name.toUtf8();
    for (int round = 0; round < kMaxNestedUrls && bytes.contains('%'); ++round)
        bytes = QByteArray::fromPercentEncoding(bytes);
    return isMaskedItemName(QString::fromUtf8(bytes));
}

// The user information of every authority, after a "://" spelled at any depth, is masked.
QString maskUserInfo(QStringView text)
{
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = 0; at < text.size();) {
        const Spelled colon = spelledAt(text, at);
        at += colon.length;
        if (colon.c != u':' || at >= text.size())
            continue;
        const Spelled slash = spelledAt(text, at);
        if (slash.c != u'/' || slash.depth != colon.depth || at + slash.length >= text.size())
            continue;
        const Spelled second = spelledAt(text, at + slash.length);
        if (second.c != u'/' || second.depth != colon.depth)
            continue;
        const qsizetype authority = at + slash.length + second.length;
        qsizetype userInfoEnd = -1;
        for (qsizetype end = authority; end < text.size();) {
            const Spelled s = spelledAt(text, end);
            if (s.depth <= colon.depth && (s.c == u'/' || s.c == u'?' || isItemSeparator(s.c)))
                break;
            if (s.c == u'@' && s.depth <= colon.depth)
                userInfoEnd = end;
            end += s.length;
        }
        at = authority;
        if (userInfoEnd > authority) {
            out += text.mid(copied, authority - copied);
            out += kRedacted;
            copied = at = userInfoEnd;
        }
    }
    out += text.mid(copied);
    return out;
}

// Each "name=value" item whose name is a credential's has its value masked, at whichever depth it is
// spelled: the items of a URL nested in another's value are masked as if they stood in the open.
QString maskItemValues(QStringView text)
{
    QString out;
    qsizetype copied = 0;
    qsizetype nameStart = 0;
    for (qsizetype at = 0; at < text.size();) {
        const Spelled s = spelledAt(text, at);
        const qsizetype next = at + s.length;
        if (s.c == u'=' && isSecretItemName(text.mid(nameStart, at - nameStart))) {
            const qsizetype end = valueEnd(text, next, s.depth);
            if (end > next) {
                out += text.mid(copied, next - copied);
                out += kRedacted;
                copied = end;
            }
            at = nameStart = end;
            continue;
        }
        if (s.c == u'=' || s.c == u'/' || s.c == u'?' || s.c == u'@' || isItemSeparator(s.c))
            nameStart = next;
        at = next;
    }
    out += text.mid(copied);
    return out;
}

bool isTokenCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-'
        || c == u'.';
}

// A fragment may be a bare token ("#a.b.c"): after the first "#", at any depth, every dotted run of
// three parts or more is masked. Runs are of characters written as they are, so that no escape loses
// its digits.
QString maskFragmentTokens(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size()) {
        const Spelled s = spelledAt(text, at);
        at += s.length;
        if (s.c == u'#')
            break;
    }
    QString out = text.left(at);
    qsizetype runStart = at;
    const auto endRun = [&](qsizetype runEnd) {
        QString run = text.mid(runStart, runEnd - runStart);
        out += run.contains(QLatin1Char('.')) ? run.replace(tokenShape(), kRedacted) : run;
    };
    while (at < text.size()) {
        const Spelled s = spelledAt(text, at);
        if (s.length != 1 || !isTokenCharacter(s.c)) {
            endRun(at);
            out += QStringView(text).mid(at, s.length);
            runStart = at + s.length;
        }
        at += s.length;
    }
    endRun(at);
    return out;
}

// A URL, or a query on its own, written in free text: masked in place, so that every character that is
// not part of a secret stays as it was written.
QString maskUrlText(QStringView url)
{
    // Values first: a value may run past the end of an authority, and the authority is then read as
    // its masked form will be read again.
    return maskFragmentTokens(maskUserInfo(maskItemValues(url)));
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
    // An absolute URL (its scheme may be cut off), or a query written on its own ("?vrm-token=..."), up
    // to a blank, a control character or a quote; punctuation that ends a sentence is not part of it.
    thread_local const QRegularExpression url(
        QStringLiteral("(?:(?:[A-Za-z][A-Za-z0-9+.-]*)?://"
                       "|\\?)(?:[^\\s\\x00-\\x1f\\x7f\"'<>`]*[^\\s\\x00-\\x1f\\x7f\"'<>`,.;:)\\]])?"));
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator matches = url.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += maskUrlText(match.capturedView());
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
