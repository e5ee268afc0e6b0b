/*
 * Implements text operations for 8-bit (A) and 16-bit (W) units: templates over the unit type do
 * the shared work, and thin public pairs pick the type and the options. Typically a call first
 * turns null into an empty text, then measures a length given as JQV_COUNT_ALL, and from there
 * works on a pointer and a count. Comparisons that ignore case go in NUL-free runs to a locale
 * comparison, which comes from the system table or, failing that, from the runtime. Functions that
 * build text write into the caller's buffer, and several answer with the needed size when it is
 * too small. Tokenizing keeps its place in the caller's cursor and length.
 */
#include "runtime/jqvstrfunc.h"

#include "runtime/jqvbuffer.h"
#include "runtime/jqvsystemfunctions.h"
#include "runtime/jqvsystemtable.h"

#include <climits>
#include <cstring>

namespace {

// Lets the other templates dereference a null argument as an empty text. The substitute is one NUL
// unit, so it may be measured or scanned to its end, but not read with an explicit length above 0.
template <class C> const C* orEmpty(const C* text)
{
    static const C empty = 0;
    return text ? text : &empty;
}

// An explicit count is taken as it is and not checked against a terminator. This is what lets
// counted text hold NULs, and it makes the caller answer for that many readable units.
template <class C> size_t measured(const C* text, size_t count)
{
    return count == JQV_COUNT_ALL ? JQVTextLength(text) : count;
}

// The range 9 to 13 covers tab, line feed, vertical tab, form feed and carriage return. Units of
// 0x80 and above, such as a no-break space, are not blanks, also where char is signed and they are
// negative.
template <class C> bool isBlank(C c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

template <class C> size_t charLen(const C* p)
{
    if constexpr (sizeof(C) == 1)
        return JQVCharLenA(p);
    else
        return 1;
}

// The system comparison takes int lengths. A larger count is cut to INT_MAX instead of turning
// negative, which the Windows functions would read as "NUL-terminated".
int clampInt(size_t n)
{
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// The system's comparison for the user's locale; the runtime's own implementation serves when
// the system table lacks it.
int compareString(const char* a, size_t lengthA, const char* b, size_t lengthB)
{
    auto fn = JQVSystemEntry(&JQVSystemTable::CompareStringA, &JQVSysCompareStringA);
    if (!fn)
        fn = &JQVSysCompareStringA;
    return fn(JQV_LOCALE_USER_DEFAULT, JQV_NORM_IGNORECASE, a, clampInt(lengthA), b, clampInt(lengthB));
}

int compareString(const char16_t* a, size_t lengthA, const char16_t* b, size_t lengthB)
{
    auto fn = JQVSystemEntry(&JQVSystemTable::CompareStringW, &JQVSysCompareStringW);
    if (!fn)
        fn = &JQVSysCompareStringW;
    return fn(JQV_LOCALE_USER_DEFAULT, JQV_NORM_IGNORECASE, a, clampInt(lengthA), b, clampInt(lengthB));
}

// Ordinal comparison of counted text; an embedded NUL is an ordinary unit. Only the sign of the
// result has a meaning: a differing unit gives the difference of the two values, a mere length
// difference gives 1 or -1. "abc" against "abe" gives -2, "ab" against "abc" gives -1.
template <class C> int cmpN(const C* a, size_t lengthA, const C* b, size_t lengthB)
{
    a = orEmpty(a);
    b = orEmpty(b);
    lengthA = measured(a, lengthA);
    lengthB = measured(b, lengthB);
    const size_t n = lengthA < lengthB ? lengthA : lengthB;
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            // 8-bit units are compared as signed values, so 0xE9 counts as -23 and sorts before
            // 'a'. JQVStrCmpA goes through strcmp, which compares unsigned, and orders such bytes
            // the other way.
            if constexpr (sizeof(C) == 1)
                return static_cast<signed char>(a[i]) - static_cast<signed char>(b[i]);
            else
                return int(a[i]) - int(b[i]);
        }
    }
    if (lengthA == lengthB)
        return 0;
    return lengthA > lengthB ? 1 : -1;
}

// Comparison without regard to case for counted text that may hold NULs. The text is cut at NULs,
// and only the stretches between them reach the locale comparison; a NUL itself is ordered here,
// below any other unit. For "a\0b" and "A\0c" the run "a" is equal, both NULs are stepped over,
// and "b" against "c" gives -1.
template <class C> int cmpNI(const C* a, size_t lengthA, const C* b, size_t lengthB)
{
    a = orEmpty(a);
    b = orEmpty(b);
    lengthA = measured(a, lengthA);
    lengthB = measured(b, lengthB);
    if (lengthA == 0)
        return lengthB == 0 ? 0 : -1;
    if (lengthB == 0)
        return 1;
    const size_t count = lengthA < lengthB ? lengthA : lengthB;
    // Decides only when the whole common length has compared equal: "ab" against "ABC" gives -1.
    const int byLength = lengthA == lengthB ? 0 : (lengthA > lengthB ? 1 : -1);
    size_t i = 0;
    for (;;) {
        size_t run = 0;
        // The bound on count comes first, so neither text is read beyond the shorter length.
        while (i + run < count && a[i + run] && b[i + run])
            ++run;
        if (run > 0) {
            const int r = compareString(a + i, run, b + i, run);
            if (r != JQV_CSTR_EQUAL)
                return r == JQV_CSTR_LESS_THAN ? -1 : 1;
            i += run;
            if (i == count)
                return byLength;
        }
        // The run ended before count, so at least one side has a NUL at this place. If only one
        // has it, that side is the smaller.
        if (a[i] && !b[i])
            return 1;
        if (!a[i] && b[i])
            return -1;
        ++i;
        if (i >= count)
            return 0;
    }
}

// The bytes are compared including any embedded NULs. The length test has to come first, because
// memcmp reads lengthA units from both sides.
template <class C> bool equalN(const C* a, size_t lengthA, const C* b, size_t lengthB)
{
    a = orEmpty(a);
    b = orEmpty(b);
    lengthA = measured(a, lengthA);
    lengthB = measured(b, lengthB);
    return lengthA == lengthB && std::memcmp(a, b, lengthA * sizeof(C)) == 0;
}

// Compares at most n units, but a terminator that both texts reach together ends the comparison as
// equal. So "ab" and "ab" match with n = 5, while "ab" and "abc" match for n = 2 and not for n =
// 3.
template <class C> bool equalPrefix(const C* a, const C* b, size_t n)
{
    a = orEmpty(a);
    b = orEmpty(b);
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
        if (!a[i])
            return true;
    }
    return true;
}

