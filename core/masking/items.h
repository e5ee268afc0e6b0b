#pragma once

#include "core/masking/text.h"

// The reader of named values in free text: "name=value", "name: value", JSON members, YAML records, mappings
// and blocks, brackets, calls of a wrapper and quoted values after a credential's name. A new name is a row of
// core/credentialwords.h; this room reads where a named value ends.
namespace Utils::Masking {

// The reading behind remarkStart, where a ")" or a blank stands right before the ":".
qsizetype remarkStartBefore(QStringView text, qsizetype at);

// Where a prompt's name ends when a remark in brackets stands between it and its ":" at `at` ("Password
// (again): ", "Enter keystore password (RETURN if same as keystore password): "): at the remark's "(", a blank
// before it; `at` when none stands there. The remark is read back on its line to its "(", and no further than
// the separator before it, so that a line of them is read once.
inline qsizetype remarkStart(QStringView text, qsizetype at)
{
    // Most colons follow a name's last character or its quote: no remark closes there, and nothing is called.
    const char16_t before = at > 0 ? text[at - 1].unicode() : u'\0';
    return before == u')' || isBlank(before) ? remarkStartBefore(text, at) : at;
}

// "name=value" items of free text, spelled at any depth ("access_token%3D..."): the value of a name
// that says a credential follows is masked, and in a query-like list ("state=1&code=...",
// "#access_token=...", "/cb;code=...") every name that a URL's items mask. Blanks may stand round
// the "=", and a credential's name may end in ":" instead ("password: x").
QList<Span> textItemSpans(const QString& text);

// What wakes the reading of items: the "=" or ":" after a name, and the separators of a query-like list.
inline constexpr Wakes kTextItemWakes { u"=:&;#", {} };

// JSON members of free text whose name says a credential follows ({"password":"..."}, also in JSON that is
// itself in a JSON string, escaped to any depth): the value is masked.
QList<Span> jsonMemberSpans(const QString& text);

// What wakes the reading of JSON members: the ":" after a member's name.
inline constexpr Wakes kJsonMemberWakes { u":", {} };

} // namespace Utils::Masking
