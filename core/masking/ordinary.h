#pragma once

#include "core/masking/text.h"
#include "core/masking/words.h"

// Whether a value that a reader found is plainly no secret (a small number, a date, a SID, a null, a method's
// word, a measure, a shell's folder) so that the line stays whole there. The readers' spans pass through this
// judgement when the driver masks them.
namespace Utils::Masking {

// Whether a value that a reader found is no secret (isOrdinaryValue below), unless it is a
// sign-in item's in an address.
bool isOrdinaryItemValue(QStringView text, qsizetype start, qsizetype end);

// Whether the value at [start, end) of the text is no secret: a small number, a date, a Windows SID, the name
// of a method, a plain word after a name of what is not typed by a person, a shell's folder, a record's number
// after a query's name; for a cookie header's pair, the cookie's value.
bool isOrdinaryValue(QStringView text, qsizetype start, qsizetype end);

} // namespace Utils::Masking