// An empty ending fits every text, an empty one included.
template <class C> bool endsWith(const C* a, const C* b, size_t lengthA, size_t lengthB, bool ignoreCase)
{
    a = orEmpty(a);
    b = orEmpty(b);
    lengthA = measured(a, lengthA);
    lengthB = measured(b, lengthB);
    if (lengthB == 0)
        return true;
    // Must stay ahead of the tail computation, which would otherwise point before the start of the
    // text.
    if (lengthB > lengthA)
        return false;
    const C* tail = a + lengthA - lengthB;
    return ignoreCase ? cmpNI(tail, lengthB, b, lengthB) == 0 : std::memcmp(tail, b, lengthB * sizeof(C)) == 0;
}

// Unlike equalPrefix, this needs n real units on both sides: "ab" and "AB" match with n = 2 but
// not with n = 3. The length check also keeps cmpNI from reading past a terminator, as it takes n
// at its word.
template <class C> bool startsWithI(const C* a, const C* b, size_t n)
{
    const size_t lengthA = JQVTextLength(a);
    const size_t lengthB = JQVTextLength(b);
    if (n == JQV_COUNT_ALL)
        n = lengthB;
    if (lengthA < n || lengthB < n)
        return false;
    return n == 0 || cmpNI(a, n, b, n) == 0;
}

template <class C> size_t findChar(const C* text, C ch)
{
    if (!text)
        return JQV_NOT_FOUND;
    for (size_t i = 0;; ++i) {
        // The match is tested before the terminator, so searching for NUL returns the length of
        // the text.
        if (text[i] == ch)
            return i;
        if (!text[i])
            return JQV_NOT_FOUND;
    }
}

// Searches backwards from last, both ends included. JQV_COUNT_ALL or a position beyond the text
// starts at the terminator itself, so searching for NUL finds the length here too.
template <class C> size_t findLastChar(const C* text, C ch, size_t last)
{
    if (!text)
        return JQV_NOT_FOUND;
    const size_t length = JQVTextLength(text);
    if (last == JQV_COUNT_ALL || last > length)
        last = length;
    // Counts down with an unsigned index: the test happens before the decrement, so the body runs
    // for last down to 0 and the loop ends without a wrapped index being used.
    for (size_t i = last + 1; i-- > 0;) {
        if (text[i] == ch)
            return i;
    }
    return JQV_NOT_FOUND;
}

// Exact search in counted text, so both sides may contain NULs. An empty part is found at 0, even
// in an empty text.
template <class C> size_t findN(const C* text, size_t length, const C* part, size_t partLength)
{
    text = orEmpty(text);
    part = orEmpty(part);
    length = measured(text, length);
    partLength = measured(part, partLength);
    if (partLength == 0)
        return 0;
    if (partLength > length)
        return JQV_NOT_FOUND;
    for (size_t i = 0; i + partLength <= length; ++i) {
        if (std::memcmp(text + i, part, partLength * sizeof(C)) == 0)
            return i;
    }
    return JQV_NOT_FOUND;
}

// A null text holds nothing, not even an empty part. The check is needed here because findN would
// treat null as an empty text and answer 0 for an empty part.
template <class C> size_t find(const C* text, const C* part)
{
    if (!text)
        return JQV_NOT_FOUND;
    return findN(text, JQV_COUNT_ALL, part, JQV_COUNT_ALL);
}

// Slides a window of exactly partLength units over the text, so a match always has the length of
// the part. A part longer than the text fails the loop condition at once. A null text counts as
// empty here, and an empty part is then found at 0, unlike in find.
template <class C> size_t findNI(const C* text, size_t length, const C* part, size_t partLength)
{
    text = orEmpty(text);
    part = orEmpty(part);
    length = measured(text, length);
    partLength = measured(part, partLength);
    if (partLength == 0)
        return 0;
    for (size_t i = 0; i + partLength <= length; i += charLen(text + i)) {
        if (cmpNI(text + i, partLength, part, partLength) == 0)
            return i;
    }
    return JQV_NOT_FOUND;
}

template <class C> bool inSet(C c, const C* set)
{
    for (; *set; ++set) {
        if (*set == c)
            return true;
    }
    return false;
}

template <class C> size_t findAny(const C* text, const C* set)
{
    if (!text || !set)
        return JQV_NOT_FOUND;
    for (size_t i = 0; text[i]; ++i) {
        if (inSet(text[i], set))
            return i;
    }
    return JQV_NOT_FOUND;
}

// Returns the position of the first unit outside the set. JQV_NOT_FOUND means that the end was
// reached without one, which includes an empty text: with the set "0123456789", "12x" gives 2 and
// "12" gives JQV_NOT_FOUND. A null text or set gives 0.
template <class C> size_t span(const C* text, const C* set)
{
    if (!text || !set)
        return 0;
    size_t i = 0;
    while (text[i] && inSet(text[i], set))
        ++i;
    return text[i] ? i : JQV_NOT_FOUND;
}

