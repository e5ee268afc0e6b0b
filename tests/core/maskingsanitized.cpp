// The masking, the attribute reading and the log text writer built from their own sources with AddressSanitizer
// and UndefinedBehaviorSanitizer, every report ending the run: lines made from the masking's tables (names,
// separators and values; key formats in their places; programs and their options, SQL, prompts; the hostile
// lines' shapes, and the lines whose readings a count of the masking's steps does not see; a public scanner's secrets
// in every context; secrets before the first place that may start one) and every input of the log text fuzz target's
// corpus and saved crashes are read with a line's whole work and again with almost none, so that every reading's stop
// is reached too. A line whose reading takes more than kLineLimitSeconds of processor time ends the run, named, so
// that a reading that does not end fails the suite rather than holding it.
//
// maskingsanitized <folder or file>...   exits 0 and says how many lines it read; a finding ends it at once

#include "core/credentialfamilies.h"
#include "core/credentialwords.h"
#include "core/keyformats.h"
#include "core/logattributes.h"
#include "core/logmasking.h"
#include "core/logtext.h"
#include "core/masking/budget.h"

#include "fuzz/logtextchecks.h"
#include "scannerpreset.h"
#include "support/hostilelines.h"
#include "support/keybodies.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

// Far above what any line of these takes under the sanitizers (a few hundred ms at most), far below the suite's
// limit for the whole run.
constexpr double kLineLimitSeconds = 20;
// The size of the lines made from the shapes that a count of the masking's steps does not see: long enough that
// their readings run into their loops, short enough that all of them read in a few seconds under the sanitizers.
constexpr qsizetype kUncountedSize = 1500;

int gFailures = 0;

void fail(const char* what, const QString& text, const QStringList& readings = {})
{
    ++gFailures;
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(text.left(200)));
    for (const QString& reading : readings)
        std::fprintf(stderr, "  read as: %s\n", qPrintable(reading.left(200)));
}

// What sanitizeTextForLog made of a line, and the work it took.
struct Masked
{
    QString text;
    Utils::MaskingWork work;
    bool spent() const { return work.used > work.budget; }
};

// One line through the masking, the attribute reading and the writer.
Masked read(const QString& text)
{
    const QString masked = Utils::sanitizeTextForLog(text);
    const Utils::MaskingWork work = Utils::lastMaskingWork();
    if (!LogTextChecks::onlyMarksReplaced(text, masked))
        fail("more than marks replaced", text);
    if (!Utils::mayHoldSecret(text) && Utils::maskSecrets(text) != text)
        fail("the first look let by a line the masking changes", text);
    if (!LogTextChecks::addressKeepsItsPlace(text))
        fail("an address that does not name the same place once masked", text);
    const QString written = LogText::written(masked);
    if (LogText::writtenSize(masked) < written.toUtf8().size())
        fail("the writer's size short of what it writes", text);
    if (!Logging::extractAttributes(Logging::outsideText(text)).second.isEmpty())
        fail("attributes read from outside text", text);
    if (!LogTextChecks::attributesOnlyWhereWritten(text))
        fail("attributes read where no list wrote them", text);
    Logging::extractAttributes(text);
    return { masked, work };
}

// Every line twice: with a line's work, and with almost none. Both readings, and what a line whose reading spent its
// work is written as, keep nothing that the whole reading masks.
void readBoth(const QString& name, const QString& text)
{
    const LogTextChecks::LineWatch::Reading watched(name, text);
    const QString whole = read(text).text;
    const QString asSpent = Utils::maskWhenWorkSpent(text);
    if (asSpent != text && !Utils::mayHoldSecret(text))
        fail("a line without a place for a secret masked when its work is spent", text);
    if (!LogTextChecks::spentKeepsOnlyWhatTheWholeKeeps(text, whole, asSpent, true))
        fail("a line written as one that spent its work keeps what its whole reading masks", text, { whole, asSpent });
    const LogTextChecks::AlmostNoWork none;
    const Masked spent = read(text);
    if (!LogTextChecks::spentKeepsOnlyWhatTheWholeKeeps(text, whole, spent.text, spent.spent()))
        fail("a line read with almost no work keeps what its whole reading masks", text, { whole, spent.text });
}

