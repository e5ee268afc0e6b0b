#pragma once

#include "core/masking/text.h"

#include <QUrl>

// The reader of addresses: URLs in free text (user information, query and fragment items, tokens), a bare
// authority's password, a credential in a path segment, and the copy of a QUrl fit for the log.
namespace Utils::Masking {

// A URL, or a query on its own, written in free text: masked in place, so that every character that is
// not part of a secret stays as it was written.
QString maskUrlText(QStringView url);

// The URLs of free text: an absolute URL (its scheme may be cut off), or a query written on its own
// ("?vrm-token=..."), up to a blank, a control character or a quote; punctuation that ends a sentence
// is not part of it. The marks are found by a plain search and the scheme by walking back from its
// "://", so that the cost stays linear in the length of the text, however it is made.
QList<Span> urlSpans(QStringView text);

// What wakes the reading of URLs: a query's "?" and an escape's "%".
inline constexpr Wakes kUrlWakes { u"?%", {} };

// An authority written without its scheme ("//user:password@host/"): its user information is masked.
QList<Span> bareAuthoritySpans(const QString& text);

// What wakes the reading of bare authorities: their "//" (authorityMayHoldSecret).
inline constexpr Wakes kBareAuthorityWakes { u"/", {} };

// A path segment named for a credential is followed by the credential ("/token/<value>",
// "/reset-password/<value>"): that next segment is masked. An address's host is no segment.
QList<Span> pathSegmentSpans(const QString& text);

// What wakes the reading of path segments: the "/" after a segment named for a credential.
inline constexpr Wakes kPathSegmentWakes { u"/", {} };

// Whether the address whose "//" stands at `at` holds anything that only the address passes mask: user
// information, items, a fragment, or escapes and "+" that decode to what the masking reads (in its scheme
// too). An address without them is read on as any other text: its path's names and keys by the first look
// itself. `readTo` is where the last reading ended: a "//" before it stands in an address already read, so
// that a line of slashes is read once.
bool authorityMayHoldSecret(QStringView text, qsizetype at, qsizetype* readTo);

// A copy of the URL fit for the log, at `depth` URLs deep in another's items (Utils::sanitizeUrlForLog).
QUrl sanitizeUrl(const QUrl& url, int depth);
// What an address whose reading spent its work is written as: its scheme, host and port, and its path, query and
// fragment masked whole.
QUrl spentUrl(const QUrl& url);

} // namespace Utils::Masking
