// The masking's driver: the public entry points of core/logmasking.h. Its first look passes a line over by a
// table of what wakes the readers and asks the readers' cheap "may start here" questions at the rest; for a line
// that passes, it folds the line (core/masking/fold.h), runs every reader over the folded text and then over the
// text as written (readLineOnce), each giving back spans, and masks them in place. Calls go one way: the driver
// includes the readers' rooms, a reader includes only the low rooms (text, words, names, ordinary, tokens) and
// the tables, never the driver or another reader.
//
// A new spelling of a name, key format, program, option, prompt or cookie is a row of a table: names in
// core/credentialwords.h, key formats in core/keyformats.h, programs, options, prompts, SQL and cookies in
// core/credentialfamilies.h. A new reader is a room of its own under core/masking/ (a header and a source, built
// by being there), giving back spans of the text it is given and naming beside itself what wakes it (Wakes), and
// one line in kReaders below; a new family is a line in kFamilies (core/masking/families.h) instead. The first
// look's table is made from those lines. At a mark that wakes a reader, the first look asks WrittenLook::readMark
// by the mark: a reader woken by a mark that no case there reads gets its question there.

#include "core/logmasking.h"

#include "core/masking/addresses.h"
#include "core/masking/budget.h"
#include "core/masking/clients.h"
#include "core/masking/families.h"
#include "core/masking/fold.h"
#include "core/masking/headers.h"
#include "core/masking/items.h"
#include "core/masking/keys.h"
#include "core/masking/names.h"
#include "core/masking/ordinary.h"
#include "core/masking/prompts.h"
#include "core/masking/records.h"
#include "core/masking/text.h"
#include "core/masking/tokens.h"

#include <QChar>
#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>
#include <QByteArray>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Utils::Masking {

