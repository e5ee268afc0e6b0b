#include "core/masking/clients.h"

#include "core/credentialfamilies.h"
#include "core/masking/names.h"
#include "core/masking/text.h"
#include "core/masking/words.h"

#include <QChar>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Utils::Masking {

using namespace CredentialFamilies;

namespace {

// The value of a command line's option named for a credential ("--password <v>", "-token <v>",
// "--api-key '<v>'"), when an option starts at `at`: its span, or an empty span at the end of what was
// read. Options start a word and their values are the next word, so that each word is read once. The
// "--password=<v>" form is an item of free text.
// The rest of a command line's word from `from`, its quotes left out.
Span wordValue(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    if (const Span quoted = quotedValue(text, from, false); quoted.end > from)
        return quoted;
    qsizetype end = from;
    while (end < size && !endsFreeTextValue(text[end].unicode()) && !escapedBlankAt(text, end))
        ++end;
    return { from, end };
}

// Command lines whose options carry a password in their own way: a transfer tool's "user:password"
// ("-u bob:<v>", "--user=bob:<v>", "-ubob:<v>", "--proxy-user bob:<v>") and a database client's password
// written against its option ("mysql -p<v>"; elsewhere "-p" is a port or a flag, so only on a line that
// names such a client). `clientNamed` keeps, for the text, whether it names one (-1 before the look).
Span commandPasswordAt(QStringView text, qsizetype name, qsizetype nameEnd, bool twoDashes, int* clientNamed)
{
    const qsizetype size = text.size();
    const QStringView option = text.mid(name, nameEnd - name);
    const bool userOption = twoDashes ? option == QLatin1String("user") || option == QLatin1String("proxy-user")
                                      : option.startsWith(QLatin1Char('u')) || option.startsWith(QLatin1Char('U'));
    if (userOption) {
        qsizetype from = nameEnd;
        if (!twoDashes && option.size() > 1)
            from = name + 1; // "-ubob:<v>"
        else if (from < size && text[from] == QLatin1Char('='))
            ++from;
        else if (from < size && isBlank(text[from].unicode()))
            while (from < size && isBlank(text[from].unicode()))
                ++from;
        else if (from < size)
            return { nameEnd, nameEnd };
        const Span value = wordValue(text, from);
        const qsizetype colon = text.mid(value.start, value.end - value.start).indexOf(QLatin1Char(':'));
        if (colon < 0)
            return { value.end, value.end };
        return { value.start + colon + 1, value.end };
    }
    if (twoDashes || !option.startsWith(QLatin1Char('p')) || name + 1 >= size || isBlank(text[name + 1].unicode())
        || endsFreeTextValue(text[name + 1].unicode()))
        return { nameEnd, nameEnd };
    if (*clientNamed < 0) {
        *clientNamed = containsText(text, QLatin1String("mysql")) || containsText(text, QLatin1String("mariadb"));
    }
    if (!*clientNamed)
        return { nameEnd, nameEnd };
    return wordValue(text, name + 1);
}

} // namespace

