/*
 * Lists the graphics cards found below a DRM directory of sysfs as property maps. displayAdapters
 * picks the card entries, and readAdapter fills one map for each from the device's uevent file,
 * its driver link and the first usable output. Values that cannot be found stay in the map as null
 * variants, so a reader finds the same keys for every card.
 */
#include "platform/displayadapters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Platform {

namespace {

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Capped at 64 KiB. A missing or unreadable file gives an empty array, which callers treat
    // like an absent value.
    return file.read(64 * 1024);
}

QMap<QByteArray, QByteArray> readUevent(const QString& path)
{
    QMap<QByteArray, QByteArray> values;
    for (const QByteArray& line : readSmallFile(path).split('\n')) {
        const int eq = line.indexOf('=');
        // Lines without a key before the equals sign are skipped. "DRIVER=i915" is stored as
        // DRIVER with the value i915.
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1).trimmed());
    }
    return values;
}

QVariant textOrNull(const QByteArray& text)
{
    return text.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(text));
}

// The current mode of the first connected output of the card, e.g. "1920x1080".
bool currentResolution(const QDir& root, const QString& card, quint32& width, quint32& height)
{
    // There is no end anchor, so a suffix is tolerated: "1920x1080i" gives 1920 and 1080.
    static const QRegularExpression mode(QStringLiteral("^(\\d+)x(\\d+)"));
    // The hyphen in the pattern keeps outputs of card10 from being taken for those of card1.
    const QStringList outputs
        = root.entryList({ card + QStringLiteral("-*") }, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& output : outputs) {
        const QString dir = root.filePath(output);
        if (readSmallFile(dir + QStringLiteral("/status")).trimmed() != "connected")
            continue;
        // Only the first line of the mode list counts. A connected output with an empty list is
        // passed over and the next one is tried.
        const QByteArray firstMode = readSmallFile(dir + QStringLiteral("/modes")).split('\n').value(0);
        const auto match = mode.match(QString::fromLatin1(firstMode));
        if (match.hasMatch()) {
            width = match.captured(1).toUInt();
            height = match.captured(2).toUInt();
            return true;
        }
    }
    return false;
}

QVariantMap readAdapter(const QDir& root, const QString& card)
{
    const QString device = root.filePath(card) + QStringLiteral("/device");
    const auto uevent = readUevent(device + QStringLiteral("/uevent"));
    // Without a DRIVER entry, the last component of the driver link's target serves as the name.
    const QByteArray driver = uevent.value(
        "DRIVER", QFileInfo(device + QStringLiteral("/driver")).symLinkTarget().section(QLatin1Char('/'), -1).toUtf8());
    const QByteArray pciId = uevent.value("PCI_ID");

    QVariantMap adapter;
    adapter.insert(QStringLiteral("Name"), textOrNull(driver.isEmpty() ? card.toUtf8() : driver));
    // Inserted as null first and overwritten only if an output reports a mode.
    adapter.insert(QStringLiteral("CurrentVerticalResolution"), QVariant());
    adapter.insert(QStringLiteral("CurrentHorizontalResolution"), QVariant());
    quint32 width = 0;
    quint32 height = 0;
    if (currentResolution(root, card, width, height)) {
        adapter.insert(QStringLiteral("CurrentHorizontalResolution"), width);
        adapter.insert(QStringLiteral("CurrentVerticalResolution"), height);
    }
    adapter.insert(QStringLiteral("CurrentRefreshRate"), QVariant());
    adapter.insert(QStringLiteral("CurrentNumberOfColors"), QVariant());
    adapter.insert(QStringLiteral("DeviceID"), card);
    // This path is absolute and does not follow drmRoot. Drivers without a version file give null.
    adapter.insert(QStringLiteral("DriverVersion"),
        textOrNull(driver.isEmpty()
                ? QByteArray()
                : readSmallFile(QStringLiteral("/sys/module/") + QString::fromUtf8(driver) + QStringLiteral("/version"))
                      .trimmed()));
    adapter.insert(QStringLiteral("DriverDate"), QVariant());
    adapter.insert(QStringLiteral("InstalledDisplayDrivers"), textOrNull(driver));
    // The MODALIAS string is preferred; the plain PCI id stands in when it is absent.
    adapter.insert(QStringLiteral("PNPDeviceID"), textOrNull(uevent.value("MODALIAS", pciId)));
    adapter.insert(QStringLiteral("VideoProcessor"), textOrNull(pciId));
    return adapter;
}

} // namespace

QList<QVariantMap> displayAdapters(const QString& drmRoot)
{
    // The anchors leave out outputs such as card0-HDMI-A-1 and render nodes such as renderD128.
    static const QRegularExpression cardName(QStringLiteral("^card\\d+$"));
    const QDir root(drmRoot);
    QList<QVariantMap> adapters;
    // Sorting is by text, so card10 comes before card2.
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (cardName.match(entry).hasMatch())
            adapters << readAdapter(root, entry);
    }
    return adapters;
}

} // namespace Platform
