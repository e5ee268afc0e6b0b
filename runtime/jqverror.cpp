/*
 * Turns error codes into readable text and system codes into runtime ones. Codes in the runtime's
 * range are looked up in the message tables and others are put to the system's own message source;
 * either way the text is built in a string cell in thread-local storage, one wide and one narrow
 * per thread. JQVErrorInit must run before texts are asked for: it allocates the two slots and
 * registers hooks that create a thread's cells at its start and drop them at its end.
 * JQVErrorShutdown gives the slots back but leaves the hooks registered.
 */
#include "runtime/jqverror.h"

#include "runtime/jqvoslayer.h"
#include "runtime/jqvstring.h"
#include "runtime/jqvsystemfunctions.h"
#include "runtime/jqvthreadhooks.h"

#include <new>

namespace {

// The first row doubles as the fallback text of JQVLookupErrorMessage, so it must stay the
// unknown-error row. The closing row of code 0 is what stops the search.
const JQVErrorMessage kRuntimeMessages[] = {
    { JQV_E_UNKNOWN, u"An unknown error occurred." },
    { JQV_E_INVALIDARG, u"A parameter is incorrect." },
    { JQV_E_NOTFOUND, u"Object cannot be found." },
    { JQV_E_UNEXPECTED, u"Unexpected error occurred." },
    { JQV_E_NOTIMPL, u"The function is not implemented." },
    { JQV_E_ACCESSDENIED, u"Access is denied." },
    { JQV_E_OUTOFMEMORY, u"Not enough memory available." },
    { JQV_E_TIMEOUT, u"Operation timed out." },
    { JQV_E_ABANDONED, u"Object has been abandoned by the owning thread." },
    { JQV_E_ALREADYINITIALIZED, u"Object has already been initialized." },
    { JQV_E_NOTSUPPORTED, u"The requested operation is not supported on the object." },
    { JQV_E_INUSE, u"The object cannot be accessed because it is in use." },
    { JQV_E_DISKFULL, u"The disk is full." },
    { JQV_E_EXISTS, u"Object already exists." },
    { JQV_E_REBOOTREQUIRED, u"System reboot is required to complete the operation." },
    { JQV_E_BUFFERTOOSMALL, u"The buffer is too small." },
    { JQV_E_TRUNCATED, u"Result has been truncated." },
    { JQV_E_STREAMCLOSED, u"The stream has been closed." },
    { JQV_E_STREAMABORTED, u"The stream has been aborted." },
    { JQV_E_STREAMABORTEDBYPEER, u"The stream has been aborted by the peer." },
    { JQV_E_NOFILTEREDSTREAM, u"Filtered stream has not been set." },
    { JQV_E_STREAMSHUTDOWN, u"The stream has already been shut down." },
    { JQV_E_STREAMBUSY, u"The stream has already an operation in progress." },
    { JQV_E_HOSTNOTFOUND, u"Cannot resolve address." },
    { JQV_E_ADDRESSINUSE, u"Socket address is already in use." },
    { JQV_E_CONNECTIONREFUSED, u"The target machine actively refused the connection." },
    { JQV_E_SSLLIBRARY, u"SSL library error." },
    { JQV_E_SSLTRANSPORT, u"SSL transport failure." },
    { JQV_E_CERTNOTTRUSTED, u"Certificate not trusted." },
    { JQV_E_CERTNAMEMISMATCH, u"Certificate name mismatch." },
    { JQV_E_DECRYPTFAILED, u"Failed to decrypt message." },
    { JQV_E_CERTSTATUS, u"Certificate status is not accessible." },
    { JQV_E_BLOFFLINE, u"BL is offline." },
    { JQV_E_INVALIDCALL, u"Invalid call requested." },
    { JQV_E_DOSLOCKOUT, u"The DoS filter of the call locked the caller out." },
    { JQV_E_INVALIDREQUEST, u"Invalid request format." },
    { JQV_E_INVALIDPARAMETER, u"Invalid parameter supplied." },
    { JQV_E_QUEUEFULL, u"Queue is full." },
    { JQV_E_CALLTIMEOUT, u"Call timed out." },
    { JQV_E_CALLCANCELED, u"Call canceled." },
    { JQV_E_CALLFAILED, u"Call failed." },
    { JQV_E_REQUESTTOOLONG, u"Request is too long." },
    { JQV_E_INVALIDDB, u"Invalid DB." },
    { JQV_E_INVALIDQUEUE, u"Invalid queue." },
    { JQV_E_TOOMANYROWS, u"Too many rows." },
    { JQV_E_SCREENGRABBER, u"Can't open screen grabber." },
    { 0, u"" },
};

// Filled during start-up and never emptied; slot 0 is the runtime's own table.
const JQVErrorMessage* g_tables[JQV_MAX_ERROR_TABLES] = { kRuntimeMessages };

struct Win32Mapping
{
    JQVError system;
    JQVError runtime;
};

// Several system codes share one runtime code, such as 2, 3, 15 and 53 for JQV_E_NOTFOUND, so a
// mapped code cannot be turned back into the system's.
const Win32Mapping kWin32Map[] = {
    { 2, JQV_E_NOTFOUND },
    { 3, JQV_E_NOTFOUND },
    { 15, JQV_E_NOTFOUND },
    { 53, JQV_E_NOTFOUND },
    { 5, JQV_E_ACCESSDENIED },
    { 8, JQV_E_OUTOFMEMORY },
    { 14, JQV_E_OUTOFMEMORY },
    { 16, JQV_E_INUSE },
    { 32, JQV_E_INUSE },
    { 39, JQV_E_DISKFULL },
    { 112, JQV_E_DISKFULL },
    { 80, JQV_E_EXISTS },
    { 183, JQV_E_EXISTS },
    { 87, JQV_E_INVALIDARG },
    { 123, JQV_E_INVALIDARG },
    { 131, JQV_E_INVALIDARG },
    { 267, JQV_E_INVALIDARG },
    { 487, JQV_E_INVALIDARG },
    { 998, JQV_E_INVALIDARG },
    { 120, JQV_E_NOTIMPL },
    { 121, JQV_E_TIMEOUT },
    { 258, JQV_E_TIMEOUT },
    { 122, JQV_E_BUFFERTOOSMALL },
};

// JQV_TLS_OUT_OF_INDEXES stands for a slot that is not allocated; giveCell and takeCell test for
// it and then do nothing.
uint32_t g_textSlotW = JQV_TLS_OUT_OF_INDEXES;
uint32_t g_textSlotA = JQV_TLS_OUT_OF_INDEXES;
bool g_hooksRegistered = false;

bool isRuntimeCode(JQVError code)
{
    return code >= 0x83FF0000u && code <= 0x83FFFFFFu;
}

// Puts an empty string cell into the calling thread's slot. A slot that already has a cell keeps
// it, so running the start hook twice on a thread neither leaks nor loses a text.
template <class S> void giveCell(uint32_t slot)
{
    if (slot == JQV_TLS_OUT_OF_INDEXES || JQVTlsGetValue(slot))
        return;
    if (auto* cell = new (std::nothrow) S(nullptr)) {
        // A cell that the slot did not accept could not be found again by takeCell, so it is freed
        // here.
        if (!JQVTlsSetValue(slot, cell))
            delete cell;
    }
}

template <class S, class Release> void takeCell(uint32_t slot, Release release)
{
    if (slot == JQV_TLS_OUT_OF_INDEXES)
        return;
    auto* cell = static_cast<S*>(JQVTlsGetValue(slot));
    if (!cell)
        return;
    // The string is released before the cell that holds it, and the slot is cleared last so that a
    // second call finds nothing to free again.
    release(cell);
    delete cell;
    JQVTlsSetValue(slot, nullptr);
}

// Reports success even when a cell could not be allocated; the text functions then return null on
// that thread.
bool threadStartHook()
{
    giveCell<JQVStringW>(g_textSlotW);
    giveCell<JQVStringA>(g_textSlotA);
    return true;
}

void threadEndHook()
{
    takeCell<JQVStringW>(g_textSlotW, &JQVStrReleaseW);
    takeCell<JQVStringA>(g_textSlotA, &JQVStrReleaseA);
}

// The system's text of a code. Asked for a size it answers 512; a text longer than the buffer
// asks for its own size, so that a long message is not lost to a string that happens to be short.
size_t systemMessageW(char16_t* buffer, size_t size, const void*, uint32_t code)
{
    if (!buffer || size == 0)
        return 512;
    // The formatter takes a 32-bit count, so a larger size is capped instead of being cut to its
    // low bits.
    const uint32_t cells = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    const uint32_t written = JQVSysFormatMessageW(JQV_FORMAT_MESSAGE_SYSTEM_ONE_LINE, code, 0x400, buffer, cells);
    // Zero from the formatter can mean a missing text or one that did not fit, and the length of
    // the raw text tells them apart. No text gives 0; a text of 600 units with a buffer of 512
    // gives 601, the size with the terminator.
    if (written == 0) {
        buffer[0] = 0;
        const char16_t* text = JQVSysSystemMessage(code);
        size_t length = 0;
        while (text && text[length])
            ++length;
        return length < size ? 0 : length + 1;
    }
    return written;
}

// Narrow counterpart of systemMessageW, handed to JQVStrProduce32A by JQVGetErrorTextA.
size_t systemMessageA(char* buffer, size_t size, const void*, uint32_t code)
{
    if (!buffer || size == 0)
        return 512;
    const uint32_t cells = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    const uint32_t written = JQVSysFormatMessageA(JQV_FORMAT_MESSAGE_SYSTEM_ONE_LINE, code, 0x400, buffer, cells);
    if (written == 0) {
        buffer[0] = 0;
        const char16_t* text = JQVSysSystemMessage(code);
        size_t length = 0;
        while (text && text[length])
            ++length;
        return length < size ? 0 : length + 1;
    }
    return written;
}

} // namespace

