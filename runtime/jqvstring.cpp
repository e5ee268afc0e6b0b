/*
 * Implements reference-counted, copy-on-write strings for both character widths, with one set of
 * templates behind the A and W functions. A string is a pointer to a block with its owner count,
 * capacity, length and characters; null stands for an empty string. refs counts the extra owners,
 * so 0 means exclusive, and a shared block is copied before its text is changed. Functions that
 * change a string may free or move its block and return the one to use from then on. Formatting,
 * producers and encoders go through produce or appendProduced, which make room and repeat the
 * write when the first pass did not fit.
 */
#include "runtime/jqvstring.h"

#include "runtime/jqvbuffer.h"
#include "runtime/jqvencoding.h"
#include "runtime/jqvformat.h"
#include "runtime/jqvstrfunc.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Null is a valid value. In a real block the capacity counts cells including the one for the NUL,
// so the length is at most capacity - 1.
template <class C> using Block = TJQVStringData<C>*;

// From this many cells on, capacities go up in whole steps of this size.
constexpr size_t kBigStep = 65536;

// Adding step - 1 before the truncating division lifts a remainder to the next multiple: 17 with
// step 16 gives 32 / 16 * 16 = 32, while 16 stays 16.
size_t roundUp(size_t n, size_t step)
{
    return (n + step - 1) / step * step;
}

// A fresh block for n characters: a multiple of 16 cells above n, at least 16.
size_t freshCapacity(size_t n)
{
    // The + 1 is the cell for the NUL: 15 characters give 16 cells, 16 characters give 32.
    const size_t c = roundUp(n + 1, 16);
    return c < 16 ? 16 : c;
}

// Here need already includes the NUL, unlike the count given to freshCapacity. 17 gives 32, 65537
// gives 131072, and 0 is lifted to 16 so that the block can hold its NUL.
size_t copyCapacity(size_t need)
{
    if (need >= kBigStep)
        return roundUp(need, kBigStep);
    const size_t c = roundUp(need, 16);
    return c < 16 ? 16 : c;
}

// One malloc holds header and characters, which is why release frees a single pointer and grow can
// use realloc. The new block has one owner and is a valid empty string; capacity must be at least
// 1 because the NUL is written at once.
template <class C> Block<C> allocate(size_t capacity)
{
    void* memory = std::malloc(sizeof(TJQVStringData<C>) + capacity * sizeof(C));
    if (!memory)
        return nullptr;
    auto* s = new (memory) TJQVStringData<C>;
    s->refs.store(0, std::memory_order_relaxed);
    s->capacity = capacity;
    s->length = 0;
    s->chars()[0] = 0;
    return s;
}

// Relaxed order is enough for adding an owner, since the caller's existing reference already keeps
// the block alive.
template <class C> void acquire(Block<C> s)
{
    if (s)
        s->refs.fetch_add(1, std::memory_order_relaxed);
}

template <class C> void release(Block<C> s)
{
    // fetch_sub returns the value before the subtraction, so 0 means no other owner was left. With
    // two owners refs is 1: the first release sees 1, the second sees 0 and frees. The acq_rel
    // order makes the other owners' accesses happen before the memory is freed.
    if (s && s->refs.fetch_sub(1, std::memory_order_acq_rel) == 0) {
        s->~TJQVStringData<C>();
        std::free(s);
    }
}

// Null is neither exclusive nor shared, so callers meet it as a third case. The acquire load pairs
// with the decrement in release, so the last owner may write in place after the others have
// finished reading.
template <class C> bool exclusive(Block<C> s)
{
    return s && s->refs.load(std::memory_order_acquire) == 0;
}

template <class C> bool shared(Block<C> s)
{
    return s && !exclusive(s);
}

// Tests against the capacity, not the length, so a pointer into the unused cells behind the NUL
// counts as inside too; append compares the offset with the length for that reason.
template <class C> bool inside(Block<C> s, const void* p)
{
    if (!s || !p)
        return false;
    const auto* c = static_cast<const C*>(p);
    return c >= s->chars() && c < s->chars() + s->capacity;
}

// The length must be below the capacity, or the NUL lands outside the block.
template <class C> void setLength(Block<C> s, size_t length)
{
    s->length = length;
    s->chars()[length] = 0;
}

