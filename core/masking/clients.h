#pragma once

#include "core/masking/text.h"
#include "core/masking/words.h"

// The reader of command lines: a client program's password option and its value (also as an item of an
// argument list), and a credential's option ("--token <v>", "-p<v>"). The programs and their options are rows of
// core/credentialfamilies.h.
namespace Utils::Masking {

// The value of a command line's option named for a credential ("--password <v>", "-token <v>",
// "--api-key '<v>'"), when an option starts at `at`: its span, or an empty span at the end of what was
// read. Options start a word and their values are the next word, so that each word is read once. The
// "--password=<v>" form is an item of free text.
Span optionValueAt(QStringView text, qsizetype at, int* clientNamed);

// Every credential's option and client's password option of the text with its value.
QList<Span> optionValueSpans(const QString& text);

// What wakes the reading of credentials' options: an option's "-".
inline constexpr Wakes kOptionValueWakes { u"-", {} };

// The password a client's option carries, when the option starts at `at` (or, for "user/<v>@db", when the
// "/" stands at `at`): its span, or an empty one. The program is the one named before the option on a command
// line, or the one a container manifest's "command" and "args" lists name, in either order.
Found clientPasswordAt(QStringView text, qsizetype at, FirstLook& look);

// What wakes the reading of clients' passwords, one of the families: an option's "-", the "/" of "user/<v>@db".
inline constexpr Wakes kClientPasswordWakes { u"-/", {} };

// Where the value of an option written as an item of an argument list stands, the option from `at` to `after`:
// the next item's quote in a flow list ("[\"mysql\", \"--password\", \"<v>\"]", escaped in a JSON string too), or
// the next item's first character in a flow list of bare items ("[mysql, --password, <v>]") or a YAML block
// list ("- --password" then "- <v>" at the same indentation, quoted or not); -1 when the option is no list's item.
qsizetype optionListItem(QStringView text, qsizetype at, qsizetype after);

} // namespace Utils::Masking