// Takes the first free slot from 1 upwards, so the used slots have no gaps; JQVLookupErrorMessage
// relies on that when it stops at the first empty one. Just the pointer is stored, so the table
// must outlive the lookups. Search and store are not locked, so two threads must not register at
// the same time.
uint32_t JQVRegisterErrorTable(const JQVErrorMessage* table)
{
    for (uint32_t slot = 1; slot < JQV_MAX_ERROR_TABLES; ++slot) {
        if (!g_tables[slot]) {
            g_tables[slot] = table;
            return slot;
        }
    }
    return JQV_MAX_ERROR_TABLES;
}

// Slot 0 is searched first, so a registered table can add codes but cannot replace a text of the
// runtime's own table.
const char16_t* JQVLookupErrorMessage(JQVError code)
{
    for (uint32_t slot = 0; slot < JQV_MAX_ERROR_TABLES && g_tables[slot]; ++slot) {
        for (const JQVErrorMessage* row = g_tables[slot]; row->code != 0; ++row) {
            if (row->code == code)
                return row->text;
        }
    }
    return kRuntimeMessages[0].text;
}

// Code 5 becomes JQV_E_ACCESSDENIED, while 6 has no row and stays 6. No runtime code stands in the
// system column, so mapping a code twice gives the same as mapping it once.
JQVError JQVErrorFromWin32(JQVError code)
{
    for (const Win32Mapping& m : kWin32Map) {
        if (m.system == code)
            return m.runtime;
    }
    return code;
}