namespace {

// Whether a value as written is only what opens an escaped value that the folded reading reads whole: the
// backslashes before the quote they escape ("-p \"<v>\""), a YAML block's indicator before an escaped line
// break or its comment ("password: |\n    <v>"). The folded reading masks the value they open, not them.
bool opensFoldedValue(QStringView text, const Span& span)
{
    const QStringView value = text.sliced(span.start, span.end - span.start);
    const QStringView after = text.sliced(span.end);
    if (std::all_of(value.begin(), value.end(), [](QChar c) { return c == QLatin1Char('\\'); }))
        return after.startsWith(QLatin1Char('"')) || after.startsWith(QLatin1Char('\''));
    if (value.size() > 3 || (value.front() != QLatin1Char('|') && value.front() != QLatin1Char('>'))
        || !std::all_of(value.begin() + 1, value.end(),
            [](QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('+') || c.isDigit(); }))
        return false;
    return after.startsWith(QLatin1String("\\n")) || after.startsWith(QLatin1String("\\r"))
        || after.startsWith(QLatin1String(" #"));
}

// The text with the spans masked, wherever several readers found them.
QString masked(const QString& text, QList<Span> spans)
{
    // A value masked already (as a line read again finds every one) is no ordinary value: not asked.
    spans.removeIf([&](const Span& span) {
        return span.end <= span.start || opensFoldedValue(text, span)
            || (QStringView(text).sliced(span.start, span.end - span.start) != kRedacted
                && isOrdinaryItemValue(text, span.start, span.end));
    });
    if (spans.isEmpty())
        return text;
    // Most readers give their spans in the line's order: sorted only when they do not.
    const auto before = [](const Span& a, const Span& b) { return a.start < b.start; };
    if (!std::is_sorted(spans.cbegin(), spans.cend(), before))
        std::sort(spans.begin(), spans.end(), before);
    QList<Span> merged;
    for (const Span& span : std::as_const(spans)) {
        if (!merged.isEmpty() && span.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, span.end);
        else
            merged.append(span);
    }
    return replaceSpans(text, merged, [](QStringView) { return kRedacted; });
}

// What the readings of one line gave, by how deep in its addresses they read and the text they read: a reading
// is a function of these alone, and a line read again to see that it is done reads much of what it read before
// (an address's decoded query, the line as written after a folded reading that found nothing new).
using Readings = QHash<std::pair<int, QString>, QString>;

QString maskOnce(const QString& text, int depth, Readings& readings);

// The "+" of a form's query is a blank; then every escape, as deep as URLs are followed.
QString decodedValue(QStringView value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('+', ' ');
    for (int round = 0; round < kMaxNestedUrls && bytes.contains('%'); ++round)
        bytes = QByteArray::fromPercentEncoding(bytes);
    return QString::fromUtf8(bytes);
}

// A piece of a URL may hide what the masking finds only once it is decoded (JSON, a header, an authority,
// all percent-encoded): the decoded value of an item, or a piece between the URL's separators that is no
// item (a path segment, a fragment holding JSON), is masked as free text, and where that finds a secret,
// the value or the piece is masked whole.
QString maskEncodedValues(const QString& url, int depth, Readings& readings)
{
    if (depth >= kMaxNestedUrls || (!url.contains(QLatin1Char('%')) && !url.contains(QLatin1Char('+'))))
        return url;
    QList<Span> spans;
    const qsizetype size = url.size();
    const auto endsPiece = [](char16_t c) { return c == u'/' || c == u'?' || isItemSeparator(c); };
    for (qsizetype start = 0; start < size && spend(1);) {
        qsizetype end = start;
        while (end < size && !endsPiece(url[end].unicode()) && url[end] != QLatin1Char('=') && spend(1))
            ++end;
        qsizetype valueStart = start;
        if (end < size && url[end] == QLatin1Char('=')) {
            // An item's value runs to the next separator of items, over any "/" and "?" it holds.
            valueStart = end + 1;
            end = valueStart;
            while (end < size && !isItemSeparator(url[end].unicode()) && spend(1))
                ++end;
        }
        const QStringView value = QStringView(url).mid(valueStart, end - valueStart);
        if (value.contains(QLatin1Char('%')) || value.contains(QLatin1Char('+'))) {
            const QString decoded = decodedValue(value);
            if (decoded != value && maskOnce(decoded, depth + 1, readings) != decoded)
                spans.append({ valueStart, end });
        }
        start = end + 1;
    }
    return replaceSpans(url, spans, [](QStringView) { return kRedacted; });
}

// A blank written as an escape ("7z%20x%20a.7z%20-p<v>", a query's "cmd=sqlplus+system/<v>@db") hides a
// client's option, and the address's "/" parts it from its program: the families read the address decoded
// (its escapes, and a query's "+", as what they stand for), and what they find is masked in place.
QString maskDecodedFamilies(const QString& url)
{
    if (!url.contains(QLatin1Char('%')) && !url.contains(QLatin1Char('+')))
        return url;
    // Written in place, a character at a time: the address may be the whole of a long line.
    QString decoded(url.size(), Qt::Uninitialized);
    QList<qsizetype> writtenAt(url.size() + 1); // where each decoded character stands in the address, then its end
    QChar* out = decoded.data();
    qsizetype* from = writtenAt.data();
    qsizetype length = 0;
    bool query = false;
    bool changed = false;
    for (qsizetype at = 0; at < url.size() && spend(1);) {
        Spelled s = spelledAt(url, at);
        // A byte of a character outside ASCII is left as written: the families read ASCII marks.
        if (s.length > 1 && s.c >= 0x80)
            s = { url[at].unicode(), 0, 1 };
        query = query || (s.c == u'?' && s.length == 1);
        const char16_t c = query && s.c == u'+' && s.length == 1 ? u' ' : s.c;
        changed = changed || c != url[at].unicode();
        out[length] = QChar(c);
        from[length++] = at;
        at += s.length;
    }
    if (!changed)
        return url;
    decoded.truncate(length);
    from[length] = url.size();
    QList<Span> spans;
    for (const auto& [start, end] : secrets(decoded))
        spans.append({ writtenAt[start], writtenAt[end] });
    return masked(url, spans);
}

QString maskUrls(const QString& text, int depth, Readings& readings)
{
    if (!text.contains(QLatin1Char('?')) && !containsText(text, QLatin1String("://")))
        return text;
    return replaceSpans(text, urlSpans(text),
        [&](QStringView url) { return maskEncodedValues(maskDecodedFamilies(maskUrlText(url)), depth, readings); });
}

// The families that real programs write, read by their tables (core/masking/families.h).
QList<Span> familySpans(const QString& text)
{
    QList<Span> spans;
    for (const auto& [start, end] : secrets(text))
        spans.append({ start, end });
    return spans;
}

// Keys of published formats and webhook addresses' keys, masked together.
QList<Span> keySpans(const QString& text)
{
    return bareKeySpans(text) + hookKeySpans(text);
}

// A reader's pass over a line: the line with what the reader finds masked.
using Pass = QString (*)(const QString& text, int depth, Readings& readings);

template <QList<Span> (*spans)(const QString&)> QString maskedBy(const QString& text, int, Readings&)
{
    return masked(text, spans(text));
}

template <QString (*mask)(const QString&)> QString maskedWith(const QString& text, int, Readings&)
{
    return mask(text);
}

struct Reader
{
    Wakes wakes;
    Pass pass;
};

// Every reader, in the order that they read a line, by what wakes it and its pass: a new reader is one line here.
// Keys first: their bodies hold what the other passes read as names and paths. The families' wakes are theirs
// (kFamilies), and keys of published formats wake by their table (keysByFirstCharacter).
constexpr Reader kReaders[] = {
    { kPrivateKeyWakes, maskedBy<privateKeySpans> },
    { kHookKeyWakes, maskedBy<keySpans> },
    { kUrlWakes, maskUrls },
    { kBareAuthorityWakes, maskedBy<bareAuthoritySpans> },
    { {}, maskedBy<familySpans> },
    { kAuthorizationWakes, maskedBy<authorizationSpans> },
    { kTextItemWakes, maskedBy<textItemSpans> },
    { kOptionValueWakes, maskedBy<optionValueSpans> },
    { kJsonMemberWakes, maskedBy<jsonMemberSpans> },
    { kProseWakes, maskedBy<proseSpans> },
    { kXmlElementWakes, maskedBy<xmlElementSpans> },
    { kPathSegmentWakes, maskedBy<pathSegmentSpans> },
    { kJwtWakes, maskedWith<maskJwts> },
};

static_assert(std::all_of(std::begin(kReaders), std::end(kReaders), [](const Reader& r) { return r.wakes.isAscii(); })
    && std::all_of(std::begin(kFamilies), std::end(kFamilies), [](const Wakes& w) { return w.isAscii(); }));

// Each pass is one plain reading of the line, and a line without its marks passes without a copy. Each is charged
// a step for each character of the line, whatever it finds there: a line read again and again spends its work.
QString readLineOnce(const QString& text, int depth, Readings& readings)
{
    QString out = text;
    for (const Reader& reader : kReaders) {
        if (!spend(out.size()))
            break;
        out = reader.pass(out, depth, readings);
    }
    return out;
}

// A text shorter than this is read again: its reading costs less than remembering it.
constexpr qsizetype kRememberedReading = 1024;

QString readLine(const QString& text, int depth, Readings& readings)
{
    if (text.size() < kRememberedReading)
        return readLineOnce(text, depth, readings);
    const std::pair<int, QString> key(depth, text);
    if (const auto known = readings.constFind(key); known != readings.cend())
        return *known;
    QString read = readLineOnce(text, depth, readings);
    readings.insert(key, read);
    return read;
}

// Where `piece` first stands in `text` at or after `from`, or -1, as QStringView::indexOf answers: in time linear in
// what it reads however periodic the two are (a search by hashes compares the whole piece at every place where a
// periodic line repeats), and charged for it.
qsizetype findPiece(QStringView text, QStringView piece, qsizetype from)
{
    const qsizetype size = text.size();
    const qsizetype length = piece.size();
    if (from > size)
        return -1;
    if (length == 0)
        return from;
    // How far each prefix of the piece overlaps itself.
    QVarLengthArray<qsizetype, 256> overlap(length);
    overlap[0] = 0;
    for (qsizetype i = 1, k = 0; i < length; ++i) {
        while (k > 0 && piece[i] != piece[k])
            k = overlap[k - 1];
        if (piece[i] == piece[k])
            ++k;
        overlap[i] = k;
    }
    spend(length);
    qsizetype at = from;
    for (qsizetype k = 0; at < size; ++at) {
        while (k > 0 && text[at] != piece[k])
            k = overlap[k - 1];
        if (text[at] == piece[k] && ++k == length) {
            spend(at + 1 - from);
            return at + 1 - length;
        }
    }
    spend(at - from);
    return -1;
}

// The spans of `text` that `read`, the text with spans of it masked, masks: its kept pieces between the masks
// are found in the text in their order, each at its first place after the one before.
QList<Span> maskedSpans(QStringView text, QStringView read)
{
    if (read == text)
        return {};
    QList<qsizetype> masks;
    for (qsizetype at = read.indexOf(kRedacted); at >= 0 && spend(1);
         at = read.indexOf(kRedacted, at + kRedacted.size()))
        masks.append(at);
    QList<Span> spans;
    qsizetype pieceStart = 0;
    qsizetype at = 0;
    for (qsizetype i = 0; i <= masks.size() && spend(1); ++i) {
        const qsizetype pieceEnd = i < masks.size() ? masks[i] : read.size();
        const QStringView piece = read.sliced(pieceStart, pieceEnd - pieceStart);
        qsizetype found = -1;
        if (i == 0)
            found = text.startsWith(piece) ? 0 : -1;
        else if (i == masks.size())
            found = text.endsWith(piece) && text.size() - piece.size() >= at ? text.size() - piece.size() : -1;
        else if ((found = findPiece(text, piece, std::min(at + 1, text.size()))) < 0)
            found = text.sliced(at).startsWith(piece) ? at : -1;
        if (found < 0) {
            // No reading masks otherwise; should one, what lies between the first and the last change is masked.
            qsizetype first = 0;
            while (first < text.size() && first < read.size() && text[first] == read[first] && spend(1))
                ++first;
            qsizetype last = 0;
            while (last < text.size() - first && last < read.size()
                && text[text.size() - 1 - last] == read[read.size() - 1 - last] && spend(1))
                ++last;
            return { { first, std::max(first + 1, text.size() - last) } };
        }
        if (i > 0 && found > at)
            spans.append({ at, found });
        at = found + piece.size();
        pieceStart = pieceEnd + kRedacted.size();
    }
    return spans;
}

// The line read as it reads once folded (core/masking/fold.h): every reader reads that,
// and what they mask there is masked in the line as written.
QString maskFolded(const QString& text, int depth, Readings& readings)
{
    BreakRun run;
    if (std::none_of(text.begin(), text.end(), [&](const QChar& c) { return mayFoldAt(text, &c - text.data(), run); }))
        return text;
    const FoldedText view = folded(text);
    QList<Span> spans;
    for (const Span& span : maskedSpans(view.text, readLine(view.text, depth, readings)))
        spans.append({ view.source(span.start).start, view.source(span.end - 1).end });
    return masked(text, spans);
}

// The folded reading first, so that no reading of the escapes as written cuts what it reads (a YAML block's
// indicator masked before its lines); then the line as written, whose readers know an escaped backslash from
// an escape and a quote escaped within a value from one that ends it.
QString maskOnce(const QString& text, int depth, Readings& readings)
{
    return readLine(maskFolded(text, depth, readings), depth, readings);
}

// Passes that see the line again after a mask are few: a line still changing after these is no line
// of anyone's but an attack on the masking.
constexpr int kMaskRounds = 4;

QStringView nameBefore(QStringView text, qsizetype end);

// Where the first name that only a query's items mask starts before `limit`, or -1: `wide` when a wide form of
// "=" may stand in the text.
qsizetype maskedItemBefore(QStringView text, qsizetype limit, bool wide)
{
    const char16_t* chars = text.utf16();
    for (qsizetype at = 0; at < limit; ++at) {
        // The wide forms of "=" stand at 0xFE00 and above; without them, "=" is searched for at once.
        if (!wide) {
            const qsizetype from = at;
            at = text.first(limit).indexOf(u'=', at);
            spend((at < 0 ? limit : at) - from);
            if (at < 0)
                break;
        }
        if (chars[at] != u'=' && (chars[at] < 0xFE00 || plainSeparator(chars[at]) != u'='))
            continue;
        const QStringView name = nameBefore(text, at);
        if (!name.isEmpty() && isMaskedItemName(name))
            return name.utf16() - chars;
    }
    return -1;
}

// The name that ends at `end`, before blanks, as the passes read it: a run of name characters, or a
// quoted string (JSON's "name": and its escaped form \"name\":, a script's 'name':).
QStringView nameBefore(QStringView text, qsizetype end)
{
    // Charged nothing: what it reads back from a mark (blanks, then a name or a quoted one) holds no mark and no
    // quote of its kind, so that the readings of a line's marks read each character once.
    while (end > 0 && isBlank(text[end - 1].unicode()))
        --end;
    if (end > 0 && (text[end - 1] == QLatin1Char('"') || text[end - 1] == QLatin1Char('\''))) {
        const QChar quote = text[end - 1];
        const qsizetype close = end - 1;
        qsizetype open = close;
        while (open > 0 && text[open - 1] != quote)
            --open;
        return text.mid(open, close - open);
    }
    qsizetype start = end;
    while (start > 0 && isRawNameCharacter(text[start - 1].unicode()))
        --start;
    return text.mid(start, end - start);
}

// Whether a name of the text is a noun that the word before it qualifies ("API key", "PIN code"). Inline in
// the first look's reading of a separator, which asks it of every name before one: most part at its first test.
Q_ALWAYS_INLINE bool isQualifiedByWordBefore(QStringView text, QStringView name)
{
    // A blank stands between them: most names part here, before the nouns are asked.
    const qsizetype start = name.utf16() - text.utf16();
    return start > 0 && isBlank(text[start - 1].unicode()) && endsInQualifiedNoun(name)
        && qualifiedByWordBefore(text, start, start + name.size());
}

// What the first look at a line as written finds of its folded reading: whether it differs, for a second look
// at that, and the run of line breaks read last. Kept by the caller: the first look's own loop keeps no more.
struct FoldLook
{
    QStringView text;
    bool mayFold = false;
    qsizetype foldsAt = -1; // the first character that folds
    BreakRun breaks;