// Serves both backward searches: wanted true looks for a unit in the set, false for one outside
// it. An empty set can only succeed in the second case, where the starting unit already qualifies.
template <class C> size_t findLastOf(const C* text, const C* set, size_t last, bool wanted)
{
    const size_t length = JQVTextLength(text);
    if (length == 0 || !set || (wanted && !*set))
        return JQV_NOT_FOUND;
    // The terminator is not part of the search. The subtraction relies on the check above that has
    // ruled out a length of 0.
    if (last == JQV_COUNT_ALL || last >= length)
        last = length - 1;
    for (size_t i = last + 1; i-- > 0;) {
        if (inSet(text[i], set) == wanted)
            return i;
    }
    return JQV_NOT_FOUND;
}

// Walks a list of NUL-terminated strings laid end to end and returns where string n starts,
// counting from 0. The end is set by totalLength and not by an empty string: for "ab\0cd\0" with
// totalLength 6, n = 1 gives 3 and n = 2 gives JQV_NOT_FOUND, but with one more counted NUL, n = 2
// gives 6.
template <class C> size_t multiStrIndex(const C* list, size_t totalLength, size_t n)
{
    if (!list)
        return JQV_NOT_FOUND;
    size_t pos = 0;
    for (size_t index = 0; pos < totalLength; ++index) {
        if (index == n)
            return pos;
        while (pos < totalLength && list[pos])
            ++pos;
        ++pos;
    }
    return JQV_NOT_FOUND;
}

// Finds name="value" and copies the value. The result is the value's length after a copy, or
// length + 1 when the buffer is null or too small; a result of 0 means a missing attribute or an
// empty value. For <a href="x"> and href, a size of 2 copies "x" and returns 1, while a size of 1
// returns 2 and leaves the buffer empty.
template <class C> size_t getAttribute(C* buffer, size_t size, const C* markup, const C* name)
{
    if (buffer && size > 0)
        buffer[0] = 0;
    const size_t nameLength = JQVTextLength(name);
    if (!markup || nameLength == 0)
        return 0;
    const size_t length = JQVTextLength(markup);
    // Starts at 1 because each hit is judged by the unit in front of it, which must exist.
    for (size_t from = 1; from < length;) {
        const size_t found = findN(markup + from, length - from, name, nameLength);
        if (found == JQV_NOT_FOUND)
            return 0;
        const size_t at = from + found;
        // Set before the checks, so that every continue below resumes the search one unit after
        // the rejected hit.
        from = at + 1;
        // A blank or '<' in front shows that the hit starts a name. Without this, href would also
        // be found inside data-href.
        const C before = markup[at - 1];
        if (!isBlank(before) && before != '<')
            continue;
        const C* p = markup + at + nameLength;
        while (isBlank(*p))
            ++p;
        // Also rejects longer names that merely begin with the one sought, since their next unit
        // is a letter and not '='.
        if (*p != '=')
            continue;
        ++p;
        while (isBlank(*p))
            ++p;
        if (*p != '"')
            continue;
        const C* value = p + 1;
        const size_t valueLength = findChar(value, C('"'));
        // An opening quote without a closing one ends the search; later hits are not tried.
        if (valueLength == JQV_NOT_FOUND)
            return 0;
        // Only a whole value is useful.
        if (!buffer || valueLength + 1 > size)
            return valueLength + 1;
        std::memcpy(buffer, value, valueLength * sizeof(C));
        buffer[valueLength] = 0;
        return valueLength;
    }
    return 0;
}

template <class C> bool sameChar(const C* t, const C* p, bool ignoreCase)
{
    if (*t == *p)
        return true;
    return ignoreCase && cmpNI(t, 1, p, 1) == 0;
}

// Wildcard match of the whole text: '*' stands for any number of characters, none included, and
// '?' for exactly one. Both ranges are given by end pointers, so a NUL inside them is ordinary.
// "a*c" matches "abbc": after 'a' the star tries "c" against "bbc", "bc" and "c", and the last one
// succeeds.
template <class C> bool match(const C* t, const C* tEnd, const C* p, const C* pEnd, bool ignoreCase)
{
    while (p < pEnd) {
        if (*p == '*') {
            while (p < pEnd && *p == '*')
                ++p;
            // A star at the end takes whatever is left, also nothing.
            if (p == pEnd)
                return true;
            // The rest of the pattern starts with something other than a star and so needs at
            // least one more character. That is why the position tEnd itself is not tried.
            for (; t < tEnd; t += charLen(t)) {
                if (match(t, tEnd, p, pEnd, ignoreCase))
                    return true;
            }
            return false;
        }
        if (t >= tEnd)
            return false;
        if (*p != '?') {
            const size_t n = charLen(p);
            if (n == 1 ? !sameChar(t, p, ignoreCase) : std::memcmp(t, p, n * sizeof(C)) != 0)
                return false;
        }
        t += charLen(t);
        p += charLen(p);
    }
    // The pattern is used up; text left over means no match.
    return t >= tEnd;
}

template <class C> bool matchText(const C* text, size_t length, const C* pattern, size_t patternLength, bool ignoreCase)
{
    text = orEmpty(text);
    pattern = orEmpty(pattern);
    length = measured(text, length);
    patternLength = measured(pattern, patternLength);
    return match(text, text + length, pattern, pattern + patternLength, ignoreCase);
}

// Returns the number of blanks removed. With JQV_COUNT_ALL the terminator moves along with the
// text; with an explicit count only the counted units move and no terminator is written, so the
// caller must use the result to find the new length.
template <class C> size_t trimLeft(C* text, size_t count)
{
    if (!text)
        return 0;
    const bool measure = count == JQV_COUNT_ALL;
    const size_t length = measured(text, count);
    size_t blanks = 0;
    while (blanks < length && isBlank(text[blanks]))
        ++blanks;
    if (blanks > 0)
        std::memmove(text, text + blanks, (length - blanks + (measure ? 1 : 0)) * sizeof(C));
    return blanks;
}

// With an explicit count the text is left unchanged and only the number of trailing blanks is
// reported. The terminator is written just for JQV_COUNT_ALL.
template <class C> size_t trimRight(C* text, size_t count)
{
    if (!text)
        return 0;
    const size_t length = measured(text, count);
    size_t end = length;
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    if (count == JQV_COUNT_ALL)
        text[end] = 0;
    return length - end;
}

