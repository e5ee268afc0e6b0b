#pragma once

#include "core/masking/text.h"

// Tokens read wherever they stand: dotted tokens of three parts or more and JSON web tokens. Below the
// addresses, whose items hold them, and the driver, which masks them last on every line.
namespace Utils::Masking {

// Every bare token of dotted parts ("a.b.c", three parts or more, however many) is masked whole. One
// pass: each run of parts is split at its dots, so that no text is searched twice.
QString maskDottedTokens(const QString& text);

// Where a JSON web token that starts at `start` ends (its header the base64url of a JSON object), with the
// dotted parts that follow it, so that none is left to look like a token of its own; -1 when none starts
// there. `resume` is where the next one may start.
qsizetype jwtEnd(QStringView text, qsizetype start, qsizetype* resume);

// JSON web tokens are masked wherever they stand.
QString maskJwts(const QString& text);

// What wakes the reading of JSON web tokens: a header's "ey" or "ew".
inline constexpr Wakes kJwtWakes { {}, u"eyew" };

} // namespace Utils::Masking
