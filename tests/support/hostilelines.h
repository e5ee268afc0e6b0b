#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
                visit(QStringLiteral("alternated '%1' '%2'").arg(first, second), [&] { return fill(first + second, size); });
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
        return Line { QStringLiteral("'%1' repeated then '%2'").arg(unit, closer), fill(unit, size - closer.size()) + closer };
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
        blocks(QStringLiteral("--password "), QStringLiteral("\\n"), QStringLiteral("=x")) };
}

} // namespace TestSupport::HostileLines
