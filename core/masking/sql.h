#pragma once

#include "core/masking/text.h"
#include "core/masking/words.h"

#include <QHash>

#include <array>
#include <iterator>
#include <string_view>

// The reader of SQL that sets a password (IDENTIFIED BY, PASSWORD, an INSERT's credential columns). Its words
// and columns are rows of core/credentialfamilies.h.
namespace Utils::Masking {

// Where a run of SQL's blanks, line breaks and comments that the masking's reading passed ends, by each line
// break, comment and opening it went on past.
using SqlSpaceEnds = QHash<qsizetype, qsizetype>;

// SQL that sets a password, when a keyword of the table starts at `at`: the password of the first row from
// `row` on that stands there, or an empty span; `row` is set to the row after it. The masking's reading gives
// `runs`, kept for one text; the first look gives none, and is told only that a password may follow (a span of
// one character after the keyword) where its literal stands past the first look's few comments.
Found sqlPasswordAt(QStringView text, qsizetype at, size_t* next, FirstLook& look, SqlSpaceEnds* runs = nullptr);

// An INSERT whose column list names a password, when its "VALUES" starts at `at`: the values of those columns
// in every row it inserts, on its line or the lines after, are added; returns where its rows end, or -1.
qsizetype insertPasswordsAt(QStringView text, qsizetype at, QList<Found>* found);

// What wakes the reading of SQL, one of the families: the first two letters of a keyword of the table and of
// an INSERT's "VALUES".
inline constexpr CaselessPairs kSqlPairs([] {
    std::array<std::string_view, std::size(CredentialFamilies::kSqlPasswords) + 1> words {};
    for (size_t row = 0; row < std::size(CredentialFamilies::kSqlPasswords); ++row)
        words[row] = CredentialFamilies::kSqlPasswords[row].words;
    words.back() = "values";
    return words;
}());
inline constexpr Wakes kSqlWakes { {}, kSqlPairs.view() };

} // namespace Utils::Masking
