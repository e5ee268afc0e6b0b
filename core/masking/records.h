#pragma once

#include "core/masking/text.h"
#include "core/masking/words.h"

// The reader of records that name a credential in one member and hold it in another (an HTTP archive's
// {"name": "password", "value": ...}, "- name: API_TOKEN" then "value: ...", a header's tuple) and of XML
// elements named for a credential. The members are rows of core/credentialfamilies.h.
namespace Utils::Masking {

// XML elements named for a credential ("<password>x</password>", "<api-key>x</api-key>"): the content
// up to the next tag, or a CDATA section's, is masked.
QList<Span> xmlElementSpans(const QString& text);

// What wakes the reading of XML elements: the "<" of a start tag.
inline constexpr Wakes kXmlElementWakes { u"<", {} };

// "<name>" at `at`: an XML element whose name says a credential follows.
bool isCredentialElementAt(QStringView text, qsizetype at);

// A naming member whose value names a credential ("\"name\": \"password\"", "key=\"ApiKey\""), when its
// separator stands at `at`: the value read, or an empty one.
Value credentialNamedAt(QStringView text, qsizetype at);

// A tuple of a header's name and value ("(b'authorization', b'Basic <v>')", "['X-Api-Key', '<v>']") whose
// bracket opens at `at`: the credential, or an empty span.
Found tupleAt(QStringView text, qsizetype at);

// Whether the element whose "<" stands at `at` is named for a credential, its prefix left out.
bool isCredentialElementNamedAt(QStringView text, qsizetype at);

// Records that name a credential in one member and hold it in another; tuples of a header's name and value;
// elements whose name or naming attribute names a credential, their text the secret.
void recordSecrets(QStringView text, QList<Found>& found);

// Where the value member of the record that `place` stands in starts, when one stands before `place` in it
// ("value: <v>" before "name: password"); -1 otherwise.
qsizetype recordValueBefore(QStringView text, qsizetype place);

// What wakes the reading of records, one of the families: a naming member's separator, an element's "<" and a
// tuple's bracket.
inline constexpr Wakes kRecordWakes { u":=<([", {} };

// The text of an element from `start`, right after its start tag's ">": up to the next tag, or the content of
// a CDATA section that opens it ("<![CDATA[<v>]]>") up to its end or the text's.
Found elementText(QStringView text, qsizetype start);

} // namespace Utils::Masking
