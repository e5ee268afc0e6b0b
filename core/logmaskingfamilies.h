#pragma once

#include "core/keyformats.h"

#include <QList>
#include <QStringView>

#include <array>

// The log's masking of the families that real programs write (core/credentialfamilies.h): name/value
// records, SQL, command-line clients, prompts, session cookies and numbered keys. Part of the masking in
// core/logmasking.cpp, which runs these readers beside its own and asks them at its first look.
namespace Utils::MaskingFamilies {

struct Found
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// Where the families' secrets stand in the text.
QList<Found> secrets(QStringView text);

// What the masking's first look keeps for one text while it asks below.
struct FirstLook
{
    bool searched = false;
    // Where each program of the command table is first named (where its last word ends), +2, once searched,
    // and whether it is written in capitals there.
    std::array<qsizetype, 80> programAt;
    std::array<bool, 80> programInCapitals;
};

// The characters at which the families may start, for the first look's table of marks, and the pairs
// of characters of which the first is a mark only before the second.
QList<char16_t> firstLookMarks();
QList<std::array<char16_t, 2>> firstLookPairs();

// Whether a family's secret may start at the mark at `at`: constant work, but for the one search of each
// program's name per text. Never false where secrets() finds one that the mark starts.
bool mayStartAt(QStringView text, qsizetype at, FirstLook& look);

// The text of an element from `start`, right after its start tag's ">": up to the next tag, or the content of
// a CDATA section that opens it ("<![CDATA[<v>]]>") up to its end or the text's.
Found elementText(QStringView text, qsizetype start);

// Whether a name, as written, is a web framework's session cookie.
bool isSessionCookieName(QStringView name);

// Whether the value at [start, end) of the text is no secret: a small number, a date, a Windows SID, the name
// of a method, a plain word after a name of what is not typed by a person, a shell's folder, a record's number
// after a query's name; for a cookie header's pair, the cookie's value.
bool isOrdinaryValue(QStringView text, qsizetype start, qsizetype end);

// The masking's own readings (core/logmasking.cpp) of names, so that the list of names is written once,
// and of keys' bodies.
bool isCredentialName(QStringView name);
bool isKeyBodyCharacter(KeyFormats::Body body, char16_t c);
// Whether a quote after `backslashes` backslashes closes a string opened after `opening` of them.
bool closesString(qsizetype backslashes, qsizetype opening);
// Whether a tab or a line break written as an escape ("\t", "\n", "\r", as JSON writes them) starts at
// `at`: an unquoted value ends there as at the character it stands for. A backslash that another one escapes
// starts none ("C:\\new").
bool escapedBlankAt(QStringView text, qsizetype at);

} // namespace Utils::MaskingFamilies