// Grows a null or exclusive block; null on failure with the block untouched.
template <class C> Block<C> grow(Block<C> s, size_t need)
{
    if (!s) {
        // An empty string needs no block, so null here does not mean that memory ran out.
        if (need <= 1)
            return nullptr;
        return allocate<C>(copyCapacity(need));
    }
    if (s->capacity >= need)
        return s;
    // Small blocks double, so repeated appends rarely reallocate: capacity 16 with a need of 100
    // goes over 32 and 64 to 128. From half the big step on, a need below the step gets exactly
    // one step.
    size_t capacity;
    if (need >= kBigStep) {
        capacity = roundUp(need, kBigStep);
    } else if (s->capacity >= kBigStep / 2) {
        capacity = kBigStep;
    } else {
        capacity = s->capacity ? s->capacity : 1;
        while (capacity < need)
            capacity *= 2;
    }
    // realloc may move the block, which is allowed only because there is no other owner whose
    // pointer would go stale.
    void* memory = std::realloc(s, sizeof(TJQVStringData<C>) + capacity * sizeof(C));
    if (!memory)
        return nullptr;
    auto* grown = static_cast<Block<C>>(memory);
    grown->capacity = capacity;
    return grown;
}

// Declared here, defined below: a shared string is unshared rather than written in place.
template <class C> Block<C> unshareKeep(Block<C> s, size_t need, bool keep);

template <class C> Block<C> reserve(Block<C> s, size_t need)
{
    if (shared(s))
        return unshareKeep(s, need, true);
    Block<C> grown = grow(s, need);
    // An exclusive block that cannot grow is released before null is returned, so the old pointer
    // must not be used after that.
    if (!grown && s && need > s->capacity)
        release(s);
    return grown;
}

// An exclusive string of at least the need; null on failure with the caller's reference kept.
template <class C> Block<C> unshareKeep(Block<C> s, size_t need, bool keep)
{
    if (!shared(s))
        return grow(s, need);
    // Raises a need that is too small, so that the whole text and its NUL fit into the copy.
    if (keep && need < s->length + 1)
        need = s->length + 1;
    Block<C> copy = allocate<C>(copyCapacity(need));
    if (!copy)
        return nullptr;
    if (keep) {
        std::memcpy(copy->chars(), s->chars(), (s->length + 1) * sizeof(C));
        copy->length = s->length;
    }
    // Released only after the copy: the other owners may have let go meanwhile, and this could be
    // the last reference.
    release(s);
    return copy;
}

template <class C> Block<C> newString(const C* chars, size_t count)
{
    if (count == JQV_COUNT_ALL)
        count = JQVTextLength(chars);
    // An empty text gives null; JQVStrNewEmptyW and JQVStrNewEmptyA are the way to an empty string
    // with its own block.
    if (count == 0)
        return nullptr;
    Block<C> s = allocate<C>(freshCapacity(count));
    if (!s)
        return nullptr;
    // With null chars and an explicit count the block comes back empty, with room for that many
    // characters.
    if (chars) {
        std::memcpy(s->chars(), chars, count * sizeof(C));
        setLength(s, count);
    }
    return s;
}

template <class C> Block<C> assign(Block<C> s, const C* chars, size_t count)
{
    const bool self = inside(s, chars);
    if (count == JQV_COUNT_ALL)
        count = JQVTextLength(chars);
    // An exclusive string that is assigned a part of itself needs no new memory; the part is moved
    // to the front.
    if (exclusive(s) && count != 0 && self) {
        const size_t offset = static_cast<size_t>(chars - s->chars());
        if (offset > s->length) {
            setLength(s, 0);
            return s;
        }
        // Limits the range to the text: with length 6, offset 2 and JQV_COUNT_ALL, count is 4 and
        // abcdef becomes cdef. The ranges can overlap, hence memmove.
        if (count > s->length - offset)
            count = s->length - offset;
        std::memmove(s->chars(), chars, count * sizeof(C));
        setLength(s, count);
        return s;
    }
    // Keep the block alive while its own characters are copied out of it.
    Block<C> keepAlive = self ? s : nullptr;
    // The extra reference also makes an exclusive s count as shared below, so assigning count 0
    // from its own text takes the new-block path.
    acquire(keepAlive);
    const size_t need = count ? count + 1 : 0;
    Block<C> target;
    if (shared(s)) {
        target = allocate<C>(copyCapacity(need));
        release(s);
    } else {
        target = reserve(s, need);
    }
    if (target) {
        if (count)
            std::memcpy(target->chars(), chars, count * sizeof(C));
        setLength(target, count);
    }
    release(keepAlive);
    return target;
}

