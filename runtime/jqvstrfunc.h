/*
 * Declares the runtime's helpers for raw character arrays, from measuring, comparing and searching
 * to in-place changes, bounded copies and edits into a caller's buffer. Apart from the two byte
 * copies, each operation comes as an A and a W declaration with matching parameters. They take
 * plain pointers and sizes, so the caller owns the memory and keeps a length stored elsewhere up
 * to date. The reference-counted strings build on them: for an exclusive block they call the
 * insert and delete functions with that block as both source and output, then store the returned
 * value as the new length.
 */
#pragma once

// Plain functions on NUL-terminated and counted character arrays, 8-bit (A, the runtime's 8-bit
// code page) and wide (W, UTF-16). A null text reads as empty; a count of -1 (JQV_COUNT_ALL)
// means up to the NUL; "not found" is JQV_NOT_FOUND. Functions that write into a caller's buffer
// follow the runtime's buffer convention.

#include "runtime/jqvtypes.h"

#include <cstddef>

size_t JQVStrLenA(const char* text);
size_t JQVStrLenW(const char16_t* text);
size_t JQVCharLenA(const char* text);
size_t JQVCharLenW(const char16_t* text);

// Comparisons.
int JQVStrCmpA(const char* a, const char* b);
int JQVStrCmpW(const char16_t* a, const char16_t* b);
int JQVStrCmpIA(const char* a, const char* b);
int JQVStrCmpIW(const char16_t* a, const char16_t* b);
bool JQVStrEqualIA(const char* a, const char* b);
bool JQVStrEqualIW(const char16_t* a, const char16_t* b);
bool JQVStrEqualA(const char* a, const char* b);
bool JQVStrEqualW(const char16_t* a, const char16_t* b);
// Each length belongs to the text before it, so these forms can take a text without a NUL of its
// own, such as a token from JQVStrNextTokenA.
bool JQVStrEqualNA(const char* a, size_t lengthA, const char* b, size_t lengthB);
bool JQVStrEqualNW(const char16_t* a, size_t lengthA, const char16_t* b, size_t lengthB);
bool JQVStrEqualPrefixA(const char* a, const char* b, size_t n);
bool JQVStrEqualPrefixW(const char16_t* a, const char16_t* b, size_t n);
bool JQVStrStartsWithA(const char* a, const char* b, size_t n = JQV_COUNT_ALL);
bool JQVStrStartsWithW(const char16_t* a, const char16_t* b, size_t n = JQV_COUNT_ALL);
// Both lengths follow both texts here, while JQVStrEqualNA puts each length after its own text.
// Defaults can be left out only from the end, so bounding b alone still means passing
// JQV_COUNT_ALL for a.
bool JQVStrEndsWithA(const char* a, const char* b, size_t lengthA = JQV_COUNT_ALL, size_t lengthB = JQV_COUNT_ALL);
bool JQVStrEndsWithW(
    const char16_t* a, const char16_t* b, size_t lengthA = JQV_COUNT_ALL, size_t lengthB = JQV_COUNT_ALL);
int JQVStrCmpNA(const char* a, size_t lengthA, const char* b, size_t lengthB);
int JQVStrCmpNW(const char16_t* a, size_t lengthA, const char16_t* b, size_t lengthB);
int JQVStrCmpNIA(const char* a, size_t lengthA, const char* b, size_t lengthB);
int JQVStrCmpNIW(const char16_t* a, size_t lengthA, const char16_t* b, size_t lengthB);
bool JQVStrEqualNIA(const char* a, size_t lengthA, const char* b, size_t lengthB);
bool JQVStrEqualNIW(const char16_t* a, size_t lengthA, const char16_t* b, size_t lengthB);
bool JQVStrStartsWithIA(const char* a, const char* b, size_t n = JQV_COUNT_ALL);
bool JQVStrStartsWithIW(const char16_t* a, const char16_t* b, size_t n = JQV_COUNT_ALL);
bool JQVStrEndsWithIA(const char* a, const char* b, size_t lengthA = JQV_COUNT_ALL, size_t lengthB = JQV_COUNT_ALL);
bool JQVStrEndsWithIW(
    const char16_t* a, const char16_t* b, size_t lengthA = JQV_COUNT_ALL, size_t lengthB = JQV_COUNT_ALL);