template <class C> size_t trim(C* text, size_t count)
{
    if (!text)
        return 0;
    const size_t length = measured(text, count);
    // The right side goes first, so trailing blanks are not moved. Both helpers get explicit
    // lengths and write no terminator, which is why it is set below: "  ab " has length 5, right
    // is 1, left is 2, and the NUL goes to index 2.
    const size_t right = trimRight(text, length);
    const size_t left = trimLeft(text, length - right);
    if (count == JQV_COUNT_ALL)
        text[length - right - left] = 0;
    return right + left;
}

template <class C> size_t tokenLength(const C* s, const C* delimiters)
{
    size_t n = 0;
    while (s[n] && !inSet(s[n], orEmpty(delimiters)))
        ++n;
    return n;
}

// The caller sets length to JQV_COUNT_ALL for the first call and then passes cursor and length
// back unchanged. One delimiter is skipped per call, so neighbouring delimiters give an empty
// token: "a,,b" yields "a", "" and "b". An empty text yields one empty token. The text is not
// modified, so a token ends at its length and not at a NUL.
template <class C> bool nextToken(const C** cursor, size_t* length, const C* delimiters)
{
    const C* s = orEmpty(*cursor);
    if (*length != JQV_COUNT_ALL) {
        s += *length;
        // The last token ended at the terminator. Cursor and length stay as they are, so a further
        // call returns false again.
        if (!*s)
            return false;
        ++s;
    }
    *cursor = s;
    *length = tokenLength(s, delimiters);
    return true;
}

// Copies up to count units and terminates the buffer in every case where it has room for one unit.
// False with a usable buffer means cut short: "abc" into size 3 leaves "ab". With stopAtNul false,
// NULs in the text are copied like other units and exactly count units are read.
template <class C> bool copyTo(C* buffer, size_t size, const C* text, size_t count, bool stopAtNul)
{
    if (!buffer || size == 0)
        return false;
    text = orEmpty(text);
    size_t i = 0;
    for (; i < count && (!stopAtNul || text[i]); ++i) {
        // Reached only when another unit is waiting, so a text that fits exactly with its
        // terminator still succeeds.
        if (i + 1 >= size) {
            buffer[i] = 0;
            return false;
        }
        buffer[i] = text[i];
    }
    buffer[i] = 0;
    return true;
}

template <class C> bool catTo(C* buffer, size_t size, const C* text, size_t count)
{
    if (!buffer || size == 0)
        return false;
    size_t used = 0;
    while (used < size && buffer[used])
        ++used;
    // No terminator within size, so there is no end to append to; the buffer is left untouched.
    if (used == size)
        return false;
    // The rest of the buffer is handled as a buffer of its own. With size 5 holding "abc",
    // appending "de" leaves "abcd" and returns false.
    return copyTo(buffer + used, size - used, text, count, true);
}

// Returns the new length on success and the needed size, terminator included, when out is null or
// too small. A result below size therefore means success: a total of 5 returns 5 with size 6, but
// 6 with size 5. A position beyond the end appends.
template <class C>
size_t insertInto(
    C* out, size_t size, const C* text, size_t length, size_t position, const C* insertion, size_t insertionLength)
{
    text = orEmpty(text);
    insertion = orEmpty(insertion);
    length = measured(text, length);
    insertionLength = measured(insertion, insertionLength);
    if (position > length)
        position = length;
    const size_t total = length + insertionLength;
    if (!out || total + 1 > size)
        return total + 1;
    // The tail moves first, and by memmove, so that out may be the same buffer as text; writing
    // the insertion first would overwrite the tail. The insertion itself must not lie in out.
    std::memmove(out + position + insertionLength, text + position, (length - position) * sizeof(C));
    std::memmove(out, text, position * sizeof(C));
    std::memcpy(out + position, insertion, insertionLength * sizeof(C));
    out[total] = 0;
    return total;
}

// Uses the same result rule as insertInto and may also work in place, since both moves tolerate
// overlap.
template <class C> size_t deleteRange(C* out, size_t size, const C* text, size_t length, size_t position, size_t count)
{
    text = orEmpty(text);
    length = measured(text, length);
    if (position > length)
        position = length;
    // Compared with the remaining length instead of adding position and count, which could wrap
    // for a huge count. Such a count simply deletes to the end.
    if (count > length - position)
        count = length - position;
    const size_t total = length - count;
    if (!out || total + 1 > size)
        return total + 1;
    std::memmove(out, text, position * sizeof(C));
    std::memmove(out + position, text + position + count, (length - position - count) * sizeof(C));
    out[total] = 0;
    return total;
}

// Combines deletion and insertion in one pass, with the same clamping and the same result rule.
// The parts are joined with memcpy, so out must not overlap text or replacement; in-place use is
// possible only with insertInto and deleteRange.
template <class C>
size_t replaceRange(C* out, size_t size, const C* text, size_t length, size_t position, size_t count,
    const C* replacement, size_t replacementLength)
{
    text = orEmpty(text);
    replacement = orEmpty(replacement);
    length = measured(text, length);
    replacementLength = measured(replacement, replacementLength);
    if (position > length)
        position = length;
    if (count > length - position)
        count = length - position;
    const size_t total = length - count + replacementLength;
    if (!out || total + 1 > size)
        return total + 1;
    std::memcpy(out, text, position * sizeof(C));
    std::memcpy(out + position, replacement, replacementLength * sizeof(C));
    std::memcpy(out + position + replacementLength, text + position + count, (length - position - count) * sizeof(C));
    out[total] = 0;
    return total;
}

