// The masking, the attribute reading and the log text writer built from their own sources with AddressSanitizer
// and UndefinedBehaviorSanitizer, every report ending the run: lines made from the masking's tables (names,
// separators and values; key formats in their places; programs and their options, SQL, prompts; the hostile
// lines' shapes; a public scanner's secrets in every context) and every input of the log text fuzz target's corpus and
// saved crashes are read with a line's whole work and again with almost none, so that every reading's stop is reached
// too.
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

int gFailures = 0;

void fail(const char* what, const QString& text)
{
    ++gFailures;
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(text.left(200)));
}

// One line through the masking, the attribute reading and the writer.
void read(const QString& text)
{
    const QString masked = Utils::sanitizeTextForLog(text);
    if (!LogTextChecks::onlyMarksReplaced(text, masked))
        fail("more than marks replaced", text);
    if (!Utils::mayHoldSecret(text) && Utils::maskSecrets(text) != text)
        fail("the first look let by a line the masking changes", text);
    const QString spent = Utils::maskWhenWorkSpent(text);
    if (spent != text && !Utils::mayHoldSecret(text))
        fail("a line without a place for a secret masked when its work is spent", text);
    const QString written = LogText::written(masked);
    if (LogText::writtenSize(masked) < written.toUtf8().size())
        fail("the writer's size short of what it writes", text);
    if (!Logging::extractAttributes(Logging::outsideText(text)).second.isEmpty())
        fail("attributes read from outside text", text);
    if (!LogTextChecks::attributesOnlyWhereWritten(text))
        fail("attributes read where no list wrote them", text);
    Logging::extractAttributes(text);
}

// Every line twice: with a line's work, and with almost none.
void readBoth(const QString& text)
{
    Utils::Masking::kWorkPerCharacter = 100;
    Utils::Masking::kWorkPerLine = 200000;
    read(text);
    Utils::Masking::kWorkPerCharacter = 0;
    Utils::Masking::kWorkPerLine = 40;
    read(text);
}

// Lines made from the masking's tables.
int readTables()
{
    int lines = 0;
    const auto line = [&](const QString& text) {
        readBoth(text);
        ++lines;
    };
    const QStringList separators = { "=", ": ", "\":\"", " is ", "%3D", "\\u003d", "&#61;", "\n: ", "\\n=", "\uFF1A" };
    for (const auto& row : Utils::CredentialWords::kWordParts) {
        const QString part = QString::fromLatin1(row.part);
        for (const QString& separator : separators)
            line(QStringLiteral("sent ") + part + separator + QStringLiteral("SECRET1 done"));
    }
    for (const Utils::KeyFormats::Key& key : Utils::KeyFormats::kKeys) {
        const QString written = QString::fromLatin1(key.prefix) + TestSupport::keyBody(key.body, key.minimum + 6);
        for (const char* place : { "%1", "ask%1", "\\e[31m%1", "^[[31m%1", "\u009b31m%1", "v2%1", "<!--%1-->" })
            line(QString::fromUtf8(place).arg(written));
    }
    for (const auto& row : Utils::CredentialFamilies::kCommandPasswords) {
        const QString program = QString::fromLatin1(row.program.data(), qsizetype(row.program.size()));
        const QString option = QString::fromLatin1(row.option.data(), qsizetype(row.option.size()));
        line(program + QLatin1Char(' ') + option + QStringLiteral(" SECRET1 x"));
        line(program + QLatin1Char(' ') + option + QStringLiteral("SECRET1"));
        line(QStringLiteral("[\"") + program + QStringLiteral("\", \"") + option + QStringLiteral("\", \"SECRET1\"]"));
    }
    for (const auto& row : Utils::CredentialFamilies::kSqlPasswords)
        line(QString::fromLatin1(row.words.data(), qsizetype(row.words.size())) + QStringLiteral(" 'SECRET1';"));
    for (const auto prompt : Utils::CredentialFamilies::kPrompts)
        line(QString::fromLatin1(prompt.data(), qsizetype(prompt.size())) + QStringLiteral(": SECRET1"));
    TestSupport::HostileLines::forEachGenerated(120, [&](const QString&, const auto& text) { line(text()); });
    // A public scanner's secrets after every context a line may put before them.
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
    readBoth(QString::fromUtf8(file.readAll()));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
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