// Searches.
size_t JQVStrFindCharA(const char* text, char ch);
// The result is unsigned, so compare it with JQV_NOT_FOUND before doing arithmetic on it; a test
// for less than zero can never be true.
size_t JQVStrFindCharW(const char16_t* text, char16_t ch);
size_t JQVStrFindLastCharA(const char* text, char ch, size_t last = JQV_COUNT_ALL);
size_t JQVStrFindLastCharW(const char16_t* text, char16_t ch, size_t last = JQV_COUNT_ALL);
size_t JQVStrFindA(const char* text, const char* part);
size_t JQVStrFindW(const char16_t* text, const char16_t* part);
bool JQVStrContainsA(const char* text, const char* part);
bool JQVStrContainsW(const char16_t* text, const char16_t* part);
size_t JQVStrFindNA(const char* text, size_t length, const char* part, size_t partLength);
size_t JQVStrFindNW(const char16_t* text, size_t length, const char16_t* part, size_t partLength);
size_t JQVStrFindIA(const char* text, const char* part);
size_t JQVStrFindIW(const char16_t* text, const char16_t* part);
bool JQVStrContainsIA(const char* text, const char* part);
bool JQVStrContainsIW(const char16_t* text, const char16_t* part);
size_t JQVStrFindNIA(const char* text, size_t length, const char* part, size_t partLength);
size_t JQVStrFindNIW(const char16_t* text, size_t length, const char16_t* part, size_t partLength);
size_t JQVStrFindAnyA(const char* text, const char* set);
size_t JQVStrFindAnyW(const char16_t* text, const char16_t* set);
size_t JQVStrSpanA(const char* text, const char* set);
size_t JQVStrSpanW(const char16_t* text, const char16_t* set);
size_t JQVStrFindLastOfA(const char* text, const char* set, size_t last = JQV_COUNT_ALL);
size_t JQVStrFindLastOfW(const char16_t* text, const char16_t* set, size_t last = JQV_COUNT_ALL);
size_t JQVStrFindLastNotOfA(const char* text, const char* set, size_t last = JQV_COUNT_ALL);
size_t JQVStrFindLastNotOfW(const char16_t* text, const char16_t* set, size_t last = JQV_COUNT_ALL);
size_t JQVMultiStrIndexA(const char* list, size_t totalLength, size_t n);
size_t JQVMultiStrIndexW(const char16_t* list, size_t totalLength, size_t n);
size_t JQVStrGetAttributeA(char* buffer, size_t size, const char* markup, const char* name);
size_t JQVStrGetAttributeW(char16_t* buffer, size_t size, const char16_t* markup, const char16_t* name);
// Wildcards: * any run, ? any one character.
bool JQVStrMatchA(const char* text, size_t length, const char* pattern, size_t patternLength);
// With the pattern a?c* the text abcde matches: ? takes b and * takes de. Neither length has a
// default, so both must be given.
bool JQVStrMatchW(const char16_t* text, size_t length, const char16_t* pattern, size_t patternLength);
bool JQVStrMatchIA(const char* text, size_t length, const char* pattern, size_t patternLength);
bool JQVStrMatchIW(const char16_t* text, size_t length, const char16_t* pattern, size_t patternLength);

// Case conversion in place; returns the number of characters converted.
size_t JQVStrLowerA(char* text, size_t count = JQV_COUNT_ALL);
// The characters are overwritten, so the text must not be a literal or a block that several
// strings share. JQVStrGetBufferW makes a string's block exclusive first.
size_t JQVStrLowerW(char16_t* text, size_t count = JQV_COUNT_ALL);
size_t JQVStrUpperA(char* text, size_t count = JQV_COUNT_ALL);
size_t JQVStrUpperW(char16_t* text, size_t count = JQV_COUNT_ALL);

// Trimming of blanks (space and 9 to 13) in place; returns the number of blanks removed.
size_t JQVStrTrimLeftA(char* text, size_t count = JQV_COUNT_ALL);
// The new length is the old one minus the result: two spaces before ab give 2, and 4 - 2 leaves 2.
// A string block's stored length is not reachable from here, so its owner must set it afterwards,
// for example with JQVStrReleaseBufferW.
size_t JQVStrTrimLeftW(char16_t* text, size_t count = JQV_COUNT_ALL);
size_t JQVStrTrimRightA(char* text, size_t count = JQV_COUNT_ALL);
size_t JQVStrTrimRightW(char16_t* text, size_t count = JQV_COUNT_ALL);
size_t JQVStrTrimA(char* text, size_t count = JQV_COUNT_ALL);
size_t JQVStrTrimW(char16_t* text, size_t count = JQV_COUNT_ALL);