    // Asked out of line at a character that may fold: the first look's loop passes most characters at one test,
    // and keeps its registers for that.
    Q_NEVER_INLINE void ask(qsizetype at)
    {
        // A look that spent the line's work here reads as one that folds here.
        bool folds = true;
        try {
            folds = mayFoldAt(text, at, breaks);
        } catch (const WorkSpent&) {
        }
        if (folds) {
            mayFold = true;
            foldsAt = at;
        }
    }
};

// What each ASCII character may start, so that the first look passes most characters over at once: a word's
// character (kWord), the first character of a key's prefix (kKey), a character that wakes a reader of kReaders or
// kFamilies, which WrittenLook::readMark reads (kMark), one that the folded reading reads otherwise (kFold), a mark
// that wakes its readers only before certain characters (kPair), and one that wakes a family (kFamily). kStartsWord
// is no character's kind: it says, of the character after another, that a word starts there.
enum : unsigned char
{
    kWord = 1,
    kKey = 2,
    kMark = 4,
    kFold = 8,
    kPair = 16,
    kFamily = 32,
    kStartsWord = 64
};

// The kinds read at a character that starts a word, at one after a letter, and at one after a digit, "_" or "-"
// within a word: a key's prefix stands after anything but a letter.
constexpr unsigned char kReadStartingWord = kMark | kFold | kKey | kStartsWord;
constexpr unsigned char kReadInWord = kMark | kFold;
constexpr unsigned char kReadAfterJoin = kMark | kFold | kKey;

struct FirstLookTables
{
    // The kinds read at the character after each: kReadInWord after a letter, kReadAfterJoin after a word's other
    // characters.
    std::array<unsigned char, 128> readNext {};
    // For the marks of kPair, the ASCII characters after them that are read further: the readers' pairs.
    std::array<std::array<bool, 128>, 128> pairs {};
    // The kinds read at each ASCII character before each (the end of the line as 0): its kinds, but none at a
    // character that is read only before certain others (a mark of kPair, a key's first character, a double
    // quote, which folds only before another) before one that is none of them.
    std::array<std::array<unsigned char, 128>, 128> readBefore {};
};

// Inline: the first look asks for its tables at each call, and they are made once.
Q_ALWAYS_INLINE const FirstLookTables& firstLookTables()
{
    static const FirstLookTables& tables = *new FirstLookTables([] {
        FirstLookTables made;
        const auto& keys = keysByFirstCharacter();
        std::array<unsigned char, 128> kinds {};
        for (char16_t c = 0; c < 128; ++c)
            kinds[c] = (isTokenPartCharacter(QChar(c)) ? kWord : 0) | (keys[c].isEmpty() ? 0 : kKey)
                | (mayFoldCharacter(c) ? kFold : 0);
        // A mark that wakes one reader wherever it stands is read before every character, whatever pairs it
        // starts for another.
        std::array<bool, 128> wakesAnywhere {};
        const auto wake = [&](const Wakes& wakes, unsigned char kind) {
            for (const char16_t c : wakes.marks) {
                kinds[c] |= kind;
                wakesAnywhere[c] = true;
            }
            for (size_t at = 0; at + 1 < wakes.pairs.size(); at += 2) {
                kinds[wakes.pairs[at]] |= kind;
                made.pairs[wakes.pairs[at]][wakes.pairs[at + 1]] = true;
            }
        };
        for (const Reader& reader : kReaders)
            wake(reader.wakes, kMark);
        for (const Wakes& wakes : kFamilies)
            wake(wakes, kMark | kFamily);
        for (char16_t c = 0; c < 128; ++c) {
            unsigned char& kind = kinds[c];
            if (!wakesAnywhere[c]
                && std::any_of(made.pairs[c].begin(), made.pairs[c].end(), [](bool follows) { return follows; }))
                kind |= kPair;
            made.readNext[c] = !(kind & kWord) ? kReadStartingWord : isAsciiLetter(c) ? kReadInWord : kReadAfterJoin;
            if (((kind & kMark) && !(kind & kPair)) || ((kind & kFold) && c != u'"')) {
                made.readBefore[c].fill(kind);
                continue;
            }
            // The gates ask the first look's own tests of each two characters; none opens before a 0.
            for (char16_t next = 1; next < 128; ++next) {
                const char16_t two[] = { c, next };
                const bool open = ((kind & kPair) && made.pairs[c][next])
                    || ((kind & kKey) && mayStartKeyAt(QStringView(two, 2), 0))
                    || (c == u'"' && mayFoldQuoteAt(QStringView(two, 2), 0));
                made.readBefore[c][next] = open ? kind : 0;
            }
        }
        return made;
    }());
    return tables;
}

// The first look at a line as written, at the characters that its tables do not pass over, and what it keeps
// from one of them to the next. Its reading is called out of line: the loop over the characters keeps its
// registers for the tests that pass most of them over.
class WrittenLook
{
public:
    WrittenLook(QStringView text, FoldLook* fold, const FirstLookTables& tables)
        : m_text(text)
        , m_chars(text.utf16())
        , m_size(text.size())
        , m_fold(fold)
        , m_tables(tables)
    {
    }