template <class C> Block<C> copyString(Block<C> target, Block<C> source)
{
    if (target == source)
        return target;
    // An empty source leaves an exclusive target its block and capacity for later use; a shared
    // target is let go and becomes null.
    if (!source || source->length == 0) {
        if (exclusive(target)) {
            setLength(target, 0);
            return target;
        }
        release(target);
        return nullptr;
    }
    // An exclusive target with room takes a copy and stays writable in place; otherwise the
    // source's block is shared. The test wants one cell to spare: a capacity of 16 copies 14
    // characters but shares a source of 15.
    if (exclusive(target) && target->capacity - 1 > source->length) {
        std::memcpy(target->chars(), source->chars(), (source->length + 1) * sizeof(C));
        target->length = source->length;
        return target;
    }
    acquire(source);
    release(target);
    return source;
}

template <class C> Block<C> append(Block<C> s, const C* chars, size_t count)
{
    size_t offset = 0;
    const bool self = inside(s, chars);
    if (count == JQV_COUNT_ALL)
        count = JQVTextLength(chars);
    if (self) {
        offset = static_cast<size_t>(chars - s->chars());
        if (offset > s->length)
            return s;
        // A self-append stops at the current end: for abc with offset 1 and JQV_COUNT_ALL, count
        // is 2 and the result is abcbc.
        if (count > s->length - offset)
            count = s->length - offset;
    }
    if (count == 0 || !chars)
        return s;
    const size_t length = s ? s->length : 0;
    Block<C> target = unshareKeep(s, length + count + 1, true);
    // Out of memory returns the old string unchanged, so only its length shows that nothing was
    // added.
    if (!target)
        return s;
    // The block may have moved: read a self-source from where it is now.
    const C* source = self ? target->chars() + offset : chars;
    std::memmove(target->chars() + length, source, count * sizeof(C));
    setLength(target, length + count);
    return target;
}

template <class C> Block<C> insert(Block<C> s, size_t position, const C* chars, size_t count)
{
    if (count == JQV_COUNT_ALL)
        count = JQVTextLength(chars);
    const size_t length = s ? s->length : 0;
    // Beyond the end means at the end, as the buffer-level insertion does.
    if (position > length)
        position = length;
    // A string's own characters also need a separate block, since shifting the tail in place could
    // move them before they are read. For abcd, position 2 and 3 new characters, 2 + 3 + 2 = 7 are
    // put together. The old block goes last because it may hold both the text and chars.
    if (shared(s) || inside(s, chars)) {
        const size_t total = length + count;
        Block<C> fresh = total ? allocate<C>(freshCapacity(total)) : nullptr;
        if (fresh) {
            const C* old = s->chars();
            std::memcpy(fresh->chars(), old, position * sizeof(C));
            std::memcpy(fresh->chars() + position, chars, count * sizeof(C));
            std::memcpy(fresh->chars() + position + count, old + position, (length - position) * sizeof(C));
            setLength(fresh, total);
        }
        release(s);
        return fresh;
    }
    if (count == 0)
        return s;
    // Reserving the full size first makes the buffer-level insertion fit, so its result is the new
    // length and not a size needed.
    Block<C> target = reserve(s, length + count + 1);
    if (!target)
        return nullptr;
    // Taken from target because growing may have moved the text; s serves only to tell whether
    // there was one.
    const C* text = s ? target->chars() : nullptr;
    if constexpr (sizeof(C) == 1)
        target->length = JQVStrInsertIntoA(target->chars(), target->capacity, text, length, position, chars, count);
    else
        target->length = JQVStrInsertIntoW(target->chars(), target->capacity, text, length, position, chars, count);
    return target;
}

// Never returns null: a null var, a null string and a zero length all give the same static NUL.
// The pointer therefore need not lie in the block and must not be written through.
template <class C> const C* cstr(const Block<C>* var)
{
    static const C empty = 0;
    return var && *var && (*var)->length ? (*var)->chars() : &empty;
}

// n counts cells with the NUL, so 20 characters need 21. Existing text is kept, and the caller
// sets the length through releaseBuffer after writing. If no block results, the variable is left
// null.
template <class C> C* getBuffer(Block<C>* var, size_t n)
{
    Block<C> s = unshareKeep(*var, n, true);
    if (!s) {
        release(*var);
        *var = nullptr;
        return nullptr;
    }
    *var = s;
    return s->chars();
}

template <class C> void releaseBuffer(Block<C>* var, size_t length)
{
    Block<C> s = *var;
    if (!s)
        return;
    // The search stops at the last cell, so a buffer filled without a NUL is still bounded: 16
    // cells give at most 15 characters.
    if (length == JQV_COUNT_ALL) {
        length = 0;
        while (length < s->capacity - 1 && s->chars()[length])
            ++length;
    }
    if (length > s->capacity - 1)
        length = s->capacity - 1;
    setLength(s, length);
}