template <class C>
size_t replaceAll(C* out, size_t size, const C* text, size_t length, const C* search, size_t searchLength,
    const C* replacement, size_t replacementLength)
{
    text = orEmpty(text);
    search = orEmpty(search);
    replacement = orEmpty(replacement);
    length = measured(text, length);
    searchLength = measured(search, searchLength);
    replacementLength = measured(replacement, replacementLength);
    JQVUnitWriter<C> writer(out, size);
    size_t pos = 0;
    // An empty search text would match at every position without moving on, so it skips the loop
    // and the text is copied unchanged. Matches are taken from left to right without overlap, and
    // inserted text is not searched again: replacing "aa" by "a" in "aaa" gives "aa".
    while (searchLength > 0 && pos < length) {
        const size_t found = findN(text + pos, length - pos, search, searchLength);
        if (found == JQV_NOT_FOUND)
            break;
        writer.put(text + pos, found);
        writer.put(replacement, replacementLength);
        pos += found + searchLength;
    }
    writer.put(text + pos, length - pos);
    return writer.finish();
}

template <class C> bool isSeparator(C c)
{
    return c == '\\' || c == '/';
}

template <class C> const C* skipFileScheme(const C* path)
{
    static const char scheme[] = "file://";
    for (size_t i = 0; i < 7; ++i) {
        if (path[i] != C(scheme[i]))
            return path;
    }
    return path + 7;
}

// A drive root (X:\ or X:/) or a UNC path replaces the base.
template <class C> bool isAbsolute(const C* path)
{
    // Each test guards the next read: a unit is looked at only when the one before it was not the
    // terminator. A single leading separator does not count as absolute, so such a path is
    // appended to the base.
    if (path[0] && path[1] == ':' && isSeparator(path[2]))
        return true;
    return isSeparator(path[0]) && isSeparator(path[1]);
}

// Positions are full-width counters, so long paths neither wrap nor run past the buffer.
template <class C> size_t pathCombine(C* out, size_t size, const C* base, const C* relative)
{
    // Joins both paths into out, then resolves separators and dot segments there in place. On
    // success the result is the final length; otherwise it is the size required before any
    // shortening, which can be more than the finished path takes. As the parts are copied with
    // memcpy, out must be separate from both inputs.
    base = skipFileScheme(orEmpty(base));
    relative = skipFileScheme(orEmpty(relative));
    if (*relative && isAbsolute(relative))
        base = orEmpty<C>(nullptr);
    const size_t baseLength = JQVTextLength(base);
    const size_t relativeLength = JQVTextLength(relative);
    // The 2 stands for the joining separator and the terminator.
    const size_t needed = baseLength + relativeLength + 2;
    if (!out || size < needed)
        return needed;

    size_t length = 0;
    std::memcpy(out, base, baseLength * sizeof(C));
    length = baseLength;
    // A bare drive gets its separator even without a relative part, so "C:" becomes "C:\". A base
    // that already ends in a separator gets a second one, which the loop below reduces to one.
    if (baseLength > 0 && (relativeLength > 0 || base[baseLength - 1] == ':'))
        out[length++] = '\\';
    std::memcpy(out + length, relative, relativeLength * sizeof(C));
    length += relativeLength;
    for (size_t i = 0; i < length; ++i) {
        if (out[i] == '/')
            out[i] = '\\';
    }

    // A leading double separator (a server name) stays.
    const size_t keep = (length >= 2 && out[0] == '\\' && out[1] == '\\') ? 2 : 0;
    // The write position never overtakes the read position, which is what makes compacting within
    // one buffer possible.
    size_t w = keep;
    size_t r = keep;
    // The end of the text closes a segment like a separator does. The check keeps names such as
    // ".git" or "..x" from being taken for dot segments.
    auto endsSegment = [&](size_t at) { return at >= length || out[at] == '\\'; };
    while (r < length) {
        const C c = out[r];
        if (c == '\\') {
            // A doubled separator is written once; the last of a run goes through the checks below.
            if (r + 1 < length && out[r + 1] == '\\') {
                ++r;
                continue;
            }
            if (w > keep && out[w - 1] == '\\')
                --w;
            // Dot segments are recognized only behind a separator. One at the very start of the
            // joined path, such as "..\x" with an empty base, is copied as it is.
            if (r + 1 < length && out[r + 1] == '.' && endsSegment(r + 2)) {
                r += 2;
                continue;
            }
            if (r + 2 < length && out[r + 1] == '.' && out[r + 2] == '.' && endsSegment(r + 3)) {
                // Back over the previous segment, but never past a drive or before the start.
                size_t j = w;
                // For "C:\a\b\..\c" the write position is 6 at this point; it goes back to 5 and
                // then over the separator to 4, leaving "C:\a", to which "\c" is added. In
                // "C:\..\x" the colon stops it at 2, and the result is "C:\x".
                while (j > keep && out[j - 1] != '\\' && out[j - 1] != ':')
                    --j;
                if (j > keep && out[j - 1] == '\\')
                    --j;
                w = j;
                // Skips the separator and both dots; the next separator, if there is one, is then
                // read as the start of the following segment.
                r += 3;
                continue;
            }
        }
        out[w++] = c;
        ++r;
    }
    out[w] = 0;
    return w;
}

template <class C, class F> size_t convertCase(C* text, size_t count, F fn)
{
    if (!text)
        return 0;
    const size_t length = measured(text, count);
    size_t done = 0;
    while (done < length) {
        // The conversion functions take a 32-bit count, so longer text is converted in pieces. The
        // count each call returns moves the position on.
        const uint32_t chunk = length - done > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length - done);
        done += fn(text + done, chunk);
    }
    return done;
}

// Chooses the system table's conversion and falls back to the built-in one when the lookup yields
// null, so the result can be called without a check.
JQVFnCharBuffW caseEntry(JQVFnCharBuffW JQVSystemTable::*entry, JQVFnCharBuffW builtin)
{
    const JQVFnCharBuffW fn = JQVSystemEntry(entry, builtin);
    return fn ? fn : builtin;
}

} // namespace

size_t JQVStrLenA(const char* text)
{
    return JQVTextLength(text);
}

size_t JQVStrLenW(const char16_t* text)
{
    return JQVTextLength(text);
}

