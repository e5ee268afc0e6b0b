#pragma once

#include "core/masking/text.h"
#include "core/masking/words.h"

#include <array>

// The reader of prompts and prose: a prompt's answer on its line or the next ("Password: "), and a credential's
// words followed by its value in a sentence ("the API key is <v>"). The prompts are rows of
// core/credentialfamilies.h.
namespace Utils::Masking {

// Credentials handed over in prose, when the mark that hands them over stands at `at`: "the password is <v>"
// (the blank before "is"), a value in backticks after a credential's words ("token `<v>`", "API key:
// `<v>`"), and a .netrc line's "password <v>" (at its "p", on a text that holds the file's other words).
// An empty span when none does. `netrc` keeps, for the text, whether it holds them (-1 before the look).
Span proseValueAt(QStringView text, qsizetype at, int* netrc);

// Every value that a credential's words announce in the text's prose.
QList<Span> proseSpans(const QString& text);

// What wakes the reading of prose: a blank before "is", a backtick, a .netrc line's "pa(ssword)".
inline constexpr Wakes kProseWakes { u"`", u" i\tipa" };

// A prompt answered on its line, or on the next when the prompt ends its own ("...':\n<v>"), when its words
// start at `at`: the answer, or an empty span. Line breaks may be escapes, as JSON writes them. A terminal echoes
// no typed password, so a next line of more than one word is the program's next output ("Sorry, try again.").
Found promptAnswerAt(QStringView text, qsizetype at, bool wholeAnswer);

// What wakes the reading of prompts, one of the families: the first two letters of a prompt of the table.
inline constexpr CaselessPairs kPromptPairs(std::to_array(CredentialFamilies::kPrompts));
inline constexpr Wakes kPromptWakes { {}, kPromptPairs.view() };

} // namespace Utils::Masking