// Fills a string from a writer that follows the buffer convention (the format engine, a
// producer, an encoder); the writer may be called twice, so it must be repeatable.
template <class C, class Writer> Block<C> produce(Block<C> s, const void* data, Writer write)
{
    // When data lies in s, this second reference makes s count as shared, so the writer fills a
    // new block while it still reads the old one.
    Block<C> keepAlive = inside(s, data) ? s : nullptr;
    acquire(keepAlive);
    Block<C> result;
    if (exclusive(s)) {
        setLength(s, 0);
        const size_t r = write(s->chars(), s->capacity);
        // A result below the capacity is the length; otherwise it is the cells needed, NUL
        // included, and goes to reserve as it stands. For 20 characters and 16 cells the first
        // pass returns 21, the block grows to 32 and the second pass returns 20.
        if (r < s->capacity) {
            s->length = r;
            result = s;
        } else {
            result = reserve(s, r);
            if (result) {
                const size_t again = write(result->chars(), result->capacity);
                setLength(result, again < result->capacity ? again : result->capacity - 1);
            }
        }
    } else {
        // The text is replaced as a whole, so nothing of a shared block is copied; it is let go
        // before measuring.
        release(s);
        const size_t needed = write(nullptr, 0);
        if (needed == 0) {
            result = nullptr;
        } else {
            result = allocate<C>(freshCapacity(needed));
            if (result) {
                const size_t r = write(result->chars(), result->capacity);
                setLength(result, r < result->capacity ? r : result->capacity - 1);
            }
        }
    }
    release(keepAlive);
    return result;
}

template <class C, class Writer> Block<C> appendProduced(Block<C> s, Writer write)
{
    const size_t length = s ? s->length : 0;
    if (shared(s)) {
        const size_t needed = write(nullptr, 0);
        // A need of 1 is the NUL alone, so nothing would be added and the block can stay shared.
        if (needed <= 1)
            return s;
        Block<C> target = unshareKeep(s, length + needed, true);
        if (!target)
            return s;
        const size_t r = write(target->chars() + length, target->capacity - length);
        setLength(target, length + (r < target->capacity - length ? r : target->capacity - length - 1));
        return target;
    }
    // Writing starts on the old NUL, so room includes that cell: capacity 16 and length 10 leave
    // 6. A writer with 8 characters returns 9, the need of 19 grows the block to 32, and the
    // length ends at 18.
    const size_t room = s ? s->capacity - length : 0;
    const size_t r = room ? write(s->chars() + length, room) : write(nullptr, 0);
    if (s && r < room) {
        s->length = length + r;
        return s;
    }
    if (r <= 1 && !room)
        return s;
    Block<C> target = grow(s, length + r);
    if (!target) {
        // The first pass may have written over the old NUL, so it is put back before the old text
        // is returned.
        if (s)
            s->chars()[length] = 0;
        return s;
    }
    const size_t again = write(target->chars() + length, target->capacity - length);
    setLength(target, length + (again < target->capacity - length ? again : target->capacity - length - 1));
    return target;
}

// Two overloads under one name let formatWriter reach the right engine by character type.
size_t runEngine(char16_t* buffer, size_t size, const char16_t* format, va_list args)
{
    return JQVFormatEngineW(buffer, size, format, args);
}

size_t runEngine(char* buffer, size_t size, const char* format, va_list args)
{
    return JQVFormatEngineA(buffer, size, format, args);
}

// Every pass formats from its own copy of the argument list: a list can be read only once.
template <class C> auto formatWriter(const C* format, va_list& args)
{
    // The lambda holds args by reference, so it may be used only while the caller's list is open;
    // vformat and appendVFormat close theirs after the last pass.
    return [format, &args](C* buffer, size_t size) {
        va_list pass;
        va_copy(pass, args);
        const size_t r = runEngine(buffer, size, format, pass);
        va_end(pass);
        return r;
    };
}

template <class C> Block<C> vformat(Block<C> s, const C* format, va_list args)
{
    // On some platforms va_list is an array type that decays to a pointer as a parameter, and
    // formatWriter's reference could not bind to it. A local copy has the real type.
    va_list list;
    va_copy(list, args);
    // With null data no overlap is detected, so the format and its arguments must not point into
    // s, which is emptied or released before the first pass.
    Block<C> result = produce<C>(s, nullptr, formatWriter(format, list));
    va_end(list);
    return result;
}

