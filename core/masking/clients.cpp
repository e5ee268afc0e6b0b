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
#include <atomic>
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
    while (end < size && !endsFreeTextValue(text[end].unicode()) && !escapedBlankAt(text, end) && spend(1))
        ++end;
    return { from, end };
}

// Where the blanks that end at `at` start.
qsizetype blanksStart(QStringView text, qsizetype at)
{
    while (at > 0 && isBlank(text[at - 1].unicode()) && spend(1))
        --at;
    return at;
}

// What ends a flow list's bare item ("[login, -p, <v>]"): its "," or "]", or its line's end.
bool endsBareItem(char16_t c)
{
    return c == u',' || c == u']' || c == u'\n' || c == u'\r';
}

// Where the value of an argument list's item that starts at `item` and is read to `end` ends: at `end`, but
// for a flow list's bare item, whose "," or "]" ends it.
qsizetype listItemEnd(QStringView text, qsizetype item, qsizetype end)
{
    const qsizetype open = blanksStart(text, item);
    if (isQuote(text[item].unicode()) || text[item] == QLatin1Char('\\') || open == 0
        || (text[open - 1] != QLatin1Char('[') && text[open - 1] != QLatin1Char(',')))
        return end;
    for (qsizetype at = item; at < end && spend(1); ++at) {
        if (endsBareItem(text[at].unicode()))
            return at;
    }
    return end;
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
            while (from < size && isBlank(text[from].unicode()) && spend(1))
                ++from;
        else if (from < size)
            return { nameEnd, nameEnd };
        const Span value = wordValue(text, from);
        const qsizetype colon = text.mid(value.start, value.end - value.start).indexOf(QLatin1Char(':'));
        if (colon < 0)
            return { value.end, value.end };
        return { value.start + colon + 1, value.end };
    }
    if (twoDashes || !option.startsWith(QLatin1Char('p')) || name + 1 >= size || isBlank(text[name + 1].unicode()))
        return { nameEnd, nameEnd };
    if (*clientNamed < 0) {
        *clientNamed = containsText(text, QLatin1String("mysql")) || containsText(text, QLatin1String("mariadb"));
    }
    if (!*clientNamed)
        return { nameEnd, nameEnd };
    // The value bare or in its quotes ("-p'<v>'", "-p\"<v>\"", as a shell script quotes what it holds).
    const Span value = wordValue(text, name + 1);
    return value.end > value.start ? value : Span { nameEnd, nameEnd };
}