Span optionValueAt(QStringView text, qsizetype at, int* clientNamed)
{
    const qsizetype size = text.size();
    const auto wordStart = [&](qsizetype p) {
        return p == 0 || text[p - 1].unicode() <= 0x20 || text[p - 1] == QLatin1Char('"')
            || text[p - 1] == QLatin1Char('\'') || text[p - 1] == QLatin1Char('(') || text[p - 1] == QLatin1Char('[')
            || text[p - 1] == QLatin1Char(',');
    };
    if (text[at] != QLatin1Char('-') || !wordStart(at))
        return { at + 1, at + 1 };
    qsizetype name = at + 1;
    const bool twoDashes = name < size && text[name] == QLatin1Char('-');
    if (twoDashes)
        ++name;
    qsizetype nameEnd = name;
    while (nameEnd < size
        && (isAsciiLetterOrDigit(text[nameEnd].unicode()) || text[nameEnd] == QLatin1Char('-')
            || text[nameEnd] == QLatin1Char('_')))
        ++nameEnd;
    if (nameEnd == name || !isAsciiLetter(text[name].unicode()))
        return { nameEnd, nameEnd };
    // "-p<v>" of a database client, whatever its letters spell.
    if (!twoDashes && text[name] == QLatin1Char('p') && nameEnd > name + 1) {
        if (const Span value = commandPasswordAt(text, name, nameEnd, false, clientNamed); value.end > value.start)
            return value;
    }
    // An item of an argument list ("[\"mysql\", \"--password\", \"<v>\"]", "- --password" then "- <v>"): the
    // next item is its value, unless it is another option.
    if (const qsizetype item = optionListItem(text, at, nameEnd);
        item >= 0 && isCredentialNameAsWritten(text.mid(name, nameEnd - name))) {
        const Span value = wordValue(text, item - backslashesBefore(text, item));
        return value.end > value.start && text[value.start] != QLatin1Char('-') ? value : Span { item, item };
    }
    if (nameEnd >= size || !isBlank(text[nameEnd].unicode())
        || !isCredentialNameAsWritten(text.mid(name, nameEnd - name)))
        return commandPasswordAt(text, name, nameEnd, twoDashes, clientNamed);
    qsizetype value = nameEnd;
    while (value < size && isBlank(text[value].unicode()))
        ++value;
    if (value >= size || text[value] == QLatin1Char('-'))
        return { value, value };
    return wordValue(text, value);
}

QList<Span> optionValueSpans(const QString& text)
{
    QList<Span> spans;
    int clientNamed = -1;
    // The dashes found by hand: a line of many asks Qt's search once for each otherwise.
    const char16_t* chars = QStringView(text).utf16();
    const char16_t* const end = chars + text.size();
    for (const char16_t* dash = std::find(chars, end, u'-'); dash != end;) {
        const qsizetype at = dash - chars;
        const Span value = optionValueAt(text, at, &clientNamed);
        if (value.end > value.start)
            spans.append(value);
        dash = std::find(chars + std::max(value.end, at + 1), end, u'-');
    }
    return spans;
}