    // At an ASCII character of the given kind that the tables do not pass over; `read` is what is read there.
    // The look stops at the mark whose reading spends the line's work, during this reading or before: the
    // masking masks the line from this place.
    // The place is kept before reading: where the reading throws WorkSpent, the look's loop ends there.
    Q_NEVER_INLINE bool readAt(qsizetype at, unsigned char kind, unsigned char read)
    {
        placeAt(at);
        return readAtMark(at, kind, read);
    }

    // At a wide form of "=" or ":".
    Q_NEVER_INLINE bool readWideAt(qsizetype at)
    {
        m_wide = true;
        placeAt(at);
        return readMark(at, plainSeparator(m_chars[at]), false);
    }

    // Where the look stopped: kept here, so that its loop over the characters keeps no copy of its place.
    qsizetype place() const { return m_place; }

private:
    bool placeAt(qsizetype at)
    {
        m_place = at;
        return true;
    }

    Q_ALWAYS_INLINE bool readAtMark(qsizetype at, unsigned char kind, unsigned char read)
    {
        const char16_t c = m_chars[at];
        const bool startsWord = read & kStartsWord;
        if ((kind & kKey) && (read & kKey) && mayStartKeyAt(m_text, at) && bareKeyEnd(m_text, at, m_keyRuns) >= 0)
            return true;
        if ((kind & kFold) && m_fold && !m_fold->mayFold)
            m_fold->ask(at);
        if (!(kind & kMark))
            return false;
        if ((kind & kPair) && (at + 1 >= m_size || m_chars[at + 1] >= 128 || !m_tables.pairs[c][m_chars[at + 1]]))
            return false;
        if ((kind & kFamily) && mayStartAt(m_text, at, m_families))
            return true;
        return readMark(at, c, startsWord);
    }

public:
    // Names that only a query's items mask count when the line holds a separator of items: where the first such
    // name starts, or -1.
    qsizetype maskedItemAt() const
    {
        if (!m_separator || !m_equals)
            return -1;
        try {
            return maskedItemBefore(m_text, m_size, m_wide);
        } catch (const WorkSpent&) {
            return 0;
        }
    }

private:
    Q_ALWAYS_INLINE bool handsOver(qsizetype at)
    {
        const Span value = proseValueAt(m_text, at, &m_netrc);
        return value.end > value.start;
    }