// Start with the cursor at the text and the length at JQV_COUNT_ALL; each call gives the next
// token (adjacent delimiters give empty tokens); false at the end.
bool JQVStrNextTokenA(const char** cursor, size_t* length, const char* delimiters);
// Cursor and length together carry the state between calls, so leave both alone until the loop
// ends. The text is const and gets no NULs written into it, so read a token by its length. With a
// comma as delimiter, a,,b gives a, an empty token and b, then false.
bool JQVStrNextTokenW(const char16_t** cursor, size_t* length, const char16_t* delimiters);

// Bounded copies; true when everything requested fitted.
bool JQVStrCopyToA(char* buffer, size_t size, const char* text);
// The result tells only whether everything fitted, not how much room was missing; a caller that
// wants to retry must measure the text itself.
bool JQVStrCopyToW(char16_t* buffer, size_t size, const char16_t* text);
bool JQVStrCopyToNA(char* buffer, size_t size, const char* text, size_t count);
bool JQVStrCopyToNW(char16_t* buffer, size_t size, const char16_t* text, size_t count);
bool JQVStrCopyToExactA(char* buffer, size_t size, const char* text, size_t count);
bool JQVStrCopyToExactW(char16_t* buffer, size_t size, const char16_t* text, size_t count);
bool JQVStrCatA(char* buffer, size_t size, const char* text);
bool JQVStrCatW(char16_t* buffer, size_t size, const char16_t* text);
bool JQVStrCatNA(char* buffer, size_t size, const char* text, size_t count);
bool JQVStrCatNW(char16_t* buffer, size_t size, const char16_t* text, size_t count);
// The buffer is measured in bytes but count in characters. A char16_t takes two bytes, so 10
// characters need 20 bytes.
size_t JQVStrCopyWToBytes(void* buffer, size_t sizeBytes, const char16_t* text, size_t count = JQV_COUNT_ALL);
size_t JQVStrCopyBytesToW(char16_t* buffer, size_t size, const void* bytes, size_t sizeBytes);

// Editing into caller buffers (buffer convention; when the result does not fit nothing is
// written and the size needed is returned).
size_t JQVStrInsertIntoA(char* out, size_t size, const char* text, size_t length, size_t position,
    const char* insertion, size_t insertionLength);
// The string code reads the result in two ways: below size it is the length without the NUL,
// otherwise it is the number of cells needed with the NUL. An 8-character result returns 8 for a
// 16-cell buffer and 9 for a 4-cell one. Inserting into an exclusive string passes the same memory
// as out and text, so that overlap has to keep working.
size_t JQVStrInsertIntoW(char16_t* out, size_t size, const char16_t* text, size_t length, size_t position,
    const char16_t* insertion, size_t insertionLength);
// Removing a range from an exclusive string also passes one block as out and text, with the
// block's capacity as size.
size_t JQVStrDeleteA(char* out, size_t size, const char* text, size_t length, size_t position, size_t count);
size_t JQVStrDeleteW(char16_t* out, size_t size, const char16_t* text, size_t length, size_t position, size_t count);
size_t JQVStrReplaceRangeA(char* out, size_t size, const char* text, size_t length, size_t position, size_t count,
    const char* replacement, size_t replacementLength);
size_t JQVStrReplaceRangeW(char16_t* out, size_t size, const char16_t* text, size_t length, size_t position,
    size_t count, const char16_t* replacement, size_t replacementLength);
size_t JQVStrReplaceAllA(char* out, size_t size, const char* text, size_t length, const char* search,
    size_t searchLength, const char* replacement, size_t replacementLength);
// The result can be longer than the text: 10 characters with 4 matches of a 1-character search and
// a 3-character replacement give 10 + 4 * 2 = 18, so size must be at least 19.
size_t JQVStrReplaceAllW(char16_t* out, size_t size, const char16_t* text, size_t length, const char16_t* search,
    size_t searchLength, const char16_t* replacement, size_t replacementLength);

// Joins a base folder and a relative path with backslashes and normalises "." and "..".
size_t JQVPathCombineA(char* out, size_t size, const char* base, const char* relative);
// Neither path has a length parameter, so both must end in a NUL. The base C:\data\x with the
// relative path ..\y gives C:\data\y.
size_t JQVPathCombineW(char16_t* out, size_t size, const char16_t* base, const char16_t* relative);
