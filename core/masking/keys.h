#pragma once

#include "core/masking/text.h"
#include "core/masking/words.h"

// The reader of keys: PEM private keys, keys of a published format by their prefix and body, webhook addresses'
// keys and numbered keys. The formats are rows of core/keyformats.h.
namespace Utils::Masking {

// The kinds of private key files whose body is masked, each by the line that opens it and the line that
// ends it: PEM blocks ("-----BEGIN ... PRIVATE KEY-----", OpenSSH's too), the SSH2 form ("---- BEGIN SSH2
// ENCRYPTED PRIVATE KEY ----") and PuTTY's key files, whose private lines follow "Private-Lines: <n>".
enum class KeyFile
{
    None,
    Pem,
    PuTTY
};

// Where the body of a private key starts when the line that opens it starts at `at` (the BEGIN line in any
// case, PuTTY's line as written); -1 otherwise. Constant work: the first look asks at every "-" and "P".
qsizetype privateKeyBodyStart(QStringView text, qsizetype at, KeyFile* kind = nullptr);

// A private key, its lines broken or written on one line: what stands between the line that opens it and
// the line that ends it (or the end of the text, when it is cut) is masked; the lines that name it stay.
QList<Span> privateKeySpans(const QString& text);

// What wakes the reading of private keys: a PEM or SSH2 line's dashes, PuTTY's "Private-Lines".
inline constexpr Wakes kPrivateKeyWakes { u"-", u"Pr" };

// The rows of the key formats by the character their prefix starts with.
const std::array<QList<const KeyFormats::Key*>, 128>& keysByFirstCharacter();

// Whether a key's prefix may start with the two characters at `at`: most words part from every key there.
// Constant work, asked before the keys themselves.
inline bool mayStartKeyAt(QStringView text, qsizetype at)
{
    // The characters that follow each first character of a prefix.
    static const std::array<std::array<bool, 128>, 128> seconds = [] {
        std::array<std::array<bool, 128>, 128> table {};
        for (const KeyFormats::Key& key : KeyFormats::kKeys)
            table[size_t(key.prefix[0]) & 127][size_t(key.prefix[1]) & 127] = true;
        return table;
    }();
    const char16_t* chars = text.utf16();
    return chars[at] < 128 && at + 1 < text.size() && chars[at + 1] < 128 && seconds[chars[at]][chars[at + 1]];
}

// What one reading of a text has read of its keys' bodies: for each kind of body, the last run of its characters
// read to its end, and where a format's mark was last searched for in it. A line of glued prefixes
// ("task-task-...", every "sk-" the start of a key that wants its mark) is read once, not from each start.
// One for each reading of a text, which it reads forwards.
class KeyRuns
{
public:
    // Where the run of the body's characters (and of the escapes an address writes them as) from `from` ends,
    // read no further than `limit`; each character charged where it is read.
    qsizetype bodyEnd(KeyFormats::Body body, QStringView text, qsizetype from, qsizetype limit);
    // Whether the mark stands in the text within [from, end), where `end` is a run's end that bodyEnd gave.
    bool holdsMark(QStringView text, const char* mark, qsizetype from, qsizetype end);

private:
    struct Run
    {
        qsizetype start;
        qsizetype end;
    };
    // Read only once kept: a look at a line without keys sets no more than this.
    quint8 m_kept = 0; // a bit for each kind of body whose run is kept, and kMarkKept
    static constexpr quint8 kMarkKept = 0x80;
    std::array<Run, 7> m_runs;
    const char* m_mark;
    qsizetype m_markFrom; // where the mark was searched for from
    qsizetype m_markEnd; // up to this end
    qsizetype m_markAt; // and found; -1 when not
};

// Where a key of a published format that starts at `at` ends; -1 when none starts there. No letter stands
// before a key, but a digit, "_" or "-" may: a key is glued to a name or a version ("GITHUB_TOKEN_ghp_<key>",
// "v2ghp_<key>"), and its prefix with a full body behind it is no word's. A key whose format has a mark that no
// word holds (a fixed mark inside its body, a long prefix) stands anywhere, after a letter too. A key that falls
// short is given up after at most its format's fewest characters, so that a line of prefixes is read in linear
// time.
qsizetype bareKeyEnd(QStringView text, qsizetype at, KeyRuns& runs);

// Where a key that stands after a letter starts, when the "-" at `dash` is the first of its prefix ("ask-<key>",
// "\e[31msk-<key>"): the first look reads a word's letters for no key, and asks here at the dashes it reads.
// -1 when none does.
qsizetype gluedKeyStart(QStringView text, qsizetype dash, KeyRuns& runs);

// Whether the character may stand right before the first "-" of a key that stands anywhere ("k" of "sk-"): the
// first look passes most dashes at this one test.
inline bool mayEndGluedKeyPrefix(char16_t c)
{
    static constexpr std::array<bool, 128> ends = [] {
        std::array<bool, 128> table {};
        for (const KeyFormats::Key& key : KeyFormats::kKeys) {
            const std::string_view prefix(key.prefix);
            const size_t dash = prefix.find('-');
            if (dash != prefix.npos && dash > 0 && (key.mark || prefix.size() >= size_t(KeyFormats::kMarkPrefixLength)))
                table[size_t(prefix[dash - 1]) & 127] = true;
        }
        return table;
    }();
    return c < 128 && ends[c];
}

// Keys of published formats are masked wherever they stand, whole.
QList<Span> bareKeySpans(const QString& text);

// A chat or webhook address whose path carries its key ("hooks.<chat>/services/T0/B0/<key>"), when the
// marker of a row starts at `at` ("/services/"): the key's span, or an empty one. The host is read back
// from the marker, so an address is found with its scheme or without it.
Span hookKeyAt(QStringView text, qsizetype at);

// Every webhook address's key of the text.
QList<Span> hookKeySpans(const QString& text);

// What wakes the reading of webhook addresses' keys: a "/" of the marker. Keys of published formats need no
// marks: the first look reads the first characters of their prefixes from their table (keysByFirstCharacter).
inline constexpr Wakes kHookKeyWakes { u"/", {} };

// A key of the numbered formats whose marker starts at `at` ("<digits>:AA<key>"): the whole key, or an
// empty span.
Found numberedKeyAt(QStringView text, qsizetype at);

// What wakes the reading of numbered keys, one of the families: the ":" after the digits.
inline constexpr Wakes kNumberedKeyWakes { u":", {} };

} // namespace Utils::Masking
