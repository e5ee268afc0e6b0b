#pragma once

#include "core/masking/text.h"

#include <array>

// The folded reading of a line: escapes (JSON, octal, \x, %u, HTML's entities), compatibility forms, look-alike
// letters, invisible marks, typographic quotes, a terminal's colour and cursor sequences and line breaks before a
// separator, read once as the plain characters they stand for, with the map back to the line as written. The
// driver runs every reader over this text and masks what they find in the line as written.
namespace Utils::Masking {

// The run of blanks and line breaks (plain or escaped) read last by separatorFollows, up to the character that
// decides it, and whether that is a separator. Every line break of one run reads alike: a run of any length,
// however deeply indented, is read once for one text.
struct BreakRun
{
    qsizetype from = -1;
    qsizetype to = -1;
    bool separator = false;
};

// Whether foldAt may read the character otherwise than as itself: most of a line's characters are not.
inline bool mayFoldCharacter(char16_t c)
{
    // The ASCII ones by a table: asked of every character of a line that folds.
    static constexpr std::array<bool, 128> folds = [] {
        std::array<bool, 128> table {};
        for (const char16_t a : { u'&', u'\n', u'\r', u'\\', u'%', u'"', char16_t(0x1B), u'^' })
            table[a] = true;
        return table;
    }();
    return c >= 0x80 || folds[c];
}

// Whether a plain double quote at `at` may read otherwise than as itself: only as the first of a doubled pair
// (a CSV cell's ""), so that most quotes of a line of JSON are passed over without asking foldAt.
inline bool mayFoldQuoteAt(QStringView text, qsizetype at)
{
    return at + 1 < text.size() && text[at + 1] == u'"';
}

// Whether the character at `at` reads otherwise than as itself in the folded line.
bool mayFoldAt(QStringView text, qsizetype at, BreakRun& run);

// The folded reading of a line, and where its characters come from. Most characters read as one character
// of the line, the one at the same place once the changes before it are counted: only the characters that
// read as another number of characters, or from an escape, are kept, so that a long line is mapped back
// without a record of each of its characters.
class FoldedText
{
public:
    QString text;

    // Where the line's character that folded character `at` comes from starts, and where it ends.
    Span source(qsizetype at) const
    {
        const auto after = std::upper_bound(
            m_changes.begin(), m_changes.end(), at, [](qsizetype i, const Change& change) { return i < change.at; });
        if (after == m_changes.begin())
            return { at, at + 1 };
        const Change& change = *(after - 1);
        if (at < change.at + change.count)
            return { change.from, change.to };
        const qsizetype from = change.to + (at - change.at - change.count);
        return { from, from + 1 };
    }

    // Folded characters from `at` on come from the line's [from, to), `count` of them (none for a mark
    // that is dropped).
    void change(qsizetype at, int count, qsizetype from, qsizetype to) { m_changes.push_back({ at, count, from, to }); }

private:
    struct Change
    {
        qsizetype at;
        int count;
        qsizetype from;
        qsizetype to;
    };
    std::vector<Change> m_changes;
};

// The folded reading.
FoldedText folded(QStringView text);

// The folded reading written into `out`, which holds three characters for each of the text's, and where its
// characters come from into `positions` when given: its length. The first look needs only the text, and keeps a
// short line's off the heap.
qsizetype foldInto(QStringView text, char16_t* out, FoldedText* positions = nullptr);

} // namespace Utils::Masking