JQVError JQVGetLastErrorCode()
{
    return JQVErrorFromWin32(JQVGetLastError());
}

// Builds the message first and then appends the code. 0x83FF0002 gives "Object cannot be found.
// (0x83FF0002)"; system code 122 gives the system's wording and " (122)", since codes up to 0xFFFF
// are shown in decimal. The returned characters belong to the thread's cell, so the caller must
// not free them.
const char16_t* JQVGetErrorTextW(JQVError code)
{
    auto* cell = static_cast<JQVStringW*>(JQVTlsGetValue(g_textSlotW));
    if (!cell)
        return nullptr;
    // Reading a text must not change the error the caller is still looking at.
    const JQVError lastError = JQVGetLastError();
    if (isRuntimeCode(code)) {
        const char16_t* text = JQVLookupErrorMessage(code);
        *cell = JQVStrAssignW(*cell, text, JQV_COUNT_ALL);
    } else {
        *cell = JQVStrProduce32W(*cell, &systemMessageW, nullptr, code);
    }
    JQVStrAppendFormatW(cell, code > 0xFFFF ? u" (0x%08X)" : u" (%u)", code);
    JQVSetLastError(lastError);
    return *cell ? (*cell)->chars() : nullptr;
}

// Works like JQVGetErrorTextW but in the narrow cell, so it leaves a wide text fetched earlier on
// the thread intact. The tables hold wide text, hence the conversion to UTF-8 for runtime codes.
const char* JQVGetErrorTextA(JQVError code)
{
    auto* cell = static_cast<JQVStringA*>(JQVTlsGetValue(g_textSlotA));
    if (!cell)
        return nullptr;
    const JQVError lastError = JQVGetLastError();
    if (isRuntimeCode(code))
        JQVStrSetWideUtf8A(cell, JQVLookupErrorMessage(code), JQV_COUNT_ALL);
    else
        *cell = JQVStrProduce32A(*cell, &systemMessageA, nullptr, code);
    JQVStrAppendFormatA(cell, code > 0xFFFF ? " (0x%08X)" : " (%u)", code);
    JQVSetLastError(lastError);
    return *cell ? (*cell)->chars() : nullptr;
}

