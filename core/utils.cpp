/*
 * Gathers small stateless helpers for geometry, drawing, files, hosts and text, along with a few
 * values built on first use. The drawing part has two caches: svgRenderer() keeps one parsed
 * renderer per path, and renderSvg() uses it to keep one finished image per path, colour and size.
 * Neither cache is locked or emptied here, so the callers must share one thread and use a limited
 * set of sizes and colours.
 */
#include "core/utils.h"

#include "core/environment.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>

#include <cstdint>
#include <map>

Q_LOGGING_CATEGORY(lcUtils, "Utils")

namespace Utils {

namespace {

// A function-local static is built on the first call and not while the program loads. The
// renderers sit behind unique_ptr, so a pointer handed out stays valid as the map grows.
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

    // The outline runs clockwise from the left edge, just above the bottom-left corner. Each
    // arcTo() takes the square around the whole circle, hence the 2 * radius; angles count
    // counter-clockwise from three o'clock, so the top-left arc goes from 180 to 90 degrees with a
    // sweep of -90. A zero radius adds no arc and leaves a sharp corner.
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

// The smaller side ratio is stretched until nothing of the target stays bare. A 200x100 source on
// a 100x100 target has s = 2 and t = 1, which gives 200x100 at (-50, 0): the overhang is shared by
// both sides. Both heights must be non-zero, as they are divisors.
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

// The counterpart of fitRect(): the same 200x100 source in a 100x100 target gives 100x50 at (0,
// 25), with bare strips above and below. Here too the heights must be non-zero.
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
    // The map key is the setting's value and the first inner string is the text shown; they can
    // differ, as "RightControl" and "Right Ctrl" do. QMap sorts by key, so iteration begins with
    // the left-hand pair and not in the order written here.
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
    // A file that cannot be loaded gets an entry too: the result is a renderer that is not valid,
    // not a null pointer, and the file is not tried again.
    if (it == cache.end())
        it = cache.emplace(path, std::make_unique<QSvgRenderer>(path)).first;
    return it->second.get();
}

QImage renderSvg(const QString& path, const QColor& color, const QSizeF& size)
{
    QSvgRenderer* renderer = svgRenderer(path);
    // isEmpty() is already true when one side is zero or negative, so a size with only a width
    // falls back to the file's own size.
    const QSizeF drawSize = size.isEmpty() ? QSizeF(renderer->defaultSize()) : size;
    // For opaque blue at 24 by 24 the key is the path followed by "#ff0000ff24x24". The alpha is
    // part of it, and sizes that agree in six significant digits share one image.
    const QString key = path + color.name(QColor::HexArgb)
        + QStringLiteral("%1x%2").arg(
            QString::number(drawSize.width(), 'g', 6), QString::number(drawSize.height(), 'g', 6));
    auto& cache = tintedImageCache();
    const auto cached = cache.constFind(key);
    if (cached != cache.constEnd())
        return *cached;

    // The image has whole pixels, rounded from drawSize, while the drawing area keeps the
    // fractions.
    QImage image(drawSize.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), drawSize);
    renderer->render(&painter, area);
    // SourceIn takes the fill's colour and multiplies its alpha by what is already drawn. The SVG
    // thus serves as a mask: its own colours vanish and its smooth edges remain.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(area, color);
    // The painter must release the image before the cache shares it.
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
    // An empty file also gives an empty string; only the log tells it from a failed read.
    return QString::fromUtf8(file.readAll());
}

bool isWritableFolder(const QString& path)
{
    const QFileInfo folder(path);
    return !path.isEmpty() && folder.isDir() && folder.isWritable();
}

QStringList allowedDomains()
{
    // The list is split once and then kept. "a.com; b.com;" gives two entries. Empty pieces must
    // go, because isAllowedHost() would turn one into the suffix "." and accept every host that
    // ends in a dot.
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
    // The host alone decides; scheme and port play no part. A URL without a host, such as a
    // relative one, is refused.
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

QString formatByteSize(qint64 bytes)
{
    constexpr qint64 kKB = 1024;
    constexpr qint64 kMB = kKB * 1024;
    constexpr qint64 kGB = kMB * 1024;
    // The unit reaches this lambda as a plain variable, so QT_TRANSLATE_NOOP at the calls marks
    // the texts for the translation tools and translate() looks them up at run time.
    const auto format = [](double value, const char* unit) {
        return QStringLiteral("%1 %2").arg(QString::number(value, 'f', 2), QCoreApplication::translate("Utils", unit));
    };
    // The unit is chosen before rounding: 1536 gives "1.50 KB", while 1048575, one byte short of a
    // megabyte, gives "1024.00 KB".
    if (bytes >= kGB)
        return format(double(bytes) / double(kGB), QT_TRANSLATE_NOOP("Utils", "GB"));
    if (bytes >= kMB)
        return format(double(bytes) / double(kMB), QT_TRANSLATE_NOOP("Utils", "MB"));
    if (bytes >= kKB)
        return format(double(bytes) / double(kKB), QT_TRANSLATE_NOOP("Utils", "KB"));
    return QStringLiteral("%1 %2").arg(bytes).arg(QCoreApplication::translate("Utils", "B"));
}

// The timer comes back stopped and without a parent, so the returned pointer is its sole owner.
std::unique_ptr<QTimer> makeSingleShotTimer(int intervalMs)
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setInterval(intervalMs);
    return timer;
}

bool isOctober31()
{
    // Read once, so that month and day belong to the same local date even at midnight.
    const QDate today = QDate::currentDate();
    return today.month() == 10 && today.day() == 31;
}

} // namespace Utils
