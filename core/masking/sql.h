#pragma once

#include "core/masking/text.h"
#include "core/masking/words.h"

// The reader of SQL that sets a password (IDENTIFIED BY, PASSWORD, an INSERT's credential columns). Its words
// and columns are rows of core/credentialfamilies.h.
namespace Utils::Masking {

// SQL that sets a password, when a keyword of the table starts at `at`: the password of the first row from
// `row` on that stands there, or an empty span; `row` is set to the row after it.
Found sqlPasswordAt(QStringView text, qsizetype at, size_t* next, FirstLook& look);

// An INSERT whose column list names a password, when its "VALUES" starts at `at`: the values of those columns
// in every row it inserts, on its line or the lines after, are added; returns where its rows end, or -1.
qsizetype insertPasswordsAt(QStringView text, qsizetype at, QList<Found>* found);

} // namespace Utils::Masking
