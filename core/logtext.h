#pragma once

#include <QString>
#include <QStringView>

#include <string_view>
#include <utility>

// How a record's text is written where people and line readers read it: the console's log file and
// standard error, and the update program's log. Header only, so that the update program, which links
// nothing of the console's but the masking, writes its records the same way.
//
// Each line break inside the text (CR LF as one) is written as CR LF and a tab, so that the lines after
// the first read as its continuation; breaks at the end are left out. Every other control character
// but tab (C0, DEL, C1) is written as \xHH, HH its code point in upper-case hexadecimal: a terminal,
// a pager or a line reader acts on none of them. A backslash that the text has before an x and two
// hexadecimal digits is written as \x5C, so that every \xHH of a record stands for one character.
namespace LogText {

// Every character that starts a new line for some reader of the file: LF, VT, FF, CR, NEL, LS, PS.
constexpr bool isLineBreak(char16_t c)
{
    return (char16_t(c - u'\n') <= 3) | (c == 0x85) | (char16_t(c & 0xFFFE) == 0x2028);
}

// The control characters written as \xHH: C0 but tab and the breaks, DEL, C1 but NEL.
constexpr bool isEscaped(char16_t c)
{
    return ((c < 0x20) & (c != u'\t') & !isLineBreak(c)) | (char16_t(c - 0x7F) <= 0x20 && c != 0x85);
}

// Whether the writer looks at the character: a break, a control but tab, or a backslash. Without branches, so
// that the compiler reads many characters at once: most lines hold none.
constexpr bool needsLook(char16_t c)
{
    return ((c < 0x20) & (c != u'\t')) | (char16_t(c - 0x7F) <= 0x20) | (char16_t(c & 0xFFFE) == 0x2028) | (c == u'\\');
}

// Whether any of the N characters from `text` on needs a look.
template<qsizetype N>
bool anyNeedsLook(const char16_t* text)
{
    char16_t any = 0;
    for (qsizetype i = 0; i < N; ++i)
        any |= char16_t(needsLook(text[i]));
    return any;
}

// The first character in text[from, to) that needs a look, or `to`. A line without one is read once, in
// blocks; the last block may overlap the one before it.
inline qsizetype findLook(const char16_t* text, qsizetype from, qsizetype to)
{
    constexpr qsizetype kBlock = 32;
    qsizetype at = from;
    while (at + kBlock <= to && !anyNeedsLook<kBlock>(text + at))
        at += kBlock;
    if (at + kBlock > to && to - from >= kBlock && !anyNeedsLook<kBlock>(text + to - kBlock))
        return to;
    while (at + 8 <= to && !anyNeedsLook<8>(text + at))
        at += 8;
    while (at < to && !needsLook(text[at]))
        ++at;
    return at;
}

constexpr bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// A backslash at `at` that would read as the start of an escape: an x and two hexadecimal digits follow.
inline bool backslashReadsAsEscape(const char16_t* text, qsizetype at, qsizetype to)
{
    return at + 3 < to && text[at + 1] == u'x' && isHexDigit(text[at + 2]) && isHexDigit(text[at + 3]);
}

constexpr qsizetype kEscapeSize = 4;

// "\xHH" for the character, as four Latin-1 characters.
inline void escapeOf(char16_t c, char out[kEscapeSize])
{
    constexpr char digits[] = "0123456789ABCDEF";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = digits[(c >> 4) & 0xF];
    out[3] = digits[c & 0xF];
}

// Walks the text as it is written: sink.text(QStringView) for each run written as it stands,
// sink.lineBreak() for each break inside it, sink.escape(char16_t) for each character written as \xHH.
template<typename Sink>
void write(QStringView text, Sink& sink)
{
    const char16_t* units = text.utf16();
    qsizetype at = findLook(units, 0, text.size());
    if (at == text.size()) {
        sink.text(text);
        return;
    }
    qsizetype end = text.size();
    while (end > at && isLineBreak(units[end - 1]))
        --end;
    qsizetype from = 0;
    while (at < end) {
        const char16_t c = units[at];
        if (isLineBreak(c)) {
            sink.text(text.sliced(from, at - from));
            sink.lineBreak();
            // A CR inside the text is followed by one more character at least: breaks at the end are cut.
            from = at + (c == u'\r' && units[at + 1] == u'\n' ? 2 : 1);
        } else if (isEscaped(c) || (c == u'\\' && backslashReadsAsEscape(units, at, end))) {
            sink.text(text.sliced(from, at - from));
            sink.escape(c);
            from = at + 1;
        }
        // A backslash written as it stands stays in the run.
        at = findLook(units, from > at ? from : at + 1, end);
    }
    sink.text(text.sliced(from, end - from));
}

// The bytes that the text takes as written in UTF-8, at most (a pair of UTF-16 units, four bytes there,
// counts six), without making the copy.
inline qint64 writtenSize(QStringView text)
{
    struct Counter
    {
        qint64 bytes = 0;
        void text(QStringView run)
        {
            bytes += run.size();
            // Without branches, so that the compiler reads many characters at once.
            for (const char16_t c : std::u16string_view(run.utf16(), size_t(run.size())))
                bytes += qint64(c >= 0x80) + qint64(c >= 0x800);
        }
        void lineBreak() { bytes += 3; }
        void escape(char16_t) { bytes += kEscapeSize; }
    } counter;
    write(text, counter);
    return counter.bytes;
}

// The text as written, in UTF-16.
inline QString written(QStringView text)
{
    struct Appender
    {
        QString out;
        void text(QStringView run) { out += run; }
        void lineBreak() { out += QLatin1String("\r\n\t"); }
        void escape(char16_t c)
        {
            char escape[kEscapeSize];
            escapeOf(c, escape);
            out += QLatin1String(escape, kEscapeSize);
        }
    } appender;
    appender.out.reserve(text.size());
    write(text, appender);
    return std::move(appender.out);
}

} // namespace LogText