// Uses the raw last-error value, not the mapped one of JQVGetLastErrorCode: after system error 2
// the text ends in " (2)", not in the code of JQV_E_NOTFOUND.
const char16_t* JQVGetLastErrorTextW()
{
    return JQVGetErrorTextW(JQVGetLastError());
}

const char* JQVGetLastErrorTextA()
{
    return JQVGetErrorTextA(JQVGetLastError());
}

// Can be called again after a failure or a shut-down: a slot that is already allocated is kept and
// just the missing one is requested.
bool JQVErrorInit()
{
    if (g_textSlotW == JQV_TLS_OUT_OF_INDEXES)
        g_textSlotW = JQVTlsAlloc();
    if (g_textSlotA == JQV_TLS_OUT_OF_INDEXES)
        g_textSlotA = JQVTlsAlloc();
    if (g_textSlotW == JQV_TLS_OUT_OF_INDEXES || g_textSlotA == JQV_TLS_OUT_OF_INDEXES)
        return false;
    // The hooks stay registered for the process; a later start-up reuses them.
    if (!g_hooksRegistered) {
        if (!JQVRegisterThreadHooks(&threadStartHook, &threadEndHook))
            return false;
        g_hooksRegistered = true;
    }
    // The calling thread is already running, so it is given its cells here instead of by the start
    // hook.
    return threadStartHook();
}

// The calling thread's cells go first, because finding them needs the slots. Resetting the slots
// turns the still registered hooks into no-ops and lets a later JQVErrorInit allocate new ones.
// Cells of other threads are released by their own end hook, so those threads have to end before
// this runs.
void JQVErrorShutdown()
{
    threadEndHook();
    if (g_textSlotW != JQV_TLS_OUT_OF_INDEXES)
        JQVTlsFree(g_textSlotW);
    if (g_textSlotA != JQV_TLS_OUT_OF_INDEXES)
        JQVTlsFree(g_textSlotA);
    g_textSlotW = JQV_TLS_OUT_OF_INDEXES;
    g_textSlotA = JQV_TLS_OUT_OF_INDEXES;
}