namespace {

// How far after a program's word its next word may stand: options of the program itself ("docker --config
// <dir> login"), as many as a CI job passes with their paths, or a container manifest's list punctuation
// ("command: [\"docker\"]\nargs: [\"login\""). Farther than any command line's options run.
constexpr qsizetype kProgramWordsGap = 1024;

// Whether a word of a program's name ends before `c`: a blank, a line's end, a quote (an argument list
// quotes each word, escaped in JSON inside a string), or the list's "," or "]".
bool endsProgramWord(char16_t c)
{
    return c <= 0x20 || isQuote(c) || c == u'\\' || c == u',' || c == u']';
}

// Where the word of a program's name ends when it stands at `at` in any case (the first one also with
// ".exe", or after a folder's path), -1 when it does not.
qsizetype programWordEnd(QStringView text, qsizetype at, QLatin1String word, bool first)
{
    if (!startsWithCaseless(text, at, word))
        return -1;
    qsizetype end = at + word.size();
    if (first && end + 4 <= text.size() && startsWithCaseless(text, end, QLatin1String(".exe")))
        end += 4;
    return end == text.size() || endsProgramWord(text[end].unicode()) ? end : -1;
}

// Where the program of a row of the command table is first named in the text, as its words, +2 (where its
// last word ends); 1 when nowhere. One reading of the text for all rows, at the first question. A program is
// named as a command line or an argument list writes it: by its path, with ".exe", in capitals, its words
// apart ("docker --config <dir> login", "[\"docker\", \"login\"]").
qsizetype programAt(QStringView text, size_t row, FirstLook& look)
{
    static_assert(std::size(kCommandPasswords) <= std::tuple_size_v<decltype(FirstLook::programAt)>);
    struct ProgramWord
    {
        size_t row;
        int index;
        QLatin1String word;
        bool last;
    };
    // Every word of every row's program, by its first letter.
    static const std::array<QList<ProgramWord>, 128>& wordsByLetter = *new std::array<QList<ProgramWord>, 128>([] {
        std::array<QList<ProgramWord>, 128> words;
        for (size_t r = 0; r < std::size(kCommandPasswords); ++r) {
            const QLatin1String program = latin(kCommandPasswords[r].program);
            int index = 0;
            for (qsizetype start = 0; start < program.size(); ++index) {
                qsizetype end = program.indexOf(QLatin1Char(' '), start);
                if (end < 0)
                    end = program.size();
                words[asciiLower(program[start].unicode()) & 127].append(
                    { r, index, program.sliced(start, end - start), end == program.size() });
                start = end + 1;
            }
        }
        return words;
    }());
    if (!look.searched) {
        look.searched = true;
        std::fill(look.programAt.begin(), look.programAt.end(), 1);
        std::fill(look.programInCapitals.begin(), look.programInCapitals.end(), false);
        // For each row, the word of its program read next and where the one before it ended.
        std::array<std::pair<int, qsizetype>, std::tuple_size_v<decltype(FirstLook::programAt)>> progress {};
        for (qsizetype at = 0; at < text.size(); ++at) {
            const char16_t c = text[at].unicode();
            if (c >= 0x80 || !QChar::isLetterOrNumber(c)
                || (at > 0
                    && (isWordCharacter(text[at - 1].unicode()) || text[at - 1] == QLatin1Char('-')
                        || text[at - 1] == QLatin1Char('.'))))
                continue;
            for (const ProgramWord& word : wordsByLetter[asciiLower(c) & 127]) {
                auto& [next, previousEnd] = progress[word.row];
                if (look.programAt[word.row] != 1
                    || (word.index > 0 && (word.index != next || at - previousEnd > kProgramWordsGap)))
                    continue;
                const qsizetype end = programWordEnd(text, at, word.word, word.index == 0);
                if (end < 0)
                    continue;
                if (word.index == 0) {
                    look.programInCapitals[word.row] = std::none_of(
                        text.begin() + at, text.begin() + end, [](QChar letter) { return letter.isLower(); });
                }
                if (word.last)
                    look.programAt[word.row] = end + 2;
                next = word.index + 1;
                previousEnd = end;
            }
        }
    }
    return look.programAt[row];
}

// The word of a command line from `from`, its quotes left out.
Found commandWord(QStringView text, qsizetype from)
{
    if (from < text.size() && (text[from] == QLatin1Char('"') || text[from] == QLatin1Char('\''))) {
        const Value value = valueInQuotes(text, from);
        return { value.start, value.end };
    }
    qsizetype end = from;
    while (end < text.size() && text[end].unicode() > 0x20 && !isQuote(text[end].unicode())
        && !escapedBlankAt(text, end))
        ++end;
    return { from, end };
}

// The password a client's option carries, when the option starts at `at` (or, for "user/<v>@db", when the
// "/" stands at `at`): its span, or an empty one.
// "user/<v>@db" after a program of the table's slashed rows, when the word's first "/" stands at `at`: the
// password, or an empty span. A "/" after another in its word is read back no further than that one.
Found slashPasswordAt(QStringView text, qsizetype at)
{
    qsizetype word = at;
    while (word > 0 && at - word < kNameChars && text[word - 1].unicode() > 0x20 && text[word - 1] != QLatin1Char('/'))
        --word;
    if (word == at || (word > 0 && text[word - 1].unicode() > 0x20))
        return {};
    qsizetype before = word;
    while (before > 0 && isBlank(text[before - 1].unicode()))
        --before;
    if (before == word)
        return {};
    // The program's own switches may stand before the logon ("sqlplus -s -L user/<v>@db"): a few, read back
    // a bounded way.
    for (int skipped = 0; skipped < 4; ++skipped) {
        qsizetype option = before;
        while (option > 0 && before - option < 16 && isWordCharacter(text[option - 1].unicode()))
            --option;
        if (option == before || option == 0 || text[option - 1] != QLatin1Char('-')
            || (option > 1 && text[option - 2].unicode() > 0x20))
            break;
        before = option - 1;
        while (before > 0 && isBlank(text[before - 1].unicode()))
            --before;
    }
    if (before >= 4 && startsWithCaseless(text, before - 4, QLatin1String(".exe")))
        before -= 4; // "sqlplus.exe user/<v>@db"
    for (const CommandPassword& command : kCommandPasswords) {
        const QLatin1String name = latin(command.program);
        if (command.carries != Carries::AfterSlash || before < name.size()
            || !startsWithCaseless(text, before - name.size(), name)
            || (before > name.size() && isWordCharacter(text[before - name.size() - 1].unicode())))
            continue;
        const Found value = commandWord(text, at);
        const qsizetype atSign = text.sliced(at, value.end - at).indexOf(QLatin1Char('@'));
        return { at + 1, atSign < 0 ? value.end : at + atSign };
    }
    return {};
}

// Whether a line starts at `at`: at the text's start or after a line break, written or as an escape.
bool startsLineAt(QStringView text, qsizetype at)
{
    return at == 0 || text[at - 1] == QLatin1Char('\n') || text[at - 1] == QLatin1Char('\r')
        || (at >= 2 && text[at - 1] == QLatin1Char('n') && escapedBlankAt(text, at - 2));
}

// An option written as an item of a YAML block list ("- --password" then "- <v>", as a container manifest's
// command and args write them), its "- " standing before `at` and its word ending at `after`: where the
// next item of the list, on the next line at the same indentation, starts; -1 when none does.
qsizetype nextBlockItem(QStringView text, qsizetype at, qsizetype after)
{
    const qsizetype size = text.size();
    qsizetype dash = at;
    while (dash > 0 && isBlank(text[dash - 1].unicode()))
        --dash;
    if (dash == at || dash == 0 || text[dash - 1] != QLatin1Char('-'))
        return -1;
    --dash;
    qsizetype lineStart = dash;
    while (lineStart > 0 && dash - lineStart < kNameChars && isBlank(text[lineStart - 1].unicode()))
        --lineStart;
    if (!startsLineAt(text, lineStart))
        return -1;
    qsizetype next = skipBlanks(text, after);
    next += lineBreakAt(text, next, u'\r');
    if (const qsizetype lineBreak = lineBreakAt(text, next, u'\n'); lineBreak > 0)
        next += lineBreak;
    else
        return -1;
    const qsizetype nextDash = skipBlanks(text, next);
    if (nextDash - next != dash - lineStart || nextDash + 1 >= size || text[nextDash] != QLatin1Char('-')
        || !isBlank(text[nextDash + 1].unicode()))
        return -1;
    const qsizetype item = skipBlanks(text, nextDash + 1);
    return item < size && lineEnd(text, item) > item ? item : -1;
}

// An option written as an item of an argument list ("'-p', '<v>'", "\"-p\",\"<v>\"", escaped in a JSON
// string too), its quote standing before `at` and closing at `after`: where the next item's quote stands;
// or of a YAML block list: where the next item starts. -1 when the option is no list's item.
qsizetype nextListItem(QStringView text, qsizetype at, qsizetype after)
{
    if (at == 0 || !isQuote(text[at - 1].unicode()))
        return nextBlockItem(text, at, after);
    const QChar quote = text[at - 1];
    const auto quoteAfterEscapes = [&](qsizetype p) {
        const qsizetype from = p;
        while (p < text.size() && p - from < 8 && text[p] == QLatin1Char('\\'))
            ++p;
        return p < text.size() && text[p] == quote ? p : -1;
    };
    const qsizetype close = quoteAfterEscapes(after);
    if (close < 0)
        return -1;
    const qsizetype comma = skipBlanks(text, close + 1);
    if (comma >= text.size() || text[comma] != QLatin1Char(','))
        return -1;
    return quoteAfterEscapes(skipBlanks(text, comma + 1));
}

// Whether a client's option of the table stands at `at`: as the table writes it, or in capitals where the
// program is written in capitals ("DOCKER LOGIN -P <v>"), as a line that is all capitals writes it.
bool optionStandsAt(QStringView text, qsizetype at, QLatin1String option, size_t row, FirstLook& look)
{
    const QStringView written = text.sliced(at, option.size());
    if (written == option)
        return true;
    return std::none_of(written.begin(), written.end(), [](QChar c) { return c.isLower(); })
        && startsWithCaseless(written, 0, option) && programAt(text, row, look) >= 2 && look.programInCapitals[row];
}

} // namespace

