#include "core/masking/prompts.h"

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

// Words that say what a credential is like rather than what it is: "the password is incorrect" stays.
bool isVerdictWord(QStringView word)
{
    static const QStringList& verdicts = *new QStringList([] {
        QStringList words;
        for (const char* word :
            { "a", "an", "the", "not", "no", "now", "too", "still", "already", "being", "set", "unset", "empty",
                "blank", "missing", "absent", "present", "required", "needed", "optional", "invalid", "incorrect",
                "wrong", "valid", "correct", "expired", "revoked", "null", "nil", "none", "undefined", "ok", "okay",
                "true", "false", "weak", "strong", "short", "long", "stored", "saved", "sent", "known", "unknown",
                "changed", "reset", "locked", "hidden", "masked", "redacted", "encrypted", "hashed", "used", "same",
                "different", "shown", "given", "accepted", "rejected", "ready", "pending", "configured", "unconfigured",
                "available", "unavailable", "provided", "supplied", "defined", "enabled", "disabled", "refreshed",
                "renewed", "rotated", "due", "about", "going", "to", "in", "of", "for", "from", "on", "off" })
            words << QString::fromLatin1(word);
        return words;
    }());
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); })
        && verdicts.contains(word.toString().toLower());
}

// Whether the words that end at `end` (one, or the two of "API key", "verification code") name a
// credential, blanks before `end` skipped.
bool credentialWordsBefore(QStringView text, qsizetype end)
{
    // Charged nothing: the blanks and the word before a blank that is a mark hold no other such blank, so that the
    // readings of a line's marks read each character once.
    while (end > 0 && isBlank(text[end - 1].unicode()))
        --end;
    qsizetype start = end;
    while (start > 0 && isProseWordCharacter(text[start - 1].unicode()))
        --start;
    if (start == end)
        return false;
    if (isCredentialNameAsWritten(text.mid(start, end - start)))
        return true;
    return endsInQualifiedNoun(text.mid(start, end - start)) && qualifiedByWordBefore(text, start, end);
}

// A value of prose from `from`: in quotes or backticks, or the next word without the punctuation that ends
// a sentence; none when it is a word that says what the credential is like.
Span proseValue(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    while (from < size && isBlank(text[from].unicode()) && spend(1))
        ++from;
    if (from >= size)
        return { from, from };
    if (const Span quoted = quotedValue(text, from, false); quoted.end > from)
        return quoted;
    const QChar open = text[from];
    if (open == QLatin1Char('`')) {
        qsizetype close = from + 1;
        while (close < size && text[close] != open && text[close] != QLatin1Char('\n') && spend(1))
            ++close;
        return { from + 1, close };
    }
    qsizetype end = from;
    while (end < size && !endsFreeTextValue(text[end].unicode()) && !escapedBlankAt(text, end) && spend(1))
        ++end;
    while (end > from && endsSentence(text[end - 1].unicode()) && spend(1))
        --end;
    if (isVerdictWord(text.mid(from, end - from)))
        return { end, end };
    return { from, end };
}

} // namespace

Span proseValueAt(QStringView text, qsizetype at, int* netrc)
{
    const qsizetype size = text.size();
    const char16_t c = text[at].unicode();
    if (isBlank(c)) {
        if (at + 2 >= size || text[at + 1] != QLatin1Char('i') || text[at + 2] != QLatin1Char('s')
            || (at + 3 < size && !isBlank(text[at + 3].unicode()) && text[at + 3] != QLatin1Char(':'))
            || !credentialWordsBefore(text, at))
            return { at, at };
        qsizetype from = at + 3;
        if (from < size && text[from] == QLatin1Char(':'))
            ++from;
        return proseValue(text, from);
    }
    if (c == u'`') {
        qsizetype before = at;
        while (before > 0 && isBlank(text[before - 1].unicode()) && spend(1))
            --before;
        if (before > 0
            && (plainSeparator(text[before - 1].unicode()) == u':' || text[before - 1] == QLatin1Char('=')
                || text[before - 1] == QLatin1Char('-')))
            --before;
        else if (before >= 3 && text.mid(before - 3, 3) == QLatin1String(" is"))
            before -= 2;
        if (!credentialWordsBefore(text, before))
            return { at, at };
        return proseValue(text, at);
    }
    const QLatin1String password("password");
    if (c != u'p' || (at > 0 && !isBlank(text[at - 1].unicode()) && text[at - 1] != QLatin1Char('\n'))
        || !startsWithLatin1(text, at, password, Qt::CaseSensitive) || at + password.size() >= size
        || !isBlank(text[at + password.size()].unicode()))
        return { at, at };
    if (*netrc < 0) {
        *netrc = containsText(text, QLatin1String("machine ")) || containsText(text, QLatin1String("login "));
    }
    if (!*netrc)
        return { at, at };
    return proseValue(text, at + password.size());
}