size_t JQVCharLenA(const char*)
{
    // The runtime's 8-bit code page has one byte per character.
    return 1;
}

size_t JQVCharLenW(const char16_t*)
{
    return 1;
}

int JQVStrCmpA(const char* a, const char* b)
{
    const int r = std::strcmp(orEmpty(a), orEmpty(b));
    // strcmp promises only a sign; the result is reduced to -1, 0 or 1, as in JQVStrCmpW.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int JQVStrCmpW(const char16_t* a, const char16_t* b)
{
    a = orEmpty(a);
    b = orEmpty(b);
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // The loop stops at the first difference or at a common end. If one text is shorter, its NUL
    // is compared with a real unit and makes it the smaller.
    return *a == *b ? 0 : (*a < *b ? -1 : 1);
}

int JQVStrCmpIA(const char* a, const char* b)
{
    // The 8-bit form calls the runtime's own comparison directly, whereas the 16-bit form asks the
    // system table first.
    return JQVSysLstrcmpiA(orEmpty(a), orEmpty(b));
}

int JQVStrCmpIW(const char16_t* a, const char16_t* b)
{
    auto fn = JQVSystemEntry(&JQVSystemTable::lstrcmpiW, &JQVSysLstrcmpiW);
    return (fn ? fn : &JQVSysLstrcmpiW)(orEmpty(a), orEmpty(b));
}

bool JQVStrEqualIA(const char* a, const char* b)
{
    return JQVStrCmpIA(a, b) == 0;
}

bool JQVStrEqualIW(const char16_t* a, const char16_t* b)
{
    return JQVStrCmpIW(a, b) == 0;
}

bool JQVStrEqualA(const char* a, const char* b)
{
    return JQVStrCmpA(a, b) == 0;
}

bool JQVStrEqualW(const char16_t* a, const char16_t* b)
{
    return JQVStrCmpW(a, b) == 0;
}

bool JQVStrEqualNA(const char* a, size_t lengthA, const char* b, size_t lengthB)
{
    return equalN(a, lengthA, b, lengthB);
}

bool JQVStrEqualNW(const char16_t* a, size_t lengthA, const char16_t* b, size_t lengthB)
{
    return equalN(a, lengthA, b, lengthB);
}

bool JQVStrEqualPrefixA(const char* a, const char* b, size_t n)
{
    return equalPrefix(a, b, n);
}

bool JQVStrEqualPrefixW(const char16_t* a, const char16_t* b, size_t n)
{
    return equalPrefix(a, b, n);
}

bool JQVStrStartsWithA(const char* a, const char* b, size_t n)
{
    // With an explicit n the rule of equalPrefix holds: two equal texts shorter than n still
    // match. The forms that ignore case return false there.
    return equalPrefix(a, b, n == JQV_COUNT_ALL ? JQVTextLength(b) : n);
}

bool JQVStrStartsWithW(const char16_t* a, const char16_t* b, size_t n)
{
    return equalPrefix(a, b, n == JQV_COUNT_ALL ? JQVTextLength(b) : n);
}

bool JQVStrEndsWithA(const char* a, const char* b, size_t lengthA, size_t lengthB)
{
    return endsWith(a, b, lengthA, lengthB, false);
}

bool JQVStrEndsWithW(const char16_t* a, const char16_t* b, size_t lengthA, size_t lengthB)
{
    return endsWith(a, b, lengthA, lengthB, false);
}

int JQVStrCmpNA(const char* a, size_t lengthA, const char* b, size_t lengthB)
{
    return cmpN(a, lengthA, b, lengthB);
}

int JQVStrCmpNW(const char16_t* a, size_t lengthA, const char16_t* b, size_t lengthB)
{
    return cmpN(a, lengthA, b, lengthB);
}

int JQVStrCmpNIA(const char* a, size_t lengthA, const char* b, size_t lengthB)
{
    return cmpNI(a, lengthA, b, lengthB);
}

int JQVStrCmpNIW(const char16_t* a, size_t lengthA, const char16_t* b, size_t lengthB)
{
    return cmpNI(a, lengthA, b, lengthB);
}

bool JQVStrEqualNIA(const char* a, size_t lengthA, const char* b, size_t lengthB)
{
    lengthA = measured(orEmpty(a), lengthA);
    lengthB = measured(orEmpty(b), lengthB);
    // Different lengths are settled before the locale comparison is asked.
    return lengthA == lengthB && cmpNI(a, lengthA, b, lengthB) == 0;
}

bool JQVStrEqualNIW(const char16_t* a, size_t lengthA, const char16_t* b, size_t lengthB)
{
    lengthA = measured(orEmpty(a), lengthA);
    lengthB = measured(orEmpty(b), lengthB);
    return lengthA == lengthB && cmpNI(a, lengthA, b, lengthB) == 0;
}

bool JQVStrStartsWithIA(const char* a, const char* b, size_t n)
{
    return startsWithI(a, b, n);
}

bool JQVStrStartsWithIW(const char16_t* a, const char16_t* b, size_t n)
{
    return startsWithI(a, b, n);
}

bool JQVStrEndsWithIA(const char* a, const char* b, size_t lengthA, size_t lengthB)
{
    return endsWith(a, b, lengthA, lengthB, true);
}

bool JQVStrEndsWithIW(const char16_t* a, const char16_t* b, size_t lengthA, size_t lengthB)
{
    return endsWith(a, b, lengthA, lengthB, true);
}

size_t JQVStrFindCharA(const char* text, char ch)
{
    return findChar(text, ch);
}

size_t JQVStrFindCharW(const char16_t* text, char16_t ch)
{
    return findChar(text, ch);
}

size_t JQVStrFindLastCharA(const char* text, char ch, size_t last)
{
    return findLastChar(text, ch, last);
}

size_t JQVStrFindLastCharW(const char16_t* text, char16_t ch, size_t last)
{
    return findLastChar(text, ch, last);
}

size_t JQVStrFindA(const char* text, const char* part)
{
    return find(text, part);
}

size_t JQVStrFindW(const char16_t* text, const char16_t* part)
{
    return find(text, part);
}

bool JQVStrContainsA(const char* text, const char* part)
{
    return find(text, part) != JQV_NOT_FOUND;
}

bool JQVStrContainsW(const char16_t* text, const char16_t* part)
{
    return find(text, part) != JQV_NOT_FOUND;
}

size_t JQVStrFindNA(const char* text, size_t length, const char* part, size_t partLength)
{
    return findN(text, length, part, partLength);
}

size_t JQVStrFindNW(const char16_t* text, size_t length, const char16_t* part, size_t partLength)
{
    return findN(text, length, part, partLength);
}

size_t JQVStrFindIA(const char* text, const char* part)
{
    return findNI(text, JQV_COUNT_ALL, part, JQV_COUNT_ALL);
}

size_t JQVStrFindIW(const char16_t* text, const char16_t* part)
{
    return findNI(text, JQV_COUNT_ALL, part, JQV_COUNT_ALL);
}

bool JQVStrContainsIA(const char* text, const char* part)
{
    return JQVStrFindIA(text, part) != JQV_NOT_FOUND;
}

bool JQVStrContainsIW(const char16_t* text, const char16_t* part)
{
    return JQVStrFindIW(text, part) != JQV_NOT_FOUND;
}

size_t JQVStrFindNIA(const char* text, size_t length, const char* part, size_t partLength)
{
    return findNI(text, length, part, partLength);
}

size_t JQVStrFindNIW(const char16_t* text, size_t length, const char16_t* part, size_t partLength)
{
    return findNI(text, length, part, partLength);
}

size_t JQVStrFindAnyA(const char* text, const char* set)
{
    return findAny(text, set);
}

size_t JQVStrFindAnyW(const char16_t* text, const char16_t* set)
{
    return findAny(text, set);
}

size_t JQVStrSpanA(const char* text, const char* set)
{
    return span(text, set);
}

size_t JQVStrSpanW(const char16_t* text, const char16_t* set)
{
    return span(text, set);
}

size_t JQVStrFindLastOfA(const char* text, const char* set, size_t last)
{
    return findLastOf(text, set, last, true);
}

size_t JQVStrFindLastOfW(const char16_t* text, const char16_t* set, size_t last)
{
    return findLastOf(text, set, last, true);
}

size_t JQVStrFindLastNotOfA(const char* text, const char* set, size_t last)
{
    // A null set is turned into an empty one, so the last unit of a non-empty text is found.
    // JQVStrFindLastOfA passes null on and gets JQV_NOT_FOUND.
    return findLastOf(text, orEmpty(set), last, false);
}

size_t JQVStrFindLastNotOfW(const char16_t* text, const char16_t* set, size_t last)
{
    return findLastOf(text, orEmpty(set), last, false);
}

size_t JQVMultiStrIndexA(const char* list, size_t totalLength, size_t n)
{
    return multiStrIndex(list, totalLength, n);
}

size_t JQVMultiStrIndexW(const char16_t* list, size_t totalLength, size_t n)
{
    return multiStrIndex(list, totalLength, n);
}

size_t JQVStrGetAttributeA(char* buffer, size_t size, const char* markup, const char* name)
{
    return getAttribute(buffer, size, markup, name);
}

size_t JQVStrGetAttributeW(char16_t* buffer, size_t size, const char16_t* markup, const char16_t* name)
{
    return getAttribute(buffer, size, markup, name);
}

bool JQVStrMatchA(const char* text, size_t length, const char* pattern, size_t patternLength)
{
    return matchText(text, length, pattern, patternLength, false);
}

bool JQVStrMatchW(const char16_t* text, size_t length, const char16_t* pattern, size_t patternLength)
{
    return matchText(text, length, pattern, patternLength, false);
}

bool JQVStrMatchIA(const char* text, size_t length, const char* pattern, size_t patternLength)
{
    return matchText(text, length, pattern, patternLength, true);
}

bool JQVStrMatchIW(const char16_t* text, size_t length, const char16_t* pattern, size_t patternLength)
{
    return matchText(text, length, pattern, patternLength, true);
}

size_t JQVStrLowerA(char* text, size_t count)
{
    // Uses the built-in conversion without consulting the system table, unlike the 16-bit form.
    return convertCase(text, count, &JQVSysCharLowerBuffA);
}

size_t JQVStrLowerW(char16_t* text, size_t count)
{
    return convertCase(text, count, caseEntry(&JQVSystemTable::CharLowerBuffW, &JQVSysCharLowerBuffW));
}

size_t JQVStrUpperA(char* text, size_t count)
{
    return convertCase(text, count, &JQVSysCharUpperBuffA);
}

size_t JQVStrUpperW(char16_t* text, size_t count)
{
    return convertCase(text, count, caseEntry(&JQVSystemTable::CharUpperBuffW, &JQVSysCharUpperBuffW));
}

size_t JQVStrTrimLeftA(char* text, size_t count)
{
    return trimLeft(text, count);
}

size_t JQVStrTrimLeftW(char16_t* text, size_t count)
{
    return trimLeft(text, count);
}

size_t JQVStrTrimRightA(char* text, size_t count)
{
    return trimRight(text, count);
}

size_t JQVStrTrimRightW(char16_t* text, size_t count)
{
    return trimRight(text, count);
}

size_t JQVStrTrimA(char* text, size_t count)
{
    return trim(text, count);
}

size_t JQVStrTrimW(char16_t* text, size_t count)
{
    return trim(text, count);
}

bool JQVStrNextTokenA(const char** cursor, size_t* length, const char* delimiters)
{
    return nextToken(cursor, length, delimiters);
}

bool JQVStrNextTokenW(const char16_t** cursor, size_t* length, const char16_t* delimiters)
{
    return nextToken(cursor, length, delimiters);
}

bool JQVStrCopyToA(char* buffer, size_t size, const char* text)
{
    return copyTo(buffer, size, text, JQV_COUNT_ALL, true);
}

bool JQVStrCopyToW(char16_t* buffer, size_t size, const char16_t* text)
{
    return copyTo(buffer, size, text, JQV_COUNT_ALL, true);
}

bool JQVStrCopyToNA(char* buffer, size_t size, const char* text, size_t count)
{
    return copyTo(buffer, size, text, count, true);
}

bool JQVStrCopyToNW(char16_t* buffer, size_t size, const char16_t* text, size_t count)
{
    return copyTo(buffer, size, text, count, true);
}

bool JQVStrCopyToExactA(char* buffer, size_t size, const char* text, size_t count)
{
    // A null text has no characters to copy: only a count of 0 is satisfied.
    if (!text)
        return copyTo(buffer, size, text, 0, false) && count == 0;
    return copyTo(buffer, size, text, count, false);
}

bool JQVStrCopyToExactW(char16_t* buffer, size_t size, const char16_t* text, size_t count)
{
    // Keeps copyTo from reading count units out of a one-unit substitute. The buffer still becomes
    // an empty text, and the call fails unless count is 0.
    if (!text)
        return copyTo(buffer, size, text, 0, false) && count == 0;
    return copyTo(buffer, size, text, count, false);
}

bool JQVStrCatA(char* buffer, size_t size, const char* text)
{
    return catTo(buffer, size, text, JQV_COUNT_ALL);
}

bool JQVStrCatW(char16_t* buffer, size_t size, const char16_t* text)
{
    return catTo(buffer, size, text, JQV_COUNT_ALL);
}

bool JQVStrCatNA(char* buffer, size_t size, const char* text, size_t count)
{
    // The count limits how much of the text is taken, not the total length in the buffer.
    return catTo(buffer, size, text, count);
}

bool JQVStrCatNW(char16_t* buffer, size_t size, const char16_t* text, size_t count)
{
    return catTo(buffer, size, text, count);
}

// Copies 16-bit text into a buffer measured in bytes, cutting it if necessary. The result is
// always the full need in bytes, terminator included, so a result above sizeBytes tells of a cut.
// "abc" needs 8 bytes; with 7 there are 3 cells, and "ab" and a terminator are stored.
size_t JQVStrCopyWToBytes(void* buffer, size_t sizeBytes, const char16_t* text, size_t count)
{
    text = orEmpty(text);
    const size_t length = measured(text, count);
    const size_t needed = (length + 1) * sizeof(char16_t);
    const size_t cells = sizeBytes / sizeof(char16_t);
    if (buffer && cells > 0) {
        const size_t n = length < cells ? length : cells - 1;
        // Written bytewise, since a plain byte buffer need not be aligned for 16-bit units.
        auto* out = static_cast<unsigned char*>(buffer);
        std::memcpy(out, text, n * sizeof(char16_t));
        std::memset(out + n * sizeof(char16_t), 0, sizeof(char16_t));
    }
    return needed;
}

// Reads raw bytes as 16-bit units and adds a terminator. An odd last byte is dropped, and NULs
// among the units are copied. The result is the unit count when all fitted, else count + 1 as the
// needed size: 7 bytes hold 3 units, so size 4 returns 3, while size 3 stores 2 units and returns
// 4.
size_t JQVStrCopyBytesToW(char16_t* buffer, size_t size, const void* bytes, size_t sizeBytes)
{
    const size_t count = bytes ? sizeBytes / sizeof(char16_t) : 0;
    if (!buffer || size == 0)
        return count + 1;
    const size_t n = count < size ? count : size - 1;
    std::memcpy(buffer, bytes, n * sizeof(char16_t));
    buffer[n] = 0;
    return count < size ? count : count + 1;
}

size_t JQVStrInsertIntoA(char* out, size_t size, const char* text, size_t length, size_t position,
    const char* insertion, size_t insertionLength)
{
    return insertInto(out, size, text, length, position, insertion, insertionLength);
}

size_t JQVStrInsertIntoW(char16_t* out, size_t size, const char16_t* text, size_t length, size_t position,
    const char16_t* insertion, size_t insertionLength)
{
    return insertInto(out, size, text, length, position, insertion, insertionLength);
}

size_t JQVStrDeleteA(char* out, size_t size, const char* text, size_t length, size_t position, size_t count)
{
    return deleteRange(out, size, text, length, position, count);
}

size_t JQVStrDeleteW(char16_t* out, size_t size, const char16_t* text, size_t length, size_t position, size_t count)
{
    return deleteRange(out, size, text, length, position, count);
}

size_t JQVStrReplaceRangeA(char* out, size_t size, const char* text, size_t length, size_t position, size_t count,
    const char* replacement, size_t replacementLength)
{
    return replaceRange(out, size, text, length, position, count, replacement, replacementLength);
}

size_t JQVStrReplaceRangeW(char16_t* out, size_t size, const char16_t* text, size_t length, size_t position,
    size_t count, const char16_t* replacement, size_t replacementLength)
{
    return replaceRange(out, size, text, length, position, count, replacement, replacementLength);
}

size_t JQVStrReplaceAllA(char* out, size_t size, const char* text, size_t length, const char* search,
    size_t searchLength, const char* replacement, size_t replacementLength)
{
    return replaceAll(out, size, text, length, search, searchLength, replacement, replacementLength);
}

size_t JQVStrReplaceAllW(char16_t* out, size_t size, const char16_t* text, size_t length, const char16_t* search,
    size_t searchLength, const char16_t* replacement, size_t replacementLength)
{
    return replaceAll(out, size, text, length, search, searchLength, replacement, replacementLength);
}

size_t JQVPathCombineA(char* out, size_t size, const char* base, const char* relative)
{
    return pathCombine(out, size, base, relative);
}

size_t JQVPathCombineW(char16_t* out, size_t size, const char16_t* base, const char16_t* relative)
{
    return pathCombine(out, size, base, relative);
}