    // The characters that start a URL, an escape, an XML name or a path, the names before "=" and ":", and the
    // marks of prose and command lines that hand a credential over, each read by the reader that the masking
    // itself uses; `c` is the character at `at`, a wide separator read as the plain one. Inline: one call a mark.
    Q_ALWAYS_INLINE bool readMark(qsizetype at, char16_t c, bool startsWord)
    {
        const QStringView text = m_text;
        const char16_t* chars = m_chars;
        const qsizetype size = m_size;
        switch (c) {
        case u'?':
        case u'%': return true;
        case u'<': return isCredentialElementAt(text, at);
        case u'/':
            // An authority ("//") whose address holds what its passes mask, a path segment named for a
            // credential, or an address that carries its key.
            if (at + 1 < size && chars[at + 1] == u'/' && authorityMayHoldSecret(text, at, &m_addressReadTo))
                return true;
            if (isCredentialNameAsWritten(nameBefore(text, at)))
                return true;
            if (const Span key = hookKeyAt(text, at); key.end > key.start)
                return true;
            return false;
        case u'&':
        case u';':
        case u'#': m_separator = true; return false;
        case u'=':
        case u':': {
            const QStringView name = nameBefore(text, c == u':' ? remarkStart(text, at) : at);
            if (name.isEmpty())
                return false;
            if (isCredentialName(name) || isQualifiedByWordBefore(text, name))
                return true;
            m_equals = m_equals || c == u'=';
            return false;
        }
        case u'-':
            if (at + 1 < size && chars[at + 1] == u'-' && privateKeyBodyStart(text, at) >= 0)
                return true;
            if (at > 1 && mayEndGluedKeyPrefix(chars[at - 1]) && gluedKeyStart(text, at, m_keyRuns) >= 0)
                return true;
            if (const Span value = optionValueAt(text, at, &m_clientNamed); value.end > value.start)
                return true;
            return false;
        case u'P': return at + 1 < size && chars[at + 1] == u'r' && privateKeyBodyStart(text, at) >= 0;
        case u' ':
        case u'\t':
            // Most blanks are not followed by "is".
            return at + 2 < size && chars[at + 1] == u'i' && chars[at + 2] == u's' && handsOver(at);
        case u'p':
            return startsWord && at + 8 < size && chars[at + 1] == u'a' && chars[at + 4] == u'w' && handsOver(at);
        case u'`': return handsOver(at);
        case u'a':
        case u'A': return at + 1 < size && (chars[at + 1] | 0x20) == u'u' && isAuthorizationHeaderAt(text, at);
        case u'b':
        case u'B': return startsWithLatin1(text, at + 1, QLatin1String("earer"), Qt::CaseInsensitive);
        case u'e':
            // A token's header starts "ey" or "ew".
            return at >= m_jwtResume && at + 1 < size && (chars[at + 1] == u'y' || chars[at + 1] == u'w')
                && jwtEnd(text, at, &m_jwtResume) >= 0;
        default: return false;
        }
    }

