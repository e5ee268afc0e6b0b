#pragma once

#include "core/keyformats.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

// Lines as a hostile page writes them to defeat the log's masking: built from the very pieces the
// masking reacts to, repeated, alternated and in blocks one after another (many of one piece, a long
// run of another, then the piece that makes the masking look back), at any length.
namespace TestSupport::HostileLines {

struct Line
{
    QString name;
    QString text;
};

// What starts or ends the masking's work: query and item marks, escapes, authorities, dotted runs,
// scheme letters and digits, the names of secrets, blanks and quotes, the marks of keys, options, escaped
// names, wide separators, a header's name before an escape, the marks of prose, a letter of another script
// that the folded reading reads, a webhook address's marker, what opens a bracketed value and a YAML block,
// a letter written as an escape, a name of two words, a record that names a credential in one member and
// holds it in another, a header's tuple, a client's password option, and a line break and a separator
// written as escapes.
inline QStringList pieces()
{
    return { QStringLiteral("?"), QStringLiteral("#"), QStringLiteral("&"), QStringLiteral("="), QStringLiteral("%"),
        QStringLiteral(":"), QStringLiteral("//"), QStringLiteral("@"), QStringLiteral("."), QStringLiteral("a"),
        QStringLiteral("1"), QStringLiteral("token"), QStringLiteral("password"), QStringLiteral("Bearer"),
        QStringLiteral("eyJ"), QStringLiteral(" "), QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("%3D"),
        QStringLiteral("<"), QStringLiteral(";"), QStringLiteral("-----BEGIN PRIVATE KEY-----"), QStringLiteral("ghp_"),
        QStringLiteral("--token "), QStringLiteral("\\u0077"), QStringLiteral("\uFF1A"),
        QStringLiteral("Authorization\\"), QStringLiteral("response=\""), QStringLiteral(" is "), QStringLiteral("`"),
        QStringLiteral("\u0440"), QStringLiteral("/bot"), QStringLiteral("("), QStringLiteral("|\n"),
        QStringLiteral("\\x77"), QStringLiteral("API key:"), QStringLiteral("\"name\":\"password\",\"value\":\""),
        QStringLiteral("(b'authorization', b'"), QStringLiteral("docker login -p "), QStringLiteral("\\n"),
        QStringLiteral("\\u003d") };
}

// What may end a long run and send the masking back over it.
inline QStringList closers()
{
    return { QStringLiteral("://"), QStringLiteral("="), QStringLiteral("@"), QStringLiteral("#a.b.c") };
}

// `part` repeated to about `size` characters.
inline QString fill(const QString& part, qsizetype size)
{
    return part.repeated(std::max<qsizetype>(1, size / part.size()));
}

// The shape a page used to hold the console for tens of seconds: a third of many short marks, two
// thirds of one long run, and the mark that makes the masking look back over it.
inline QString marksRunCloser(const QString& marks, const QString& run, const QString& closer, qsizetype size)
{
    return fill(marks, size / 3) + fill(run, size - size / 3) + closer;
}

// Every piece repeated; every ordered pair of pieces alternated; every piece (alone and followed by a
// blank) before a long run of every piece and each closer: `visit` is given each line's name and a way to
// make its text, one line at a time (all of them at 1 MB would take gigabytes).
template <typename Visit> void forEachGenerated(qsizetype size, Visit visit)
{
    const QStringList all = pieces();
    for (const QString& piece : all)
        visit(QStringLiteral("repeated '%1'").arg(piece), [&] { return fill(piece, size); });
    for (const QString& first : all) {
        for (const QString& second : all) {
            if (first != second)
                visit(QStringLiteral("alternated '%1' '%2'").arg(first, second),
                    [&] { return fill(first + second, size); });
        }
    }
    for (const QString& piece : all) {
        for (const QString& marks : { piece, piece + QLatin1Char(' ') }) {
            for (const QString& run : all) {
                for (const QString& closer : closers()) {
                    visit(QStringLiteral("'%1' then '%2' then '%3'").arg(marks, run, closer),
                        [&] { return marksRunCloser(marks, run, closer, size); });
                }
            }
        }
    }
}

// The generated lines of the given names.
inline QList<Line> generate(qsizetype size, const QStringList& only)
{
    QList<Line> lines;
    forEachGenerated(size, [&](const QString& name, const auto& text) {
        if (only.contains(name))
            lines.append({ name, text() });
    });
    return lines;
}

// The shapes of the reports, at any size: many "? " before a long run of scheme letters (or digits)
// that ends in "://".
inline QList<Line> reported(qsizetype size)
{
    return { { QStringLiteral("'? ' then letters then '://'"),
                 marksRunCloser(QStringLiteral("? "), QStringLiteral("a"), QStringLiteral("://"), size) },
        { QStringLiteral("'? ' then digits then '://'"),
            marksRunCloser(QStringLiteral("? "), QStringLiteral("1"), QStringLiteral("://"), size) } };
}

// The reported shapes, and the lines found dearest to mask by hand, at any size: many short values each
// ended by a tab written as an escape; an address of many percent-encoded items; many two-word names after a
// look-alike letter or an escaped line break.
inline QList<Line> handMade(qsizetype size)
{
    const QString address = QStringLiteral("https://example.com/?");
    return reported(size)
        + QList<Line> { { QStringLiteral("'password=a\\t' repeated"), fill(QStringLiteral("password=a\\t"), size) },
              { QStringLiteral("address of '%3D' '%26' items"),
                  address + fill(QStringLiteral("password%3Da%26"), size - address.size()) },
              { QStringLiteral("look-alike then 'API key:' repeated then ':'"),
                  QStringLiteral("\u0430") + fill(QStringLiteral("API key:"), size - 2) + QLatin1Char(':') },
              { QStringLiteral("'\\n' then 'API key:' repeated"),
                  QStringLiteral("\\n") + fill(QStringLiteral("API key:"), size - 2) } };
}

// The dearest shapes that the log bench's hunt found among lines made of the masking's own pieces, at any
// size: a piece repeated, then what ends it. Option names after line breaks (written, escaped, as an entity,
// after an opening) that SQL's reader reads as comments after a keyword; the first letters of a name before a
// separator; the words of a prompt without their ":"; a block of an option's credential name before a block of
// line breaks, written and as escapes, that the first look and SQL's reader went over for each option.
inline QList<Line> hunted(qsizetype size)
{
    const auto repeated = [&](const QString& unit, const QString& closer) {
        return Line { QStringLiteral("'%1' repeated then '%2'").arg(unit, closer),
            fill(unit, size - closer.size()) + closer };
    };
    // A third of one piece, a third of another, the first again, then the closer.
    const auto thirds = [&](const QString& first, const QString& second, const QString& closer) {
        const qsizetype third = (size - closer.size()) / 3;
        return Line { QStringLiteral("thirds of '%1', '%2', '%1' then '%3'").arg(first, second, closer),
            fill(first, third) + fill(second, third) + fill(first, third) + closer };
    };
    // A block of one piece, a block of another as long, then the closer.
    const auto blocks = [&](const QString& first, const QString& second, const QString& closer) {
        const qsizetype half = (size - closer.size()) / 2;
        return Line { QStringLiteral("block of '%1' then block of '%2' then '%3'").arg(first, second, closer),
            fill(first, half) + fill(second, half) + closer };
    };
    return { repeated(QStringLiteral("\n--password "), QStringLiteral("=x")),
        repeated(QStringLiteral("\r--password "), QStringLiteral("=x")),
        repeated(QStringLiteral("\\n--password "), QStringLiteral("=x")),
        repeated(QStringLiteral("&#10;--password "), QStringLiteral("=x")),
        repeated(QStringLiteral("(--password\n"), QStringLiteral("=x")),
        repeated(QStringLiteral("=--password\r"), QStringLiteral("=x")),
        repeated(QStringLiteral("pass"), QStringLiteral("=x")), repeated(QStringLiteral("pin"), QStringLiteral("=")),
        repeated(QStringLiteral("password for * ="), QString()), repeated(QStringLiteral("passphrase ("), QString()),
        blocks(QStringLiteral("--password "), QStringLiteral("\n"), QStringLiteral("=x")),
        blocks(QStringLiteral("--password "), QStringLiteral("\\n"), QStringLiteral("=x")),
        thirds(QStringLiteral("sk-"), QStringLiteral("\\n"), QStringLiteral("=x")),
        thirds(QStringLiteral("sk-"), QStringLiteral("\\r"), QStringLiteral("=x")),
        repeated(QStringLiteral("pass phrase\\\""), QStringLiteral("=x")),
        Line { QStringLiteral("'&' 70%, ' ', 'pwd' 21%, LF 9%, '=x'"),
            QString(size * 70 / 100, QLatin1Char('&')) + QLatin1Char(' ') + fill(QStringLiteral("pwd"), size * 21 / 100)
                + QString(size * 9 / 100, QLatin1Char('\n')) + QStringLiteral("=x") } };
}

// A block of a line: `piece` repeated over `share` parts of the line's length, where the shares of a line's blocks
// are its parts; a block of no share is its piece once.
struct Block
{
    QString piece;
    int share;
};

// The blocks one after another at about `size` characters in all, after `head` and before `closer`.
inline QString blocks(const QList<Block>& parts, qsizetype size, const QString& closer = {}, const QString& head = {})
{
    int shares = 0;
    for (const Block& block : parts)
        shares += block.share;
    const qsizetype room = std::max<qsizetype>(0, size - head.size() - closer.size());
    QString text = head;
    for (const Block& block : parts)
        text += block.share == 0 ? block.piece : fill(block.piece, room * block.share / std::max(1, shares));
    return text + closer;
}

// The line that held a page's console for good: escaped names, then authorities, then an INSERT whose one value
// runs to the end, 14,991 characters as a page sent it; at another size, its three runs in the same shares.
inline QString insertAfterAuthorities(qsizetype size = 14991)
{
    const QString insert = QStringLiteral(" INSERT INTO u (name, password) VALUES (");
    const auto times
        = [&](int count) { return std::max<qsizetype>(1, qRound64(double(count) * double(size) / 14991)); };
    return QStringLiteral("\\u0070assword=v ").repeated(times(215)) + QStringLiteral("a://b:c?d@").repeated(times(1057))
        + insert + QString(times(940), QLatin1Char('x')) + QLatin1Char(')');
}

// The characters at which the folded reading asks whether the line reads otherwise: its marks of escapes,
// entities, line breaks, doubled quotes and terminal sequences, and a few of the characters outside ASCII, all of
// which it asks about.
inline QStringList foldedCharacters()
{
    return { QStringLiteral("&"), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\\"), QStringLiteral("%"),
        QStringLiteral("\""), QStringLiteral("\x1b"), QStringLiteral("^"), QStringLiteral("\u0455"),
        QStringLiteral("\u00AD"), QStringLiteral("\u2028") };
}

// Lines whose readings a count of the masking's own steps does not see, at about `size` characters: loops that
// charge nothing, or that charge and go on once the work is spent. Only those named in `only`, when it names any
// (each line at a mebibyte is megabytes).
// - Every key format's prefix glued after a letter and after a look-alike letter, repeated ("ask-", "ѕsk-"): a
//   glued prefix read up to the end of its run of key characters at each of its starts; the words and slugs that
//   hold such prefixes.
// - A block of each character the folded reading asks about, then options, line breaks and what ends a value, in
//   the shares of the line that cost most.
// - Blocks that are not halves: a piece, line breaks, the piece again (each a third); a tenth of one, then nine
//   tenths of the other.
// - The line that held a page's console, at this size.
inline QList<Line> uncounted(qsizetype size, const QStringList& only = {})
{
    QList<Line> lines;
    const auto add = [&](const QString& name, const auto& text) {
        if (only.isEmpty() || only.contains(name))
            lines.append({ name, text() });
    };
    QStringList units;
    for (const Utils::KeyFormats::Key& key : Utils::KeyFormats::kKeys) {
        const QString prefix = QString::fromLatin1(key.prefix);
        for (const QString& before : { QStringLiteral("a"), QStringLiteral("\u0455") }) {
            if (!units.contains(before + prefix))
                units << before + prefix;
        }
    }
    units << QStringLiteral("task-") << QStringLiteral("Xsk-proj-")
          << QStringLiteral("task-1-risk-assessment-desk-kiosk-flask-mask-ask-");
    for (const QString& unit : std::as_const(units))
        add(QStringLiteral("repeated '%1'").arg(unit), [&] { return fill(unit, size); });

    const QString options = QStringLiteral("--password ");
    for (const QString& folded : foldedCharacters()) {
        // As a page sent it: 79,000 of them, a blank, 2,127 options, 10,000 line feeds, then "=x".
        add(QStringLiteral("block of '%1' then ' ' then block of '%2' then block of '\\n' then '=x'")
                .arg(folded, options),
            [&] {
                return blocks({ { folded, 79000 }, { QStringLiteral(" "), 0 }, { options, 23397 },
                                  { QStringLiteral("\n"), 10000 } },
                    size, QStringLiteral("=x"));
            });
    }

    const QStringList firsts { options, QStringLiteral("password="), QStringLiteral("-p "),
        QStringLiteral("IDENTIFIED BY "), QStringLiteral("\"password\":"), QStringLiteral("sk-") };
    const QStringList lineBreaks { QStringLiteral("\n"), QStringLiteral("\\n"), QStringLiteral("\r\n"),
        QStringLiteral("&#10;"), QStringLiteral("%0A") };
    const QString closer = QStringLiteral("=x");
    for (const QString& first : firsts) {
        for (const QString& lineBreak : lineBreaks) {
            add(QStringLiteral("thirds of '%1' '%2' '%1' then '%3'").arg(first, lineBreak, closer), [&] {
                return blocks({ { first, 1 }, { lineBreak, 1 }, { first, 1 } }, size, closer);
            });
            add(QStringLiteral("a tenth of '%1' then nine of '%2' then '%3'").arg(first, lineBreak, closer), [&] {
                return blocks({ { first, 1 }, { lineBreak, 9 } }, size, closer);
            });
            add(QStringLiteral("a tenth of '%1' then nine of '%2' then '%3'").arg(lineBreak, first, closer), [&] {
                return blocks({ { lineBreak, 1 }, { first, 9 } }, size, closer);
            });
        }
    }
    add(QStringLiteral("escaped names then authorities then an INSERT's value"),
        [&] { return insertAfterAuthorities(size); });
    return lines;
}

// Addresses whose query holds many items, at about `size` characters, for Utils::sanitizeUrlForLog: each item's
// separator searched for over the rest of the query.
inline QList<Line> addresses(qsizetype size)
{
    const QString head = QStringLiteral("https://h/?");
    QList<Line> lines;
    for (const QString& item : { QStringLiteral("a=b&"), QStringLiteral("a&"), QStringLiteral("a=b;"),
             QStringLiteral("password=v&"), QStringLiteral("a=%3D&") })
        lines.append({ QStringLiteral("query of '%1' items then 'x'").arg(item),
            blocks({ { item, 1 } }, size, QStringLiteral("x"), head) });
    return lines;
}

// Secrets that the whole reading masks though the first look's first place stands after them, each before `tail`:
// a sign-in item, which the look asks for only where it found no other place, and values written before the names
// that make them secrets (an XML property, a YAML mapping).
inline QList<Line> valuesBeforeTheirPlace(const QString& tail)
{
    return { { QStringLiteral("sign-in code before another item"), QStringLiteral("code=V1SECRET&state=abc ") + tail },
        { QStringLiteral("XML property's value before its name"),
            QStringLiteral("<property value=\"V1SECRET\" name=\"password\"/> ") + tail },
        { QStringLiteral("YAML value before its name"),
            QStringLiteral("- value: V1SECRET\n  name: password\n") + tail } };
}

} // namespace TestSupport::HostileLines