Found clientPasswordAt(QStringView text, qsizetype at, FirstLook& look)
{
    const qsizetype size = text.size();
    const char16_t c = text[at].unicode();
    if (c == u'/') {
        if (const Found value = slashPasswordAt(text, at); value.end > value.start)
            return value;
    }
    const bool optionStart = at == 0 || text[at - 1].unicode() <= 0x20 || isQuote(text[at - 1].unicode());
    if (!optionStart || at + 1 >= size || text[at + 1].unicode() >= 128)
        return {};
    // The rows by their option's first two characters ("/" options in any case): most marks start none.
    static const std::array<std::array<QList<size_t>, 128>, 2>& byOption
        = *new std::array<std::array<QList<size_t>, 128>, 2>([] {
              std::array<std::array<QList<size_t>, 128>, 2> table;
              for (size_t row = 0; row < std::size(kCommandPasswords); ++row) {
                  const std::string_view option = kCommandPasswords[row].option;
                  if (option.size() > 1)
                      table[option[0] == '/'][asciiLower(char16_t(option[1])) & 127].append(row);
              }
              return table;
          }());
    if (c != u'-' && c != u'/')
        return {};
    for (const size_t row : byOption[c == u'/'][asciiLower(text[at + 1].unicode()) & 127]) {
        const CommandPassword& command = kCommandPasswords[row];
        const QLatin1String option = latin(command.option);
        if (at + option.size() > size)
            continue;
        if (c == u'/' ? !startsWithCaseless(text, at, option) : !optionStandsAt(text, at, option, row, look))
            continue;
        const qsizetype after = at + option.size();
        const qsizetype item = nextListItem(text, at, after);
        const bool attached
            = item < 0 && after < size && text[after].unicode() > 0x20 && text[after] != QLatin1Char('=');
        if (attached && command.carries == Carries::NextWord)
            continue;
        if (!attached && command.carries == Carries::Attached)
            continue;
        if (attached && command.carries == Carries::AfterPercent && QChar::isLetterOrNumber(option.back().unicode())
            && option.size() > 2)
            continue; // "--username": another option
        // The option takes a value: the next word or list item is it, whatever it begins with ("-storepass -i0Te...").
        qsizetype from = attached ? after : item;
        if (!attached && item < 0) {
            from = after < size && text[after] == QLatin1Char('=') ? after + 1 : skipBlanks(text, after);
            if (from == after || from >= size)
                continue;
        }
        if (programAt(text, row, look) - 2 > at || programAt(text, row, look) < 2)
            continue;
        Found value = commandWord(text, from);
        if (command.carries == Carries::AfterPercent) {
            const qsizetype percent = text.sliced(value.start, value.end - value.start).indexOf(QLatin1Char('%'));
            if (percent < 0)
                continue;
            value.start += percent + 1;
        }
        if (value.end > value.start)
            return value;
    }
    return {};
}

qsizetype optionListItem(QStringView text, qsizetype at, qsizetype after)
{
    return nextListItem(text, at, after);
}

} // namespace Utils::Masking
