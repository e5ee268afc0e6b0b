#pragma once

#include "core/masking/text.h"

// The reader of authorization headers: a scheme's credential, a digest's response and a challenge's parameters.
// The schemes are rows of core/credentialfamilies.h.
namespace Utils::Masking {

// An authorization header's name starts at `at` and its separator follows.
bool isAuthorizationHeaderAt(QStringView text, qsizetype at);

// "Bearer <token>" and the value of an "Authorization:" header, in any case: the credential is masked.
QList<Span> authorizationSpans(const QString& text);

// What wakes the reading of headers: "au(thorization)" and "be(arer)", in any case.
inline constexpr Wakes kAuthorizationWakes { {}, u"auaUAuAUbebEBeBE" };

} // namespace Utils::Masking
