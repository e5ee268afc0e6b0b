// File names that pages suggest for their downloads: the rules must give a name that stays in the
// download folder, is stable under the rules again, can always be made unique, and shows as it is:
// no control character and no invisible format character (a bidi override, an isolate, a mark).
#include "webconsole/downloadfilename.h"

#include <QList>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString suggested = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = DownloadFileName::sanitized(suggested);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || DownloadFileName::sanitized(name) != name)
        std::abort();
    for (const char32_t c : name.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            std::abort();
    }
    int calls = 0;
    const QString free = DownloadFileName::unique(name, [&](const QString&) { return ++calls <= 3; });
    if (free == name || DownloadFileName::sanitized(free) != free)
        std::abort();
    return 0;
}