    const QStringView m_text;
    const char16_t* const m_chars;
    const qsizetype m_size;
    FoldLook* const m_fold;
    const FirstLookTables& m_tables;
    bool m_separator = false;
    bool m_equals = false;
    bool m_wide = false; // a character of the wide forms of "=" and ":" stands in the line
    int m_clientNamed = -1;
    int m_netrc = -1;
    qsizetype m_jwtResume = 0;
    qsizetype m_addressReadTo = 0;
    qsizetype m_place = -1;
    FirstLook m_families;
    KeyRuns m_keyRuns;
};

// The first look at the line as written: where the first place that may start a secret stands, or -1 when none
// does. `fold` (when given) is told when the line has a folded reading that differs.
qsizetype firstPlaceAsWritten(QStringView text, FoldLook* fold)
{
    // One reading: the characters that start a URL, an escape, a JSON or XML name or a path, the words that
    // start a credential or a key, the names before "=" and ":", and the marks of prose and command lines that
    // hand a credential over, each read by the reader that the masking itself uses.
    const FirstLookTables& tables = firstLookTables();
    WrittenLook look(text, fold, tables);
    const char16_t* chars = text.utf16();
    const qsizetype size = text.size();
    unsigned char read = kReadStartingWord; // the kinds read at the next character
    // Whether the line may hold a secret by the character at `at`, before `next` (0 at the line's end).
    const auto readsAt = [&](qsizetype at, char16_t next) {
        const char16_t c = chars[at];
        if (c >= 128) {
            read = kReadStartingWord;
            if (fold && !fold->mayFold)
                fold->ask(at);
            // Of the rest, only the wide forms of "=" and ":" are read, and they stand at 0xFE00 and above.
            return c >= 0xFE00 && look.readWideAt(at);
        }
        // Most characters: one test of the table, by the character and the one after it. A character after it
        // outside ASCII opens no gate, and is read as its low bits: at worst a gate opens that the reading at
        // the mark closes again, and the loop keeps one instruction for it.
        const unsigned char kind = tables.readBefore[c][next & 127];
        const unsigned char wanted = read;
        read = tables.readNext[c];
        return (kind & wanted) && look.readAt(at, kind, wanted);
    };
    // The last character apart: every other has one after it. A reading at a mark that spends the line's work
    // ends the look at that mark.
    try {
        for (qsizetype at = 0; at + 1 < size; ++at) {
            if (readsAt(at, chars[at + 1]))
                return look.place();
        }
        if (size > 0 && readsAt(size - 1, 0))
            return look.place();
    } catch (const WorkSpent&) {
        return look.place();
    }
    return look.maskedItemAt();
}

// The folded line's first look, for a line that folds: its place, or -1. Folding and looking are charged a step
// for each character, the line's second pass; where that spends the work, the line folds from `foldsAt` and is
// masked from there.
qsizetype foldedFirstPlace(QStringView text, qsizetype foldsAt)
{
    // A character folds into at most three; a short line's are kept on the stack.
    QVarLengthArray<char16_t, 1024> buffer(text.size() * 3);
    qsizetype size = 0;
    try {
        spend(text.size());
        size = foldInto(text, buffer.data());
    } catch (const WorkSpent&) {
        return foldsAt;
    }
    return firstPlaceAsWritten(QStringView(buffer.data(), size), nullptr);
}

// Where the first look finds the first place that may start a secret, in the line as written or folded: -1 when
// none does. Where the work of the line is spent before, the mark whose reading spent it.
Q_ALWAYS_INLINE qsizetype firstPlaceToRead(QStringView text)
{
    FoldLook fold;
    fold.text = text;
    const qsizetype written = firstPlaceAsWritten(text, &fold);
    if (written < 0 && !fold.mayFold)
        return -1;
    if (!fold.mayFold)
        return written;
    // The folded line is the line as written up to its first folding character.
    if (written >= 0 && written < fold.foldsAt)
        return written;
    const qsizetype folded = foldedFirstPlace(text, fold.foldsAt);
    if (written < 0 && folded < 0)
        return -1;
    return std::min(fold.foldsAt, folded >= 0 ? folded : fold.foldsAt);
}

// Where a line whose reading spent its work is masked from: the first look's place, or before it where the whole
// reading masks what stands before the place: a name that only a query's items mask ("code=<v>&state=..."), a
// record's value written before the member that names its credential ("<property value=\"<v>\" name=\"password\"/>").
// Read with work of its own, as long as the line's; where that is spent too, the whole line.
qsizetype spentPlace(QStringView text, qsizetype place)
{
    place = std::clamp<qsizetype>(place, 0, text.size());
    const SpentLineWork work(text.size());
    try {
        const bool wide = containsWideSeparator(text.first(place));
        if (text.indexOf(u'&') >= 0 || text.indexOf(u';') >= 0 || text.indexOf(u'#') >= 0 || wide) {
            spend(3 * text.size());
            if (const qsizetype item = maskedItemBefore(text, place, wide); item >= 0)
                place = item;
        }
        if (const qsizetype value = recordValueBefore(text, place); value >= 0)
            place = value;
        return place;
    } catch (const WorkSpent&) {
        return 0;
    }
}

// A line whose reading ran out of work: as written up to the word that holds the first place that may start a
// secret (spentPlace), and masked from there to its end. A reader reads back from its mark no further than that
// word (a numbered key's digits, an address's user).
QString maskedFrom(const QString& text, qsizetype place)
{
    qsizetype kept = spentPlace(text, place);
    while (kept > 0 && text[kept - 1].unicode() > 0x20)
        --kept;
    return text.left(kept) + kRedacted;
}

// What a line whose reading spent its work is written as: the first look's place, by work of its own.
QString maskedAsSpent(const QString& text)
{
    const LineWork work(text.size());
    qsizetype place = 0;
    try {
        place = firstPlaceToRead(text);
    } catch (const WorkSpent&) {
        // The look stops at the mark where its work is spent, and this is never reached; were it, the whole line.
    }
    return place < 0 ? text : maskedFrom(text, place);
}

// The rounds of the masking: a mask can remove what ended another secret's reach (the "/" that ended an
// authority), so the line is read again until a reading changes nothing, and one call masks all that a second
// would. The rounds stop once the line's work is spent.
QString maskRounds(const QString& text)
{
    QString current = text;
    Readings readings;
    for (int round = 0; round < kMaskRounds; ++round) {
        QString next = maskOnce(current, 0, readings);
        if (next == current)
            return current;
        current = std::move(next);
    }
    return kRedacted;
}

} // namespace

} // namespace Utils::Masking