// Lines made from the masking's tables, and the hostile lines.
int readTables()
{
    int lines = 0;
    QString name;
    const auto line = [&](const QString& text) {
        readBoth(name, text);
        ++lines;
    };
    const QStringList separators = { "=", ": ", "\":\"", " is ", "%3D", "\\u003d", "&#61;", "\n: ", "\\n=", "\uFF1A" };
    name = QStringLiteral("a credential's name, a separator and a value");
    for (const auto& row : Utils::CredentialWords::kWordParts) {
        const QString part = QString::fromLatin1(row.part);
        for (const QString& separator : separators)
            line(QStringLiteral("sent ") + part + separator + QStringLiteral("SECRET1 done"));
    }
    name = QStringLiteral("a key format in a place");
    for (const Utils::KeyFormats::Key& key : Utils::KeyFormats::kKeys) {
        const QString written = QString::fromLatin1(key.prefix) + TestSupport::keyBody(key.body, key.minimum + 6);
        for (const char* place : { "%1", "ask%1", "\\e[31m%1", "^[[31m%1", "\u009b31m%1", "v2%1", "<!--%1-->" })
            line(QString::fromUtf8(place).arg(written));
    }
    name = QStringLiteral("a program and its password option");
    for (const auto& row : Utils::CredentialFamilies::kCommandPasswords) {
        const QString program = QString::fromLatin1(row.program.data(), qsizetype(row.program.size()));
        const QString option = QString::fromLatin1(row.option.data(), qsizetype(row.option.size()));
        line(program + QLatin1Char(' ') + option + QStringLiteral(" SECRET1 x"));
        line(program + QLatin1Char(' ') + option + QStringLiteral("SECRET1"));
        line(QStringLiteral("[\"") + program + QStringLiteral("\", \"") + option + QStringLiteral("\", \"SECRET1\"]"));
    }
    name = QStringLiteral("SQL that sets a password");
    for (const auto& row : Utils::CredentialFamilies::kSqlPasswords)
        line(QString::fromLatin1(row.words.data(), qsizetype(row.words.size())) + QStringLiteral(" 'SECRET1';"));
    name = QStringLiteral("a prompt");
    for (const auto prompt : Utils::CredentialFamilies::kPrompts)
        line(QString::fromLatin1(prompt.data(), qsizetype(prompt.size())) + QStringLiteral(": SECRET1"));
    TestSupport::HostileLines::forEachGenerated(120, [&](const QString& shape, const auto& text) {
        name = shape;
        line(text());
    });
    // The shapes whose readings a count of the masking's steps does not see, and addresses of many items.
    for (const auto& made : { TestSupport::HostileLines::uncounted(kUncountedSize),
             TestSupport::HostileLines::addresses(kUncountedSize) }) {
        for (const auto& hostile : made) {
            name = hostile.name;
            line(hostile.text);
        }
    }
    // Secrets before the first place that may start one, before a tail that the little work does not reach.
    const QString tail = TestSupport::HostileLines::blocks(
        { { QStringLiteral("--password "), 1 }, { QStringLiteral("\n"), 1 }, { QStringLiteral("--password "), 1 } },
        600, QStringLiteral("=x"));
    for (const auto& secret : TestSupport::HostileLines::valuesBeforeTheirPlace(tail)) {
        name = secret.name;
        line(secret.text);
    }
    // A public scanner's secrets after every context a line may put before them.
    name = QStringLiteral("a public scanner's secret in a context");
    for (const ScannerPreset::Rule& rule : ScannerPreset::kRules)
        ScannerPreset::forEachLine(rule, [&](const QString& text, const ScannerPreset::Sample&) { line(text); });
    return lines;
}

int readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail("cannot read", path);
        return 0;
    }
    readBoth(path, QString::fromUtf8(file.readAll()));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    LogTextChecks::LineWatch::start(kLineLimitSeconds);
    int lines = readTables();
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!QFileInfo(arg).isDir()) {
            inputs += readFile(arg);
            continue;
        }
        QDirIterator files(arg, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            inputs += readFile(files.next());
    }
    std::printf("read %d lines of the tables and %d inputs, twice each: %d findings\n", lines, inputs, gFailures);
    return gFailures == 0 && inputs > 0 ? 0 : 1;
}