template <class C> Block<C> appendVFormat(Block<C> s, const C* format, va_list args)
{
    va_list list;
    va_copy(list, args);
    Block<C> result = appendProduced<C>(s, formatWriter(format, list));
    va_end(list);
    return result;
}

// Emptying a shared block would change its other owners' text, so there the variable only gives up
// its reference and becomes null.
template <class C> Block<C> emptyInPlace(Block<C>* var)
{
    if (exclusive(*var)) {
        setLength(*var, 0);
        return *var;
    }
    release(*var);
    *var = nullptr;
    return nullptr;
}

template <class C> Block<C> subString(Block<C> source, size_t position, size_t count)
{
    const size_t length = source ? source->length : 0;
    // A position equal to the length gives an empty block, one beyond it null. For hello, position
    // 3 and count 10, count is cut to 2 and the result is lo. Comparing with length - position
    // avoids the overflow that position + count would have for JQV_COUNT_ALL.
    if (!source || position > length)
        return nullptr;
    if (count > length - position)
        count = length - position;
    Block<C> s = allocate<C>(freshCapacity(count));
    if (s) {
        std::memcpy(s->chars(), source->chars() + position, count * sizeof(C));
        setLength(s, count);
    }
    return s;
}

template <class C> Block<C>* setRange(const Block<C>* source, Block<C>* target, size_t position, size_t count)
{
    Block<C> s = subString(*source, position, count);
    // The new string exists before the old target is released, so source and target may be the
    // same variable.
    release(*target);
    *target = s;
    return target;
}

template <class C> Block<C> removeRange(Block<C> s, size_t position, size_t count)
{
    const size_t length = s ? s->length : 0;
    if (!s || position >= length)
        return s;
    if (count > length - position)
        count = length - position;
    if (exclusive(s)) {
        if constexpr (sizeof(C) == 1)
            s->length = JQVStrDeleteA(s->chars(), s->capacity, s->chars(), length, position, count);
        else
            s->length = JQVStrDeleteW(s->chars(), s->capacity, s->chars(), length, position, count);
        return s;
    }
    // For a shared abcdef, position 1 and count 2, one character before the gap and three after it
    // are copied, 4 in all. Removing everything gives null, and so does a failed allocation.
    const size_t remaining = length - count;
    Block<C> fresh = remaining ? allocate<C>(freshCapacity(remaining)) : nullptr;
    if (fresh) {
        std::memcpy(fresh->chars(), s->chars(), position * sizeof(C));
        std::memcpy(fresh->chars() + position, s->chars() + position + count, (length - position - count) * sizeof(C));
        setLength(fresh, remaining);
    }
    release(s);
    return fresh;
}

template <class C> Block<C> truncate(Block<C> s, size_t newLength)
{
    if (!s || newLength >= s->length)
        return s;
    if (exclusive(s)) {
        setLength(s, newLength);
        return s;
    }
    if (newLength == 0) {
        release(s);
        return nullptr;
    }
    Block<C> fresh = allocate<C>(freshCapacity(newLength));
    // A failed allocation returns the full text with its reference intact, unlike removeRange,
    // which gives the string up.
    if (!fresh)
        return s;
    std::memcpy(fresh->chars(), s->chars(), newLength * sizeof(C));
    setLength(fresh, newLength);
    release(s);
    return fresh;
}

// The clean-up object owns the first reference and a caller gets a further one, so until exit a
// caller's block counts as shared and an append goes to a copy. Each character type has its own
// block.
template <class C> Block<C> sharedEmpty()
{
    static Block<C> empty;
    static std::once_flag once;
    std::call_once(once, [] {
        empty = allocate<C>(16);
        // Released by the static clean-up at exit.
        static struct Cleanup
        {
            ~Cleanup() { release(empty); }
        } cleanup;
    });
    acquire(empty);
    return empty;
}

// The first character is read only for JQV_COUNT_ALL; with an explicit count, a text that starts
// with a NUL is not empty.
bool isEmptyText(const void* chars, size_t count, bool wide)
{
    if (!chars || count == 0)
        return true;
    if (count != JQV_COUNT_ALL)
        return false;
    return wide ? *static_cast<const char16_t*>(chars) == 0 : *static_cast<const char*>(chars) == 0;
}

template <class In, class Out, class Convert>
Block<Out> convertInto(Block<Out> s, const In* chars, size_t count, Convert convert)
{
    // Measured once, so that both passes convert the same number of characters.
    const size_t n = count == JQV_COUNT_ALL ? JQVTextLength(chars) : count;
    return produce<Out>(s, chars, [&](Out* buffer, size_t size) { return convert(buffer, size, chars, n); });
}

} // namespace

