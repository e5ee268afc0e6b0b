// Lines that the web engine and pages log (console messages, the engine's reports quoting URLs):
// masked before they reach the log file and the remote logger.
#include "core/logmasking.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

namespace {

const QString kMark = QStringLiteral("---REDACTED---");

// The masked text is the text with some parts replaced by the mark, and nothing else changed.
bool onlyMarksReplaced(const QString& text, const QString& masked)
{
    const QStringList kept = masked.split(kMark);
    if (!text.startsWith(kept.first()))
        return false;
    qsizetype at = kept.first().size();
    for (qsizetype i = 1; i + 1 < kept.size(); ++i) {
        const qsizetype found = text.indexOf(kept[i], at);
        if (found < 0)
            return false;
        at = found + kept[i].size();
    }
    return kept.size() == 1 ? at == text.size() : text.size() - kept.last().size() >= at && text.endsWith(kept.last());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString masked = Utils::sanitizeTextForLog(text);
    if (!onlyMarksReplaced(text, masked))
        __builtin_trap();
    // The cheap look that lets most lines pass unread never lets through a line the masking changes.
    if (!Utils::mayHoldSecret(text) && Utils::maskSecrets(text) != text)
        __builtin_trap();
    // What is masked stays masked, and nothing else changes, when a line passes the mask again.
    if (Utils::sanitizeTextForLog(masked) != masked)
        __builtin_trap();
    return 0;
}