// Whether an option's name is a credential's. A line of many options names the same few again and again: the
// last name asked is kept with its answer.
bool optionNamesCredential(QStringView name)
{
    struct Asked
    {
        std::array<char16_t, 32> chars;
        qsizetype size = -1;
        bool answer = false;
    };
    thread_local Asked last;
    if (name.size() > qsizetype(last.chars.size()))
        return isCredentialNameAsWritten(name);
    if (last.size == name.size() && std::equal(name.utf16(), name.utf16() + name.size(), last.chars.cbegin()))
        return last.answer;
    last.answer = isCredentialNameAsWritten(name);
    std::copy(name.utf16(), name.utf16() + name.size(), last.chars.begin());
    last.size = name.size();
    return last.answer;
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
    while ((nameEnd < size
               && (isAsciiLetterOrDigit(text[nameEnd].unicode()) || text[nameEnd] == QLatin1Char('-')
                   || text[nameEnd] == QLatin1Char('_')))
        && spend(1))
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
        item >= 0 && optionNamesCredential(text.mid(name, nameEnd - name))) {
        Span value = wordValue(text, item - backslashesBefore(text, item));
        value.end = listItemEnd(text, item, value.end);
        return value.end > value.start && text[value.start] != QLatin1Char('-') ? value : Span { item, item };
    }
    if (nameEnd >= size || !isBlank(text[nameEnd].unicode())
        || !optionNamesCredential(text.mid(name, nameEnd - name)))
        return commandPasswordAt(text, name, nameEnd, twoDashes, clientNamed);
    qsizetype value = nameEnd;
    while (value < size && isBlank(text[value].unicode()) && spend(1))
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
    for (const char16_t* dash = std::find(chars, end, u'-'); dash != end && spend(1);) {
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

// For each row of the command table, where its program is first named in the text, as its words, +2 (where its
// last word ends); 1 when nowhere: one reading of the text for all rows. A program is
// named as a command line or an argument list writes it: by its path, with ".exe", in capitals, its words
// apart ("docker --config <dir> login", "[\"docker\", \"login\"]").
void searchPrograms(QStringView text, FirstLook& look)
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
    {
        look.searched = true;
        look.argumentLists = 0;
        std::fill(look.programAt.begin(), look.programAt.end(), 1);
        std::fill(look.programInCapitals.begin(), look.programInCapitals.end(), false);
        // For each row, the word of its program read next and where the one before it ended.
        std::array<std::pair<int, qsizetype>, std::tuple_size_v<decltype(FirstLook::programAt)>> progress {};
        for (qsizetype at = 0; at < text.size() && spend(1); ++at) {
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
        look.namedRowCount = 0;
        for (size_t row = 0; row < std::size(kCommandPasswords); ++row) {
            if (look.programAt[row] >= 2)
                look.namedRows[look.namedRowCount++] = static_cast<unsigned char>(row);
        }
    }
}

// Where the program of a row is first named (as above), the text searched at the first question.
inline qsizetype programAt(QStringView text, size_t row, FirstLook& look)
{
    if (!look.searched)
        searchPrograms(text, look);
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
    // An escaped blank starts with a backslash: only there is it asked for.
    while ((end < text.size() && text[end].unicode() > 0x20 && !isQuote(text[end].unicode())
               && (text[end] != QLatin1Char('\\') || !escapedBlankAt(text, end)))
        && spend(1))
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
    while (before > 0 && isBlank(text[before - 1].unicode()) && spend(1))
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
        while (before > 0 && isBlank(text[before - 1].unicode()) && spend(1))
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
    while (dash > 0 && isBlank(text[dash - 1].unicode()) && spend(1))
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
    if (at == 0 || !isQuote(text[at - 1].unicode())) {
        // A flow list's bare item ("[login, -p, <v>]"): the next item after its ",".
        if (const qsizetype open = blanksStart(text, at);
            open > 0 && (text[open - 1] == QLatin1Char('[') || text[open - 1] == QLatin1Char(','))) {
            const qsizetype comma = skipBlanks(text, after);
            if (comma >= text.size() || text[comma] != QLatin1Char(','))
                return -1;
            const qsizetype item = skipBlanks(text, comma + 1);
            return item < text.size() && !endsBareItem(text[item].unicode()) ? item : -1;
        }
        return nextBlockItem(text, at, after);
    }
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
        return nextBlockItem(text, at - 1, close + 1); // a block list's quoted item ("- \"-p\"")
    return quoteAfterEscapes(skipBlanks(text, comma + 1));
}

// A container manifest writes a program and its arguments as two lists, "command" and "args", in either order
// ("args:" over "- login", "- -p", "- <v>", then "command:" over "- docker"; each a block or a flow list): an
// option that is an item of an "args" list belongs to the program that the two lists spell, the command's
// items and then the arguments before the option.

// Where the line after the one that `at` stands on starts; the text's end when none does.
qsizetype nextLineStart(QStringView text, qsizetype at)
{
    qsizetype next = lineEnd(text, at);
    next += lineBreakAt(text, next, u'\r');
    return next + lineBreakAt(text, next, u'\n');
}

// Whether a line ends at `at`: at a line break, written or as an escape, or at the text's end. Asked where a
// line's end is the question, so that a long line is not read to its end for it.
bool lineEndsAt(QStringView text, qsizetype at)
{
    return at >= text.size() || lineBreakAt(text, at, u'\n') > 0 || lineBreakAt(text, at, u'\r') > 0;
}

// Where the line before the one that starts at `lineStart` starts; -1 when none does.
qsizetype previousLineStart(QStringView text, qsizetype lineStart)
{
    qsizetype at = lineStart;
    if (at >= 2 && lineBreakAt(text, at - 2, u'\n') == 2)
        at -= 2;
    else if (at >= 1 && text[at - 1] == QLatin1Char('\n'))
        --at;
    else
        return -1;
    if (at >= 2 && lineBreakAt(text, at - 2, u'\r') == 2)
        at -= 2;
    else if (at >= 1 && text[at - 1] == QLatin1Char('\r'))
        --at;
    while (at > 0 && !startsLineAt(text, at) && spend(1))
        --at;
    return at;
}

// A mapping's key as the first thing on its line but a list item's "- " ("args:", "\"args\":", "- args:"):
// where its line starts, the column of its name (or its quote) and where its value starts past the ":" and
// its blanks.
struct Key
{
    qsizetype lineStart = -1;
    qsizetype column = 0;
    qsizetype value = -1;
    // A member of a flow mapping on one line ("{\"args\": [...], \"command\": [...]}"), its name's place as its
    // line's start.
    bool inFlow = false;
};

// The key `word` whose name starts at `at`, bare or quoted; a value of -1 when none stands there.
Key keyAt(QStringView text, qsizetype at, QLatin1String word)
{
    const qsizetype size = text.size();
    if (at + word.size() > size || text.sliced(at, word.size()) != word)
        return {};
    qsizetype start = at;
    qsizetype after = at + word.size();
    if (start > 0 && isQuote(text[start - 1].unicode())) {
        const QChar quote = text[--start];
        if (after >= size || text[after] != quote)
            return {};
        ++after;
    }
    after = skipBlanks(text, after);
    if (after >= size || text[after] != QLatin1Char(':'))
        return {};
    // Only blanks and a list item's "- " stand before the key on its line, or a flow mapping's "{" or ",".
    qsizetype lineStart = blanksStart(text, start);
    if (lineStart > 0 && (text[lineStart - 1] == QLatin1Char('{') || text[lineStart - 1] == QLatin1Char(',')))
        return { start, 0, skipBlanks(text, after + 1), true };
    if (lineStart < start && lineStart > 0 && text[lineStart - 1] == QLatin1Char('-'))
        lineStart = blanksStart(text, lineStart - 1);
    if (!startsLineAt(text, lineStart))
        return {};
    return { lineStart, start - lineStart, skipBlanks(text, after + 1) };
}

// The key `word` as the first thing on the line that starts at `line`, at `column`.
Key keyOnLine(QStringView text, qsizetype line, QLatin1String word, qsizetype column)
{
    const qsizetype first = skipBlanks(text, line);
    if (first - line != column || first >= text.size())
        return {};
    return keyAt(text, first + (isQuote(text[first].unicode()) ? 1 : 0), word);
}

// The items of the list that stands as a key's value from `from` (a flow list "[...]" on its line, or a block
// list on the lines after the key's, its "- " at the key's column or deeper), read no further than `limit`;
// `end` is set to where the list ends. Empty when no list stands there.
QList<Span> listItemsAt(QStringView text, qsizetype from, qsizetype column, qsizetype limit, qsizetype* end)
{
    QList<Span> items;
    const qsizetype size = std::min(text.size(), limit);
    if (from < size && text[from] == QLatin1Char('[')) {
        for (qsizetype at = skipBlanks(text, from + 1); at < size && spend(1);) {
            Span item = quotedValue(text, at, false);
            if (item.end > at) {
                // Past the closing quote and its escapes.
                const QChar quote = text[item.start - 1];
                at = item.end;
                while (at < size && text[at] == QLatin1Char('\\') && spend(1))
                    ++at;
                if (at >= size || text[at] != quote)
                    return {};
                ++at;
            } else {
                item = { at, at };
                while (item.end < size && !endsBareItem(text[item.end].unicode()) && spend(1))
                    ++item.end;
                at = item.end;
                while (item.end > item.start && isBlank(text[item.end - 1].unicode()) && spend(1))
                    --item.end;
            }
            items.append(item);
            at = skipBlanks(text, at);
            if (at < size && text[at] == QLatin1Char(']')) {
                *end = at + 1;
                return items;
            }
            if (at >= size || text[at] != QLatin1Char(','))
                return {};
            at = skipBlanks(text, at + 1);
        }
        return {};
    }
    // A block list: nothing but the line's end after the key.
    if (!lineEndsAt(text, from))
        return {};
    qsizetype dashColumn = -1;
    for (qsizetype line = nextLineStart(text, from); line < size && spend(1); line = nextLineStart(text, line)) {
        const qsizetype dash = skipBlanks(text, line);
        if (dash + 1 >= size || text[dash] != QLatin1Char('-') || !isBlank(text[dash + 1].unicode())
            || dash - line < column || (dashColumn >= 0 && dash - line != dashColumn))
            break;
        dashColumn = dash - line;
        const qsizetype start = skipBlanks(text, dash + 1);
        const qsizetype lineEnds = std::min(lineEnd(text, start), size);
        Span item = quotedValue(text, start, false);
        if (item.end == start) {
            item = { start, lineEnds };
            while ((item.end > item.start && (isBlank(text[item.end - 1].unicode()) || text[item.end - 1] == u'\r'))
                && spend(1))
                --item.end;
        }
        items.append(item);
        *end = lineEnds;
    }
    return items;
}

// Where a flow mapping's value that starts at `at` ends, read no further than `limit`: past its closing quote,
// past the bracket that closes it (over the strings it holds), or at the "," or "}" after a bare one.
qsizetype flowValueEnd(QStringView text, qsizetype at, qsizetype limit)
{
    int depth = 0;
    while (at < limit && spend(1)) {
        const char16_t c = text[at].unicode();
        if (c == u'"' || c == u'\'') {
            const Span quoted = quotedValue(text, at, false);
            if (quoted.end >= limit || text[quoted.end] != QChar(c))
                return limit;
            at = quoted.end + 1;
            if (depth == 0)
                return at;
        } else if (opensBracket(c)) {
            ++depth;
            ++at;
        } else if (closesBracket(c)) {
            if (depth == 0)
                return at;
            ++at;
            if (--depth == 0)
                return at;
        } else if (depth == 0 && c == u',') {
            return at;
        } else {
            ++at;
        }
    }
    return limit;
}

// The items of the "command" list that follows, in the same flow mapping on its line, an "args" list that ends
// at `from`; read no further than `limit`. Empty when none does.
QList<Span> flowCommandAfter(QStringView text, qsizetype from, qsizetype limit)
{
    static const QLatin1String command("command");
    for (qsizetype stop = from; stop < limit && spend(1); ++stop) {
        if (lineEndsAt(text, stop)) {
            limit = stop;
            break;
        }
    }
    for (qsizetype at = skipBlanks(text, from); at < limit && text[at] == QLatin1Char(',') && spend(1);) {
        at = skipBlanks(text, at + 1);
        const qsizetype name = at < limit && isQuote(text[at].unicode()) ? at + 1 : at;
        if (const Key key = keyAt(text, name, command); key.value >= 0 && key.inFlow && key.value < limit) {
            qsizetype end = key.value;
            return text[key.value] == QLatin1Char('[') ? listItemsAt(text, key.value, 0, limit, &end) : QList<Span> {};
        }
        // Past another member: its name, its ":" and its value.
        if (name > at) {
            at = flowValueEnd(text, at, limit);
        } else {
            while (at < limit && text[at] != QLatin1Char(':') && !isBlank(text[at].unicode())
                && text[at] != QLatin1Char(',') && text[at] != QLatin1Char('}') && spend(1))
                ++at;
        }
        at = skipBlanks(text, at);
        if (at >= limit || text[at] != QLatin1Char(':'))
            return {};
        at = skipBlanks(text, flowValueEnd(text, skipBlanks(text, at + 1), limit));
    }
    return {};
}

// The items of the "command" list of the mapping whose "args" key stands at `column` on the line that starts
// at `argsLine`, its list ending at `argsEnd`: a key at the same column on a line after the list, or before
// the key, no line between standing left of it (which would end the mapping), and no further than `floor`
// back and `limit` on. Empty when the mapping has none.
QList<Span> commandOf(
    QStringView text, qsizetype argsLine, qsizetype argsEnd, qsizetype column, qsizetype floor, qsizetype limit)
{
    static const QLatin1String command("command");
    const auto itemsOf = [&](const Key& key, qsizetype until) {
        qsizetype end = key.value;
        return listItemsAt(text, key.value, column, until, &end);
    };
    for (qsizetype line = nextLineStart(text, argsEnd); line < limit && spend(1); line = nextLineStart(text, line)) {
        const qsizetype first = skipBlanks(text, line);
        if (first >= limit || lineEndsAt(text, first) || first - line > column)
            continue;
        if (first - line < column)
            break;
        if (const Key key = keyOnLine(text, line, command, column); key.value >= 0)
            return itemsOf(key, limit);
    }
    for (qsizetype line = previousLineStart(text, argsLine); line >= floor && spend(1);
         line = previousLineStart(text, line)) {
        const qsizetype first = skipBlanks(text, line);
        if (lineEndsAt(text, first) || first - line > column)
            continue;
        if (first - line < column
            && !(first + 1 < text.size() && text[first] == QLatin1Char('-') && isBlank(text[first + 1].unicode())
                && skipBlanks(text, first + 1) - line == column))
            break;
        qsizetype name = skipBlanks(text, first + (text[first] == QLatin1Char('-') ? 1 : 0));
        name += name < text.size() && isQuote(text[name].unicode()) ? 1 : 0;
        if (const Key key = keyAt(text, name, command); key.value >= 0 && key.column == column)
            return itemsOf(key, argsLine);
        if (first - line < column)
            break; // the mapping's first key, after its item's "- "
    }
    return {};
}

// An "args" list that a "command" list of its mapping completes: the items of each, and for the rows asked
// where their program stands whole among them (-1 when it does not).
struct ArgumentList
{
    QList<Span> arguments;
    QList<Span> command;
    QList<std::pair<size_t, qsizetype>> programEnds;
};

// The argument lists of the text read last on this thread, and which reading they are. Kept apart from the
// first look's state, which is made for every line and is dearer to make with them.
struct ArgumentLists
{
    quint64 reading = 0;
    QList<ArgumentList> lists;
};

ArgumentLists& argumentLists()
{
    thread_local ArgumentLists lists;
    return lists;
}

// Every "args" list of the text that a "command" list of its mapping completes, read once, by where they start.
// Each is read no further than the next "args" key, and its command sought no further than that or the key
// before, nor farther than a program's words may stand apart: the text is read a bounded number of times.
void readArgumentLists(QStringView text, QList<ArgumentList>& lists)
{
    static const QLatin1String args("args");
    QList<Key> keys;
    for (qsizetype at = text.indexOf(args); at >= 0 && spend(1); at = text.indexOf(args, at + args.size())) {
        if (const Key key = keyAt(text, at, args); key.value >= 0)
            keys.append(key);
    }
    qsizetype previous = 0;
    for (qsizetype i = 0; i < keys.size() && spend(1); ++i) {
        const Key& key = keys[i];
        const qsizetype limit = i + 1 < keys.size() ? keys[i + 1].lineStart : text.size();
        if (key.inFlow && (key.value >= text.size() || text[key.value] != QLatin1Char('[')))
            continue;
        qsizetype end = key.value;
        QList<Span> arguments = listItemsAt(text, key.value, key.column, limit, &end);
        const qsizetype floor = std::max(previous, key.lineStart - kProgramWordsGap);
        previous = std::max(end, key.value);
        if (arguments.isEmpty())
            continue;
        QList<Span> command = key.inFlow
            ? flowCommandAfter(text, end, std::min(limit, end + kProgramWordsGap))
            : commandOf(text, key.lineStart, end, key.column, floor, std::min(limit, end + kProgramWordsGap));
        if (command.isEmpty())
            continue;
        lists.append({ std::move(arguments), std::move(command), {} });
    }
}

// Whether the item from `item.start` to `item.end` is the word of a program's name (the first one also after
// a folder's path, or with ".exe").
bool itemIsWord(QStringView text, Span item, QLatin1String word, bool first)
{
    qsizetype start = item.start;
    if (first) {
        for (qsizetype at = item.start; at < item.end && spend(1); ++at) {
            if (text[at] == QLatin1Char('/') || text[at] == QLatin1Char('\\'))
                start = at + 1;
        }
    }
    return start < item.end && programWordEnd(text, start, word, first) == item.end;
}

// Where the program of a row stands whole in a command and its arguments, read as one list of words, its words
// in their order, others between them (a wrapper before it, global options): at the first argument when the
// command names it all, after the argument that ends it otherwise; -1 when they do not name it.
qsizetype programEndIn(QStringView text, const ArgumentList& list, size_t row)
{
    QList<QLatin1String> words;
    const QLatin1String program = latin(kCommandPasswords[row].program);
    for (qsizetype start = 0; start < program.size() && spend(1);) {
        qsizetype end = program.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = program.size();
        words.append(program.sliced(start, end - start));
        start = end + 1;
    }
    qsizetype named = 0;
    for (const Span& item : list.command) {
        if (named < words.size() && itemIsWord(text, item, words[named], named == 0))
            ++named;
    }
    if (named == words.size())
        return list.arguments.first().start;
    for (const Span& item : list.arguments) {
        if (itemIsWord(text, item, words[named], named == 0) && ++named == words.size())
            return item.end;
    }
    return -1;
}

// The "args" list of which the option at `at` starts an item, when a "command" list completes it; null when none.
ArgumentList* argumentListOf(QStringView text, qsizetype at, FirstLook& look)
{
    static std::atomic<quint64> readings { 0 };
    programAt(text, 0, look); // the text's search, which starts the reading of its lists
    ArgumentLists& store = argumentLists();
    if (look.argumentLists == 0 || look.argumentLists != store.reading) {
        store.lists = {};
        store.reading = look.argumentLists = ++readings;
        readArgumentLists(text, store.lists);
    }
    const QList<ArgumentList>& lists = store.lists;
    const auto list = std::upper_bound(lists.cbegin(), lists.cend(), at,
        [](qsizetype place, const ArgumentList& candidate) { return place < candidate.arguments.first().start; });
    if (list == lists.cbegin())
        return nullptr;
    const QList<Span>& items = std::prev(list)->arguments;
    const auto option = std::lower_bound(
        items.cbegin(), items.cend(), at, [](const Span& item, qsizetype place) { return item.start < place; });
    if (option == items.cend() || option->start != at)
        return nullptr;
    return &store.lists[std::prev(list) - lists.cbegin()];
}

// Whether the command and arguments of a list name the program of a row before the option at `at`.
bool namesProgramBefore(QStringView text, ArgumentList& list, size_t row, qsizetype at)
{
    const auto asked = std::find_if(list.programEnds.cbegin(), list.programEnds.cend(),
        [&](const std::pair<size_t, qsizetype>& known) { return known.first == row; });
    const qsizetype end = asked != list.programEnds.cend() ? asked->second : programEndIn(text, list, row);
    if (asked == list.programEnds.cend())
        list.programEnds.append({ row, end });
    return end >= 0 && end <= at;
}

// How a client's option of the table is written at `at`: as the table writes it, or in capitals (which stands
// for it where its program is written in capitals: "DOCKER LOGIN -P <v>", as a line that is all capitals
// writes it), or not at all.
enum class OptionWritten : char
{
    Not,
    AsTable,
    InCapitals,
};

OptionWritten optionWrittenAt(QStringView text, qsizetype at, QLatin1String option)
{
    const QStringView written = text.sliced(at, option.size());
    if (written == option)
        return OptionWritten::AsTable;
    return std::none_of(written.begin(), written.end(), [](QChar c) { return c.isLower(); })
            && startsWithCaseless(written, 0, option)
        ? OptionWritten::InCapitals
        : OptionWritten::Not;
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
    // An option starts a word, or a flow list's bare item ("[-p, <v>]").
    const bool optionStart = at == 0 || text[at - 1].unicode() <= 0x20 || isQuote(text[at - 1].unicode())
        || text[at - 1] == QLatin1Char('[') || text[at - 1] == QLatin1Char(',');
    if (!optionStart || at + 1 >= size || text[at + 1].unicode() >= 128)
        return {};
    // The rows by their option's first two characters ("/" options in any case), in the table's order, each with
    // the place of its option among the bucket's own: many rows share an option ("-p"), which is read once.
    struct OptionRow
    {
        size_t row;
        size_t option;
    };
    struct Bucket
    {
        QList<OptionRow> rows;
        QList<QLatin1String> options;
        // Each row's option among the bucket's, -1 for a row not in it.
        std::array<qsizetype, std::size(kCommandPasswords)> optionOfRow;
    };
    static const std::array<std::array<Bucket, 128>, 2>& byOption = *new std::array<std::array<Bucket, 128>, 2>([] {
        std::array<std::array<Bucket, 128>, 2> table;
        for (auto& buckets : table) {
            for (Bucket& bucket : buckets)
                bucket.optionOfRow.fill(-1);
        }
        for (size_t row = 0; row < std::size(kCommandPasswords); ++row) {
            const std::string_view option = kCommandPasswords[row].option;
            if (option.size() < 2)
                continue;
            Bucket& bucket = table[option[0] == '/'][asciiLower(char16_t(option[1])) & 127];
            qsizetype known = bucket.options.indexOf(latin(option));
            if (known < 0) {
                known = bucket.options.size();
                bucket.options.append(latin(option));
            }
            bucket.rows.append({ row, size_t(known) });
            bucket.optionOfRow[row] = known;
        }
        return table;
    }());
    if (c != u'-' && c != u'/')
        return {};
    const Bucket& bucket = byOption[c == u'/'][asciiLower(text[at + 1].unicode()) & 127];
    // How each of the bucket's options is written here, read once: most places stand for none.
    std::array<OptionWritten, std::size(kCommandPasswords)> written;
    bool anyWritten = false;
    for (qsizetype i = 0; i < bucket.options.size() && spend(1); ++i) {
        const QLatin1String option = bucket.options[i];
        written[i] = at + option.size() > size ? OptionWritten::Not
            : c == u'/' ? (startsWithCaseless(text, at, option) ? OptionWritten::AsTable : OptionWritten::Not)
                        : optionWrittenAt(text, at, option);
        anyWritten = anyWritten || written[i] != OptionWritten::Not;
    }
    if (!anyWritten)
        return {};
    // The program of an argument list is the one its command and arguments name; of a command line, the one named
    // before the option.
    ArgumentList* const list = argumentListOf(text, at, look);
    // Outside an argument list only a row whose program the line names can stand: those are read, few as they
    // are, in the table's order, in place of every row of the bucket.
    const qsizetype rowsRead = list ? bucket.rows.size() : look.namedRowCount;
    for (qsizetype i = 0; i < rowsRead && spend(1); ++i) {
        const size_t row = list ? bucket.rows[i].row : look.namedRows[i];
        const qsizetype optionIndex = list ? qsizetype(bucket.rows[i].option) : bucket.optionOfRow[row];
        if (optionIndex < 0)
            continue;
        const OptionWritten standing = written[optionIndex];
        if (standing == OptionWritten::Not)
            continue;
        const qsizetype named = programAt(text, row, look);
        if (standing == OptionWritten::InCapitals && (named < 2 || !look.programInCapitals[row]))
            continue;
        if (list ? !namesProgramBefore(text, *list, row, at) : named - 2 > at || named < 2)
            continue;
        const CommandPassword& command = kCommandPasswords[row];
        const QLatin1String option = bucket.options[optionIndex];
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
        Found value = commandWord(text, from);
        if (item >= 0 || attached)
            value.end = listItemEnd(text, attached ? at : from, value.end);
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