JQVStringW JQVStrNewW(const char16_t* chars, size_t count)
{
    return newString(chars, count);
}

JQVStringA JQVStrNewA(const char* chars, size_t count)
{
    return newString(chars, count);
}

// The new block is exclusive and takes 15 characters before it has to grow.
JQVStringW JQVStrNewEmptyW()
{
    return allocate<char16_t>(16);
}

JQVStringA JQVStrNewEmptyA()
{
    return allocate<char>(16);
}

// Hands out a further reference to the common empty block, to be released like that of another
// string.
JQVStringW JQVStrEmptyW()
{
    return sharedEmpty<char16_t>();
}

JQVStringA JQVStrEmptyA()
{
    return sharedEmpty<char>();
}

JQVStringW JQVStrReserveW(JQVStringW s, size_t need)
{
    return reserve(s, need);
}

JQVStringA JQVStrReserveA(JQVStringA s, size_t need)
{
    return reserve(s, need);
}

// With keepContent false a shared string comes back empty; one that is not shared keeps its text
// whatever the flag says.
JQVStringW JQVStrUnshareW(JQVStringW s, size_t need, bool keepContent)
{
    return shared(s) ? unshareKeep(s, need, keepContent) : reserve(s, need);
}

JQVStringA JQVStrUnshareA(JQVStringA s, size_t need, bool keepContent)
{
    return shared(s) ? unshareKeep(s, need, keepContent) : reserve(s, need);
}

JQVStringW JQVStrAssignW(JQVStringW s, const char16_t* chars, size_t count)
{
    return assign(s, chars, count);
}

JQVStringA JQVStrAssignA(JQVStringA s, const char* chars, size_t count)
{
    return assign(s, chars, count);
}

JQVStringW JQVStrCopyW(JQVStringW target, JQVStringW source)
{
    return copyString(target, source);
}

JQVStringA JQVStrCopyA(JQVStringA target, JQVStringA source)
{
    return copyString(target, source);
}

JQVStringW JQVStrAppendW(JQVStringW s, const char16_t* chars, size_t count)
{
    return append(s, chars, count);
}

JQVStringA JQVStrAppendA(JQVStringA s, const char* chars, size_t count)
{
    return append(s, chars, count);
}

JQVStringW JQVStrInsertW(JQVStringW s, size_t position, const char16_t* chars, size_t count)
{
    return insert(s, position, chars, count);
}

JQVStringA JQVStrInsertA(JQVStringA s, size_t position, const char* chars, size_t count)
{
    return insert(s, position, chars, count);
}

// The variable keeps its old pointer value, so assign to it before using it again.
void JQVStrReleaseW(JQVStringW* var)
{
    if (var)
        release(*var);
}

void JQVStrReleaseA(JQVStringA* var)
{
    if (var)
        release(*var);
}

const char16_t* JQVStrCStrW(const JQVStringW* var)
{
    return cstr(var);
}

const char* JQVStrCStrA(const JQVStringA* var)
{
    return cstr(var);
}

char16_t* JQVStrGetBufferW(JQVStringW* var, size_t n)
{
    return getBuffer(var, n);
}

char* JQVStrGetBufferA(JQVStringA* var, size_t n)
{
    return getBuffer(var, n);
}

void JQVStrReleaseBufferW(JQVStringW* var, size_t length)
{
    releaseBuffer(var, length);
}

void JQVStrReleaseBufferA(JQVStringA* var, size_t length)
{
    releaseBuffer(var, length);
}

// var must not be null. The result is stored back and also returned, without an extra reference
// for the second pointer.
JQVStringW JQVStrFormatW(JQVStringW* var, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    *var = vformat(*var, format, args);
    va_end(args);
    return *var;
}

JQVStringA JQVStrFormatA(JQVStringA* var, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    *var = vformat(*var, format, args);
    va_end(args);
    return *var;
}

// Takes the block itself, not the variable, so the caller must store the result over the old
// pointer.
JQVStringW JQVStrVFormatW(JQVStringW s, const char16_t* format, va_list args)
{
    return vformat(s, format, args);
}

JQVStringA JQVStrVFormatA(JQVStringA s, const char* format, va_list args)
{
    return vformat(s, format, args);
}

JQVStringW JQVStrAppendFormatW(JQVStringW* var, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    *var = appendVFormat(*var, format, args);
    va_end(args);
    return *var;
}

JQVStringA JQVStrAppendFormatA(JQVStringA* var, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    *var = appendVFormat(*var, format, args);
    va_end(args);
    return *var;
}