namespace Utils {

QUrl sanitizeUrlForLog(const QUrl& url)
{
    // Bounded by the address as it is written, as a line is.
    const Masking::LineWork work(url.toString(QUrl::FullyEncoded).size(), true);
    try {
        return Masking::sanitizeUrl(url, 0);
    } catch (const Masking::WorkSpent&) {
        return Masking::spentUrl(url);
    }
}

bool mayHoldSecret(QStringView text)
{
    // Only whether, not where: a look whose readings spent the line's work would stop at the place where they
    // spent it (firstPlaceToRead), so a spent look says yes without looking again. Nothing of the work or of a
    // place is kept for a line that holds no candidate, most lines.
    const Masking::LineWork work(text.size());
    Masking::FoldLook fold;
    fold.text = text;
    try {
        return Masking::firstPlaceAsWritten(text, &fold) >= 0
            || (fold.mayFold && Masking::foldedFirstPlace(text, 0) >= 0) || work.spent();
    } catch (const Masking::WorkSpent&) {
        return true;
    }
}

QString maskSecrets(const QString& text)
{
    try {
        const Masking::LineWork work(text.size(), true);
        return Masking::maskRounds(text);
    } catch (const Masking::WorkSpent&) {
        return Masking::maskedAsSpent(text);
    }
}

QString maskWhenWorkSpent(const QString& text)
{
    return Masking::maskedAsSpent(text);
}

MaskingWork lastMaskingWork()
{
    return { Masking::tLastUsed, Masking::tLastBudget };
}

QString sanitizeTextForLog(const QString& text)
{
    const Masking::LineWork work(text.size(), true);
    qsizetype place = 0; // where the line is masked from should the look itself not end
    try {
        place = Masking::firstPlaceToRead(text);
        if (place < 0)
            return text;
        return Masking::maskRounds(text);
    } catch (const Masking::WorkSpent&) {
        return Masking::maskedFrom(text, place);
    }
}

} // namespace Utils

namespace Logging {

bool containsText(QStringView text, QLatin1String needle)
{
    return Utils::Masking::containsText(text, needle);
}

} // namespace Logging