QList<Span> proseSpans(const QString& text)
{
    QList<Span> spans;
    int netrc = -1;
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size && spend(1); ++at) {
        const char16_t c = text[at].unicode();
        if (!isBlank(c) && c != u'`' && c != u'p')
            continue;
        const Span value = proseValueAt(text, at, &netrc);
        if (value.end > value.start) {
            spans.append(value);
            at = value.end;
        }
    }
    return spans;
}

namespace {

// How far after a prompt its ":" may stand.
constexpr qsizetype kPromptChars = 160;

// The program's remark in place of an answer ("(cancelled)", "(no input)"): words of letters in brackets. A
// terminal echoes no typed password; the program notes what became of the prompt.
bool isRemark(QStringView answer)
{
    return answer.size() > 2 && answer.front() == QLatin1Char('(') && answer.back() == QLatin1Char(')')
        && std::all_of(answer.begin() + 1, answer.end() - 1,
            [](QChar c) { return (c.unicode() < 0x80 && c.isLetter()) || isBlank(c.unicode()); });
}

} // namespace

Found promptAnswerAt(QStringView text, qsizetype at, bool wholeAnswer)
{
    const quint32 rows = rowsStartingAt(text, at).first;
    if (rows == 0 || !startsWordAt(text, at))
        return {};
    for (size_t row = 0; row < std::size(kPrompts); ++row) {
        if (!(rows >> row & 1))
            continue;
        const QLatin1String words = latin(kPrompts[row]);
        if (!startsWithCaseless(text, at, words))
            continue;
        const qsizetype size = text.size();
        const qsizetype limit = std::min(size - 1, at + kPromptChars);
        // Charged for the most it reads, once.
        spend(std::max<qsizetype>(0, limit - at - words.size()));
        for (qsizetype colon = at + words.size(); colon < limit; ++colon) {
            // One test a character: only a ":", a line break and a backslash (an escaped one) are asked about.
            const char16_t c = text[colon].unicode();
            if (c != u':' && c != u'\n' && c != u'\r' && c != u'\\')
                continue;
            // A line break ends the prompt's line; asked here, not read to the line's end from each place.
            if (lineBreakAt(text, colon, u'\n') + lineBreakAt(text, colon, u'\r') > 0)
                return {};
            if (text[colon] != QLatin1Char(':')
                || !(isSpace(text[colon + 1].unicode()) || escapedBlankAt(text, colon + 1)))
                continue;
            const qsizetype lineStart = skipBlanks(text, colon + 1);
            qsizetype start = lineStart + lineBreakAt(text, lineStart, u'\r');
            start += lineBreakAt(text, start, u'\n');
            const bool nextLine = start > lineStart;
            start = skipBlanks(text, start);
            if (start >= size || lineBreakAt(text, start, u'\n') + lineBreakAt(text, start, u'\r') > 0)
                return {};
            // The first look asks only whether an answer follows: the line is read to its end once.
            if (!wholeAnswer)
                return { start, start + 1 };
            qsizetype answerEnd = lineEnd(text, start);
            while (answerEnd > start && isBlank(text[answerEnd - 1].unicode()) && spend(1))
                --answerEnd;
            for (qsizetype p = start; nextLine && p < answerEnd && spend(1); ++p) {
                if (isBlank(text[p].unicode()) || escapedBlankAt(text, p))
                    return {};
            }
            if (isRemark(text.sliced(start, answerEnd - start)))
                return {};
            return { start, answerEnd };
        }
        return {};
    }
    return {};
}

} // namespace Utils::Masking