JQVStringW JQVStrAppendVFormatW(JQVStringW s, const char16_t* format, va_list args)
{
    return appendVFormat(s, format, args);
}

JQVStringA JQVStrAppendVFormatA(JQVStringA s, const char* format, va_list args)
{
    return appendVFormat(s, format, args);
}

JQVStringW JQVStrProduceW(JQVStringW s, JQVProducerW producer, const void* data, uintptr_t word)
{
    return produce<char16_t>(s, data, [=](char16_t* b, size_t n) { return producer(b, n, data, word); });
}

JQVStringA JQVStrProduceA(JQVStringA s, JQVProducerA producer, const void* data, uintptr_t word)
{
    return produce<char>(s, data, [=](char* b, size_t n) { return producer(b, n, data, word); });
}

JQVStringW JQVStrProduce32W(JQVStringW s, JQVProducer32W producer, const void* data, uint32_t value)
{
    return produce<char16_t>(s, data, [=](char16_t* b, size_t n) { return producer(b, n, data, value); });
}

JQVStringA JQVStrProduce32A(JQVStringA s, JQVProducer32A producer, const void* data, uint32_t value)
{
    return produce<char>(s, data, [=](char* b, size_t n) { return producer(b, n, data, value); });
}

// Only data is checked for lying in s; pointer must refer to memory outside it.
JQVStringW JQVStrProduceExW(JQVStringW s, JQVProducerExW producer, const void* data, const void* pointer)
{
    return produce<char16_t>(s, data, [=](char16_t* b, size_t n) { return producer(b, n, data, pointer); });
}

JQVStringA JQVStrProduceExA(JQVStringA s, JQVProducerExA producer, const void* data, const void* pointer)
{
    return produce<char>(s, data, [=](char* b, size_t n) { return producer(b, n, data, pointer); });
}

JQVStringW JQVStrProduceEx2W(
    JQVStringW s, JQVProducerEx2W producer, const void* data, const void* pointer, int32_t a, int32_t b)
{
    return produce<char16_t>(s, data, [=](char16_t* buf, size_t n) { return producer(buf, n, data, pointer, a, b); });
}

JQVStringA JQVStrProduceEx2A(
    JQVStringA s, JQVProducerEx2A producer, const void* data, const void* pointer, int32_t a, int32_t b)
{
    return produce<char>(s, data, [=](char* buf, size_t n) { return producer(buf, n, data, pointer, a, b); });
}

// data is not compared with s here and must lie outside its block: the first pass can overwrite
// the closing NUL, and growing can move the text.
JQVStringW JQVStrAppendProducedW(JQVStringW s, JQVProducerW producer, const void* data, uintptr_t word)
{
    return appendProduced<char16_t>(s, [=](char16_t* b, size_t n) { return producer(b, n, data, word); });
}

JQVStringA JQVStrAppendProducedA(JQVStringA s, JQVProducerA producer, const void* data, uintptr_t word)
{
    return appendProduced<char>(s, [=](char* b, size_t n) { return producer(b, n, data, word); });
}

JQVStringW JQVStrAppendProducedExW(JQVStringW s, JQVProducerExW producer, const void* data, const void* pointer)
{
    return appendProduced<char16_t>(s, [=](char16_t* b, size_t n) { return producer(b, n, data, pointer); });
}

JQVStringA JQVStrAppendProducedExA(JQVStringA s, JQVProducerExA producer, const void* data, const void* pointer)
{
    return appendProduced<char>(s, [=](char* b, size_t n) { return producer(b, n, data, pointer); });
}

JQVStringW JQVStrAppendProducedEx2W(
    JQVStringW s, JQVProducerEx2W producer, const void* data, const void* pointer, int32_t a, int32_t b)
{
    return appendProduced<char16_t>(s, [=](char16_t* buf, size_t n) { return producer(buf, n, data, pointer, a, b); });
}

JQVStringA JQVStrAppendProducedEx2A(
    JQVStringA s, JQVProducerEx2A producer, const void* data, const void* pointer, int32_t a, int32_t b)
{
    return appendProduced<char>(s, [=](char* buf, size_t n) { return producer(buf, n, data, pointer, a, b); });
}

JQVStringA JQVStrFromWideUtf8A(JQVStringA s, const char16_t* chars, size_t count)
{
    return convertInto<char16_t, char>(s, chars, count, &JQVWideToUtf8);
}

