// Lines that the web engine and pages log (console messages, the engine's reports quoting URLs):
// masked before they reach the log file and the remote logger, and written to the file so that no
// line of theirs reads as a record of the console's, nor as attributes of one, and no control character
// of theirs reaches it raw. Each line is read with its whole work and again with almost none (the target builds
// the masking with its work settable), and a line whose reading does not end is a finding (LogTextChecks::LineWatch).
#include "core/logging.h"
#include "core/logmasking.h"
#include "core/pagelog.h"
#include "fuzz/logtextchecks.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QString>

namespace {

// Far above what any line of a mebibyte takes, as the fuzzer's own limit for an input (fuzz/options/log_text.options).
constexpr double kLineLimitSeconds = 20;

// The written text read back: each \xHH the character it stands for, each CR LF and tab a line feed.
QString readBack(const QString& written)
{
    static const QRegularExpression hexEscape(QStringLiteral("^x[0-9A-Fa-f]{2}$"));
    QString text;
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (written.mid(i, 3) == QLatin1String("\r\n\t")) {
            text += QLatin1Char('\n');
            i += 2;
        } else if (written[i] == QLatin1Char('\\') && written.mid(i + 1, 3).contains(hexEscape)) {
            text += QChar(written.mid(i + 2, 2).toUShort(nullptr, 16));
            i += 3;
        } else {
            text += written[i];
        }
    }
    return text;
}

// The text's line as the file holds it: the record's prefix, then the text with each line break (CR LF
// as one) as CR LF and a tab and none at the end, every other control but tab as \xHH; no other CR or
// LF, nor any other control. Read back, it is the text.
bool writtenAsOneRecord(const QString& text)
{
    static const QByteArray prefix = "[1970-01-01T00:00:00.000Z][Info][js]: ";
    const QByteArray line = Logging::formatLine(0, QtInfoMsg, "js", text);
    if (!line.startsWith(prefix))
        return false;
    const QString written = QString::fromUtf8(line.mid(prefix.size()));
    static const QRegularExpression anyControl(
        QStringLiteral("[\\x{0}-\\x{8}\\x{a}-\\x{1f}\\x{7f}-\\x{9f}\\x{2028}\\x{2029}]"));
    if (QString(written).remove(QLatin1String("\r\n\t")).contains(anyControl))
        return false;
    static const QRegularExpression anyBreak(QStringLiteral("\\r\\n|[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    QString expected = text;
    expected.replace(anyBreak, QStringLiteral("\n"));
    while (expected.endsWith(QLatin1Char('\n')))
        expected.chop(1);
    return readBack(written) == expected;
}

// Attributes come only from the console's own lists: text passed as outside text, or as a page's piece,
// reads as none, and a list of the input's two halves reads back as its one pair, escaped.
bool attributesOnlyFromLists(const QString& text)
{
    if (!Logging::extractAttributes(Logging::outsideText(text)).second.isEmpty())
        return false;
    if (!Logging::extractAttributes(Logging::pagePiece(text)).second.isEmpty())
        return false;
    const QString key = text.left(text.size() / 2);
    const QString value = text.mid(text.size() / 2);
    if (key.isEmpty() || value.isEmpty() || key.contains(QLatin1Char('=')))
        return true;
    QString message;
    QDebug(&message) << "text" << Logging::Attributes { { key, value } } << "after";
    const Logging::Attributes read = Logging::extractAttributes(message).second;
    return read.size() == 1 && read.first().first == Logging::outsideText(key)
        && read.first().second == Logging::outsideText(value);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    LogTextChecks::LineWatch::start(kLineLimitSeconds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString name = QStringLiteral("fuzz input");
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const LogTextChecks::LineWatch::Reading watched(name, text);
    const QString masked = Utils::sanitizeTextForLog(text);
    if (!LogTextChecks::onlyMarksReplaced(text, masked))
        __builtin_trap();
    // The cheap look that lets most lines pass unread never lets through a line the masking changes.
    if (!Utils::mayHoldSecret(text) && Utils::maskSecrets(text) != text)
        __builtin_trap();
    // What is masked stays masked, and nothing else changes, when a line passes the mask again.
    if (Utils::sanitizeTextForLog(masked) != masked)
        __builtin_trap();
    if (!writtenAsOneRecord(masked))
        __builtin_trap();
    if (!attributesOnlyFromLists(text))
        __builtin_trap();
    if (!LogTextChecks::attributesOnlyWhereWritten(text))
        __builtin_trap();
    if (!LogTextChecks::addressKeepsItsPlace(text))
        __builtin_trap();
    // What a line that spends its work is written as keeps nothing that its whole reading masks.
    if (!LogTextChecks::spentKeepsOnlyWhatTheWholeKeeps(text, masked, Utils::maskWhenWorkSpent(text), true))
        __builtin_trap();
#ifdef HALVARD_MASKING_WORK_SETTABLE
    // With almost no work every reading stops at its first charge: the line comes back masked from some place on,
    // or whole.
    const LogTextChecks::AlmostNoWork none;
    const QString spent = Utils::sanitizeTextForLog(text);
    const Utils::MaskingWork work = Utils::lastMaskingWork();
    if (!LogTextChecks::onlyMarksReplaced(text, spent)
        || !LogTextChecks::spentKeepsOnlyWhatTheWholeKeeps(text, masked, spent, work.used > work.budget))
        __builtin_trap();
    if (!LogTextChecks::addressKeepsItsPlace(text) || !writtenAsOneRecord(spent))
        __builtin_trap();
#endif
    return 0;
}
