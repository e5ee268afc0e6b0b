#pragma once

#include "core/cornerradii.h"
#include "core/logmasking.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QPainterPath>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>

class QSvgRenderer;

Q_DECLARE_LOGGING_CATEGORY(lcUtils)

// One choice of host key: its display text and the Windows virtual-key codes pressed together.
struct HostKeyInfo
{
    QString displayName;
    QList<quint32> virtualKeys;

    bool operator==(const HostKeyInfo&) const = default;
};

// Free helpers of the console that do not depend on the operating system. Main thread only.
namespace Utils {

QIcon applicationIcon();

QPainterPath roundedRectPath(const QRect& rect, const CornerRadii& radii);
// The rectangle of the source's aspect ratio that covers the target, centred on it, in the
// target's own coordinates.
QRectF fitRect(const QRectF& source, const QRectF& target);
// The largest rectangle of the source's aspect ratio inside the target, centred on it.
QRectF fitRectInside(const QRectF& source, const QRectF& target);

// Ends the process with an access violation, for testing the crash handler.
void crashTest();

// Host-key choices keyed by the value of the host-key setting.
QMap<QString, HostKeyInfo> hostKeyOptions();

// The cached renderer of an SVG file; the cache keeps ownership.
QSvgRenderer* svgRenderer(const QString& path);
// The SVG drawn at the size (its own size when empty) and tinted in the colour; cached.
QImage renderSvg(const QString& path, const QColor& color, const QSizeF& size);

// "rgba(r,g,b,a)" with every channel from 0 to 255, as style sheets read it.
QString colorToCss(const QColor& color);

// The whole file as UTF-8 text; empty (and logged) when it cannot be read.
QString readFile(const QString& path);

// A folder that exists and that this process may create files in (a read-only mount counts as not).
bool isWritableFolder(const QString& path);

// The domains whose hosts the console may open, from the build configuration.
QStringList allowedDomains();
// True when the URL's host is an allowed domain or a sub-domain of one ("localhost" only in
// developer mode).
bool isAllowedHost(const QUrl& url);

// The log's masking (sanitizeUrlForLog, sanitizeTextForLog) is declared in core/logmasking.h.

QString formatByteSize(qint64 bytes);
std::unique_ptr<QTimer> makeSingleShotTimer(int intervalMs);
bool isOctober31();

} // namespace Utils