// Empty input skips the conversion, and an exclusive string keeps its block for the next text.
JQVStringA JQVStrSetWideUtf8A(JQVStringA* var, const char16_t* chars, size_t count)
{
    if (isEmptyText(chars, count, true))
        return emptyInPlace(var);
    *var = JQVStrFromWideUtf8A(*var, chars, count);
    return *var;
}

JQVStringA JQVStrFromWideA(JQVStringA s, const char16_t* chars, size_t count)
{
    return convertInto<char16_t, char>(s, chars, count, &JQVWideToAnsi);
}

JQVStringA JQVStrSetWideA(JQVStringA* var, const char16_t* chars, size_t count)
{
    if (isEmptyText(chars, count, true))
        return emptyInPlace(var);
    *var = JQVStrFromWideA(*var, chars, count);
    return *var;
}

// Passes the stored length instead of JQV_COUNT_ALL, so a NUL inside the text does not cut the
// count short. A null source or null string empties var.
JQVStringA JQVStrSetFromStringA(JQVStringA* var, const JQVStringW* source)
{
    const JQVStringW w = source ? *source : nullptr;
    return JQVStrSetWideA(var, w ? w->chars() : nullptr, w ? w->length : 0);
}

JQVStringW JQVStrSetUtf8W(JQVStringW* var, const char* chars, size_t count)
{
    if (isEmptyText(chars, count, false))
        return emptyInPlace(var);
    *var = convertInto<char, char16_t>(*var, chars, count, &JQVUtf8ToWide);
    return *var;
}

JQVStringW JQVStrSetUtf8StringW(JQVStringW* var, const JQVStringA* source)
{
    const JQVStringA a = source ? *source : nullptr;
    return JQVStrSetUtf8W(var, a ? a->chars() : nullptr, a ? a->length : 0);
}

// An n beyond the length gives the whole text. The target gets a copy, not a share of the source's
// block.
JQVStringW* JQVStrLeftW(const JQVStringW* source, JQVStringW* target, size_t n)
{
    return setRange(source, target, 0, n);
}

JQVStringA* JQVStrLeftA(const JQVStringA* source, JQVStringA* target, size_t n)
{
    return setRange(source, target, 0, n);
}

JQVStringW* JQVStrMidW(const JQVStringW* source, JQVStringW* target, size_t position, size_t count)
{
    return setRange(source, target, position, count);
}

JQVStringA* JQVStrMidA(const JQVStringA* source, JQVStringA* target, size_t position, size_t count)
{
    return setRange(source, target, position, count);
}

JQVStringW JQVStrRemoveW(JQVStringW s, size_t position, size_t count)
{
    return removeRange(s, position, count);
}

JQVStringA JQVStrRemoveA(JQVStringA s, size_t position, size_t count)
{
    return removeRange(s, position, count);
}

JQVStringW JQVStrTruncateW(JQVStringW s, size_t newLength)
{
    return truncate(s, newLength);
}

JQVStringA JQVStrTruncateA(JQVStringA s, size_t newLength)
{
    return truncate(s, newLength);
}

JQVStringA JQVStrAppendCharA(JQVStringA* var, char ch)
{
    const size_t length = *var ? (*var)->length : 0;
    // One cell for the character and one for the NUL: length 15 in 16 cells needs 17 and grows to
    // 32. On failure the old string stays in the variable.
    JQVStringA s = unshareKeep(*var, length + 2, true);
    if (!s)
        return *var;
    s->chars()[length] = ch;
    setLength(s, length + 1);
    *var = s;
    return s;
}

JQVStringA* JQVStrAcquireA(const JQVStringA* source, JQVStringA* target)
{
    const JQVStringA s = *source;
    // Acquiring comes first: if both variables hold the same block, releasing first could free it.
    acquire(s);
    release(*target);
    *target = s;
    return target;
}

JQVStringA JQVStrAssignRangeA(JQVStringA* target, JQVStringA source, size_t position, size_t count)
{
    const size_t length = source ? source->length : 0;
    // A position past the end becomes the end and gives an empty result. With length 6, position 4
    // and count 9, 2 characters are taken. The source may be the target's own block, since assign
    // handles that.
    if (position > length)
        position = length;
    if (count > length - position)
        count = length - position;
    *target = assign(*target, source ? source->chars() + position : nullptr, count);
    return *target;
}

// The encoder may read bytes twice, so they must stay unchanged during the call and lie outside s.
JQVStringA JQVStrAppendBase64A(JQVStringA s, const void* bytes, size_t count, bool lineBreaks)
{
    return appendProduced<char>(
        s, [=](char* buffer, size_t size) { return JQVBase64EncodeA(buffer, size, bytes, count, lineBreaks); });
}
