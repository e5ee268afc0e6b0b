/*
 * Translates between set-1 scan codes, evdev codes, virtual keys and UTF-16 text by means of
 * xkbcommon keymaps. Look-ups go through currentLocked, which yields either the keymap followed
 * live from the X display or one compiled from layout names, with a US one as the fallback. The
 * choice is kept in one process-wide object behind a mutex, while a built Keymap does not change
 * and so is read after the lock is released. Dead keys and the scratch modifier state belong to
 * the calling thread, so text translation on one thread does not disturb another. The mutex is not
 * recursive, so code that holds it must not call the public functions that take it.
 */
#include "platform/keyboardlayout.h"

#include <xcb/xcb.h>
// The XKB protocol header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

namespace Platform {
namespace {

// Extended keys: set-1 code with the E0 prefix and its evdev code.
struct ExtendedKey
{
    unsigned scanCode;
    unsigned evdev;
    // Does not depend on the layout: mapVirtualKeyEx reads it from here, not from a keymap's
    // per-group table.
    unsigned virtualKey;
};

// Searched in both directions, so scan codes and evdev codes must each stay unique. Some virtual
// keys also occur in the plain table: 36 belongs to 0x47 and to 0xE047.
constexpr ExtendedKey kExtendedKeys[] = {
    { 0xE01C, 96, 13 },
    { 0xE01D, 97, 163 },
    { 0xE035, 98, 0x6F },
    { 0xE037, 99, 44 },
    { 0xE038, 100, 165 },
    { 0xE045, 69, 144 },
    { 0xE047, 102, 36 },
    { 0xE048, 103, 38 },
    { 0xE049, 104, 33 },
    { 0xE04B, 105, 37 },
    { 0xE04D, 106, 39 },
    { 0xE04F, 107, 35 },
    { 0xE050, 108, 40 },
    { 0xE051, 109, 34 },
    { 0xE052, 110, 45 },
    { 0xE053, 111, 46 },
    { 0xE05B, 125, 91 },
    { 0xE05C, 126, 92 },
    { 0xE05D, 127, 93 },
    { 0xE020, 113, 0xAD },
    { 0xE02E, 114, 0xAE },
    { 0xE030, 115, 0xAF },
    { 0xE019, 163, 0xB0 },
    { 0xE010, 165, 0xB1 },
    { 0xE024, 166, 0xB2 },
    { 0xE022, 164, 0xB3 },
    { 0xE06C, 155, 0xB4 },
    { 0xE021, 140, 0xB7 },
    { 0xE06A, 158, 0xA6 },
    { 0xE069, 159, 0xA7 },
    { 0xE065, 217, 0xAA },
    { 0xE066, 156, 0xAB },
    { 0xE032, 172, 0xAC },
};

// Set-1 codes without prefix whose evdev code differs from the scan code.
struct PlainKey
{
    unsigned scanCode;
    unsigned evdev;
};
// Looked up before the rule that scan code and evdev code are equal, which covers the other codes
// from 1 to 88.
constexpr PlainKey kPlainExceptions[] = {
    { 0x45, 119 }, // Pause; evdev 69 is Num Lock, which is 0xE045 here
    { 0x64, 183 },
    { 0x65, 184 },
    { 0x66, 185 },
    { 0x67, 186 },
    { 0x68, 187 },
    { 0x69, 188 },
    { 0x6A, 189 },
    { 0x70, 93 },
    { 0x73, 89 },
    { 0x79, 92 },
    { 0x7B, 94 },
    { 0x7D, 124 },
    { 0x7E, 121 },
};

// Positional virtual keys of the scan codes without prefix, as on the US layout.
constexpr std::array<uint8_t, 0x80> kUsVirtualKeys = [] {
    // Positions left at 0 have no virtual key.
    std::array<uint8_t, 0x80> t {};
    // The virtual keys of digits and letters are their ASCII codes, so '1' lands at 0x02 and '0'
    // at 0x0B.
    const char* digits = "1234567890";
    for (int i = 0; i < 10; ++i)
        t[0x02 + i] = static_cast<uint8_t>(digits[i]);
    const char* top = "QWERTYUIOP";
    for (int i = 0; i < 10; ++i)
        t[0x10 + i] = static_cast<uint8_t>(top[i]);
    const char* home = "ASDFGHJKL";
    for (int i = 0; i < 9; ++i)
        t[0x1E + i] = static_cast<uint8_t>(home[i]);
    const char* bottom = "ZXCVBNM";
    for (int i = 0; i < 7; ++i)
        t[0x2C + i] = static_cast<uint8_t>(bottom[i]);
    for (int i = 0; i < 10; ++i)
        t[0x3B + i] = static_cast<uint8_t>(0x70 + i); // F1-F10
    for (int i = 0; i < 7; ++i)
        t[0x64 + i] = static_cast<uint8_t>(0x7C + i); // F13-F19
    t[0x01] = 27;
    t[0x0C] = 0xBD;
    t[0x0D] = 0xBB;
    t[0x0E] = 8;
    t[0x0F] = 9;
    t[0x1A] = 0xDB;
    t[0x1B] = 0xDD;
    t[0x1C] = 13;
    // Shift, Ctrl and Alt are stored as their left or right key (160 to 165). mapVirtualKeyEx
    // folds them to 16, 17 or 18 when the caller asks for the generic key.
    t[0x1D] = 162;
    t[0x27] = 0xBA;
    t[0x28] = 0xDE;
    t[0x29] = 0xC0;
    t[0x2A] = 160;
    t[0x2B] = 0xDC;
    t[0x33] = 0xBC;
    t[0x34] = 0xBE;
    t[0x35] = 0xBF;
    t[0x36] = 161;
    t[0x37] = 0x6A;
    t[0x38] = 164;
    t[0x39] = 32;
    t[0x3A] = 20;
    t[0x45] = 19;
    t[0x46] = 145;
    // The keypad block holds the navigation keys here. Its digits are kept in kKeypadVirtualKeys,
    // since one position can hold only one value.
    t[0x47] = 36;
    t[0x48] = 38;
    t[0x49] = 33;
    t[0x4A] = 0x6D;
    t[0x4B] = 37;
    t[0x4C] = 12;
    t[0x4D] = 39;
    t[0x4E] = 0x6B;
    t[0x4F] = 35;
    t[0x50] = 40;
    t[0x51] = 34;
    t[0x52] = 45;
    t[0x53] = 46;
    t[0x56] = 0xE2;
    t[0x57] = 0x7A;
    t[0x58] = 0x7B;
    t[0x73] = 0xC1;
    t[0x7E] = 0xC2;
    return t;
}();

// Keypad keys as their Num Lock virtual keys, for the way back to scan codes.
constexpr std::pair<unsigned, unsigned> kKeypadVirtualKeys[] = {
    { 0x60, 0x52 },
    { 0x61, 0x4F },
    { 0x62, 0x50 },
    { 0x63, 0x51 },
    { 0x64, 0x4B },
    { 0x65, 0x4C },
    { 0x66, 0x4D },
    { 0x67, 0x47 },
    { 0x68, 0x48 },
    { 0x69, 0x49 },
    { 0x6E, 0x53 },
};

bool isLetterKey(unsigned vk)
{
    return vk >= 'A' && vk <= 'Z';
}

// Tells which positions buildKeymap may re-label from the layout. The gaps leave out Backspace,
// Tab, Enter, Left Ctrl and Left Shift, which keep their US virtual key whatever they type.
bool isLayoutKey(unsigned scan)
{
    return (scan >= 0x02 && scan <= 0x0D) || (scan >= 0x10 && scan <= 0x1B) || (scan >= 0x1E && scan <= 0x29)
        || (scan >= 0x2B && scan <= 0x35) || scan == 0x56;
}

// Virtual keys of punctuation that a layout puts where the US layout has a letter.
unsigned punctuationVirtualKey(uint32_t ch)
{
    // Reached only for a position that has a letter on the US layout but types none here. On the
    // French layout the US M position types ',' and becomes 0xBC. Characters without a case of
    // their own share 0xDF.
    switch (ch) {
    case ',': return 0xBC;
    case ';': return 0xBA;
    case '.': return 0xBE;
    case '-': return 0xBD;
    default: return 0xDF;
    }
}

struct NamedLayout
{
    std::string_view layout;
    std::string_view variant;
    KeyboardLayoutHandle handle;
};
constexpr NamedLayout kLayoutHandles[] = {
    { "us", "", 0x04090409 },
    { "us", "intl", 0xF0020409 },
    { "us", "dvorak", 0xF0010409 },
    { "de", "", 0x04070407 },
    { "fr", "", 0x040C040C },
    { "gb", "", 0x08090809 },
    { "it", "", 0x04100410 },
    { "es", "", 0x040A040A },
};

// Tries layout and variant together, then the layout without its variant, then gives up and
// reports US. "de" with "nodeadkeys" has no entry of its own and yields 0x04070407. The second
// pass relies on each layout having an entry with an empty variant.
KeyboardLayoutHandle handleForNames(std::string_view layout, std::string_view variant)
{
    for (const auto& entry : kLayoutHandles) {
        if (entry.layout == layout && entry.variant == variant)
            return entry.handle;
    }
    for (const auto& entry : kLayoutHandles) {
        if (entry.layout == layout && entry.variant.empty())
            return entry.handle;
    }
    return kUsKeyboardLayout;
}

// Counts from 0 and keeps empty items, so item 0 of ",intl" is empty and item 1 is "intl". Past
// the end the result is empty. The view points into the caller's text and must not outlive it.
std::string_view nthItem(std::string_view list, unsigned n)
{
    for (unsigned i = 0; i < n; ++i) {
        const size_t comma = list.find(',');
        if (comma == std::string_view::npos)
            return {};
        list.remove_prefix(comma + 1);
    }
    return list.substr(0, list.find(','));
}

// One of the NUL-separated fields: rules, model, layout, variant, options.
std::string_view rulesField(std::string_view property, unsigned index)
{
    // Steps over whole fields, empty ones included, so that an unset model or variant does not
    // shift the later indexes.
    for (unsigned i = 0; i < index; ++i) {
        const size_t end = property.find('\0');
        if (end == std::string_view::npos)
            return {};
        property.remove_prefix(end + 1);
    }
    return property.substr(0, property.find('\0'));
}

// Gives back one reference. A state holds its own reference to its keymap, so the two may be
// released in either order.
struct Deleter
{
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
    void operator()(xkb_compose_state* s) const { xkb_compose_state_unref(s); }
};

// One compiled keymap with what the translation needs of it. Immutable once built.
struct Keymap
{
    std::unique_ptr<xkb_keymap, Deleter> keymap;
    std::string rulesNames; // as the root window's _XKB_RULES_NAMES holds them
    // A mask is 0 when the keymap lacks the modifier, so that adding it to a set of modifiers
    // changes nothing.
    xkb_mod_mask_t shift = 0;
    xkb_mod_mask_t caps = 0;
    xkb_mod_mask_t num = 0;
    // Four is the limit buildKeymap clamps the group count to. A group index must stay below
    // `groups`.
    std::array<uint8_t, 0x80> virtualKeys[4] {}; // per group
    xkb_mod_mask_t levelThree[4] {}; // per group; 0 when the group has no third-level key
    unsigned groups = 1;
};

xkb_mod_mask_t modMask(xkb_keymap* keymap, const char* name)
{
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
    return index == XKB_MOD_INVALID ? 0 : (1u << index);
}

// The modifiers that the group's third-level key sets, found by pressing it.
xkb_mod_mask_t levelThreeMask(xkb_keymap* keymap, xkb_layout_index_t group)
{
    // Which modifier stands for the third level differs between keymaps, so the key is pressed in
    // a throwaway state and the modifiers it sets are read back.
    const xkb_keycode_t lo = xkb_keymap_min_keycode(keymap);
    const xkb_keycode_t hi = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t key = lo; key <= hi; ++key) {
        const xkb_keysym_t* syms = nullptr;
        // The count is tested first: syms[0] may be read only when the key has a symbol at that
        // level.
        if (xkb_keymap_key_get_syms_by_level(keymap, key, group, 0, &syms) != 1 || syms[0] != XKB_KEY_ISO_Level3_Shift)
            continue;
        std::unique_ptr<xkb_state, Deleter> state(xkb_state_new(keymap));
        // The group is locked before the press, because the key may act differently in another
        // group.
        xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, group);
        xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
        return xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
    }
    return 0;
}

// Takes over the caller's reference to raw, which the caller must not release. The raw pointer
// stays usable for as long as the returned Keymap lives.
std::shared_ptr<Keymap> buildKeymap(xkb_keymap* raw, std::string rulesNames)
{
    auto km = std::make_shared<Keymap>();
    km->keymap.reset(raw);
    km->rulesNames = std::move(rulesNames);
    km->shift = modMask(raw, XKB_MOD_NAME_SHIFT);
    km->caps = modMask(raw, XKB_MOD_NAME_CAPS);
    km->num = modMask(raw, XKB_MOD_NAME_NUM);
    // At least 1, since currentLocked computes groups - 1 on an unsigned value, and at most 4, the
    // size of the per-group arrays.
    km->groups = std::min<unsigned>(4, std::max<unsigned>(1, xkb_keymap_num_layouts(raw)));
    for (unsigned g = 0; g < km->groups; ++g) {
        km->levelThree[g] = levelThreeMask(raw, g);
        auto& vks = km->virtualKeys[g];
        // Starts from the US positions, so that keys the layout does not describe still have a
        // virtual key.
        vks = kUsVirtualKeys;
        for (unsigned scan = 0; scan < 0x80; ++scan) {
            if (!isLayoutKey(scan))
                continue;
            const xkb_keysym_t* syms = nullptr;
            // An X keycode is the evdev code plus 8. The scan code can stand in for the evdev code
            // here because the two are equal at each position isLayoutKey accepts.
            if (xkb_keymap_key_get_syms_by_level(raw, scan + 8, g, 0, &syms) < 1)
                continue;
            const uint32_t ch = xkb_keysym_to_utf32(xkb_keysym_to_upper(syms[0]));
            // A letter key follows the letter it types: on the German layout scan code 0x15 types
            // 'z', so 'Y' becomes 'Z'. A position that is neither a letter here nor on the US
            // layout is left alone, so the French key typing 'é' at 0x03 remains '2'.
            if (ch >= 'A' && ch <= 'Z')
                vks[scan] = static_cast<uint8_t>(ch);
            else if (isLetterKey(vks[scan]))
                vks[scan] = static_cast<uint8_t>(punctuationVirtualKey(ch));
        }
    }
    return km;
}

// The display's keyboard, followed through XKB events so that a look-up costs no round trip.
struct LiveKeyboard
{
    // A connection of its own, apart from Qt's, so drainEvents can throw away what it reads
    // without taking events from the windows.
    xcb_connection_t* connection = nullptr;
    int32_t device = -1;
    uint8_t eventBase = 0;
    // Starts set, so the first drainEvents fetches the keymap without waiting for an event.
    bool dirty = true;
    std::shared_ptr<Keymap> keymap;
    std::unique_ptr<xkb_state, Deleter> state;

    // Connects and subscribes to keyboard changes but fetches no keymap. On failure the connection
    // is closed and null again.
    bool open()
    {
        if (!std::getenv("DISPLAY"))
            return false;
        connection = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even when it fails, so the error has to be asked for, and
        // the failed connection still has to be disconnected to free it.
        if (xcb_connection_has_error(connection)
            || !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase, nullptr)) {
            xcb_disconnect(connection);
            connection = nullptr;
            return false;
        }
        device = xkb_x11_get_core_keyboard_device_id(connection);
        const uint16_t events
            = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP
            | XCB_XKB_MAP_PART_VIRTUAL_MODS;
        xcb_xkb_select_events_details_t details {};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.affectState = 0x3FFF;
        details.stateDetails = 0x3FFF;
        xcb_xkb_select_events_aux(
            connection, static_cast<xcb_xkb_device_spec_t>(device), events, 0, 0, mapParts, mapParts, &details);
        // The selection above waits for no reply and would otherwise stay in the output buffer.
        xcb_flush(connection);
        return true;
    }

    // Costs two round trips, so it runs only when the keymap is rebuilt. A missing reply gives an
    // empty string, for which layoutHandleFromRulesNames reports the US layout.
    std::string rulesNames()
    {
        static const char kAtom[] = "_XKB_RULES_NAMES";
        auto* atomReply
            = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kAtom - 1, kAtom), nullptr);
        if (!atomReply)
            return {};
        const xcb_atom_t atom = atomReply->atom;
        std::free(atomReply);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // The length counts units of four bytes, so up to 4096 bytes are read.
        auto* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_STRING, 0, 1024), nullptr);
        if (!reply)
            return {};
        // Built from an explicit length: the value contains NULs between its fields, and a plain C
        // string would end at the first of them.
        std::string result(static_cast<const char*>(xcb_get_property_value(reply)),
            static_cast<size_t>(std::max(0, xcb_get_property_value_length(reply))));
        std::free(reply);
        return result;
    }

    // Called with the shared lock held, before each use of the live state. It applies the queued
    // state changes in order and then rebuilds the keymap at most once, however many change events
    // were waiting. Polling does not block.
    void drainEvents(xkb_context* context)
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // XKB events share one response type, and their second byte tells them apart.
            if (event->response_type == eventBase) {
                const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
                if (xkbType == XCB_XKB_STATE_NOTIFY && state) {
                    auto* e = reinterpret_cast<xcb_xkb_state_notify_event_t*>(event);
                    // The event carries the whole modifier and group state, so it replaces the old
                    // values and nothing has to be accumulated.
                    xkb_state_update_mask(state.get(), e->baseMods, e->latchedMods, e->lockedMods,
                        static_cast<xkb_layout_index_t>(e->baseGroup), static_cast<xkb_layout_index_t>(e->latchedGroup),
                        static_cast<xkb_layout_index_t>(e->lockedGroup));
                } else {
                    // The keymap itself changed, or a state event came while there was no state to
                    // update. Both need a fresh fetch.
                    dirty = true;
                }
            }
            std::free(event);
        }
        if (!dirty)
            return;
        xkb_keymap* raw = xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        // The old keymap stays in use and dirty stays set, so the next look-up tries again.
        if (!raw)
            return;
        // Replaces the pointer, not the contents: a thread still translating with the previous
        // Keymap keeps it alive through its own shared_ptr.
        keymap = buildKeymap(raw, rulesNames());
        // Read from the device, so locks and group that were set before this moment are known.
        // Later events keep them current.
        state.reset(xkb_x11_state_new_from_device(keymap->keymap.get(), connection, device));
        dirty = false;
    }
};

struct Registry
{
    std::u16string key;
    std::u16string layoutText;
    std::u16string layoutId; // empty: no such value
};
const Registry kRegistry[] = {
    { u"00000409", u"US", u"" },
    { u"00010409", u"United States-Dvorak", u"0001" },
    { u"00020409", u"United States-International", u"0002" },
    { u"00000407", u"German", u"" },
    { u"0000040c", u"French", u"" },
    { u"00000809", u"United Kingdom", u"" },
    { u"00000410", u"Italian", u"" },
    { u"0000040a", u"Spanish", u"" },
};

// Ignores the case of ASCII letters, so "0000040C" finds "0000040c". Returns null when nothing
// matches, otherwise a pointer into the static table that the caller must not free.
const Registry* findKey(const std::u16string& name)
{
    for (const auto& entry : kRegistry) {
        if (entry.key.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
            same = lower(entry.key[i]) == lower(name[i]);
        }
        if (same)
            return &entry;
    }
    return nullptr;
}

// What every caller shares, behind one lock.
struct Shared
{
    std::mutex mutex;
    xkb_context* context = nullptr;
    // Set once when the object is created, which is why toUnicodeEx reads it without the lock. May
    // be null, and then dead keys do not combine.
    xkb_compose_table* compose = nullptr;
    // Opening the display is attempted once per process, whether or not it succeeds.
    bool liveTried = false;
    // Cleared when the display cannot be opened or when a layout is chosen by name.
    bool useLive = true;
    LiveKeyboard live;
    std::shared_ptr<Keymap> named;
    std::unique_ptr<xkb_state, Deleter> namedState;
    std::function<KeyboardLayoutHandle()> probe;
    std::vector<KeyboardInput> sent;
};

Shared& shared()
{
    // Initialised once even if several threads arrive together, and never deleted, so calls during
    // process exit still find it.
    static Shared* s = [] {
        auto* created = new Shared;
        created->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        // The locale is fixed, so dead keys combine in the same way whatever the user's own locale
        // is.
        created->compose
            = xkb_compose_table_new_from_locale(created->context, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
        return created;
    }();
    return *s;
}

// Caller holds the lock. If the names do not compile, the keymap in use stays as it was. Success
// also switches away from the live keyboard.
bool compileNames(Shared& s, const char* layout, const char* variant)
{
    xkb_rule_names names {};
    names.rules = "evdev";
    names.model = "pc105";
    names.layout = layout;
    names.variant = variant;
    xkb_keymap* raw = xkb_keymap_new_from_names(s.context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!raw)
        return false;
    // Builds the same NUL-separated form that LiveKeyboard::rulesNames returns, so one parser
    // serves both. The length 12 is needed because the literal contains NULs: two fields of five
    // characters, each with its NUL.
    std::string rules("evdev\0pc105\0", 12);
    rules.append(layout ? layout : "us").push_back('\0');
    rules.append(variant ? variant : "").push_back('\0');
    s.named = buildKeymap(raw, std::move(rules));
    // raw now belongs to s.named, which keeps it alive here.
    s.namedState.reset(xkb_state_new(raw));
    s.useLive = false;
    return true;
}

// The current keymap, its group and its lock state. Caller holds the lock.
struct Current
{
    std::shared_ptr<Keymap> keymap;
    // Borrowed from the shared object, so it may be used only while the lock is held. The keymap
    // pointer may be kept longer.
    xkb_state* state = nullptr;
    unsigned group = 0;
};

Current currentLocked(Shared& s)
{
    if (s.useLive && !s.liveTried) {
        // Set before the attempt, so a failed connection is not repeated on each look-up.
        s.liveTried = true;
        if (!s.live.open())
            s.useLive = false;
    }
    if (s.useLive) {
        s.live.drainEvents(s.context);
        // If the live keymap could not be fetched, this call falls through to the named one, but
        // useLive stays set and the next call asks again.
        if (s.live.keymap && s.live.state) {
            const unsigned group = xkb_state_serialize_layout(s.live.state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
            // Clamped so that the group can index the per-group arrays: with two groups, a
            // reported group 3 becomes 1.
            return { s.live.keymap, s.live.state.get(), std::min(group, s.live.keymap->groups - 1) };
        }
    }
    if (!s.named)
        compileNames(s, "us", nullptr);
    return { s.named, s.namedState.get(), 0 };
}

// Leaves the xkb_state behind on purpose: another thread may update it once the lock is released,
// while the Keymap does not change.
std::shared_ptr<Keymap> currentKeymap(unsigned* group)
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    Current c = currentLocked(s);
    *group = c.group;
    return c.keymap;
}

// Per-thread translation state: a scratch state of the keymap and the dead key held.
struct ThreadTranslation
{
    std::shared_ptr<Keymap> keymap;
    std::unique_ptr<xkb_state, Deleter> state;
    std::unique_ptr<xkb_compose_state, Deleter> compose;
    // Kept beside the compose state so that a cancelled sequence can still type the dead key's own
    // character.
    xkb_keysym_t pendingDead = XKB_KEY_NoSymbol;
};
thread_local ThreadTranslation t_translation;
thread_local uintptr_t t_extraInfo = 0;

// The compose state and pendingDead describe the same sequence and must be cleared together.
void resetDeadKey()
{
    if (t_translation.compose)
        xkb_compose_state_reset(t_translation.compose.get());
    t_translation.pendingDead = XKB_KEY_NoSymbol;
}

// Returns the new length, which equals `at` when nothing was written. Zero means no character, and
// one that does not fit is dropped whole, so a surrogate pair is not split.
int appendUtf32(uint32_t ch, char16_t* out, int at, int size)
{
    if (ch == 0)
        return at;
    if (ch >= 0x10000) {
        if (at + 2 > size)
            return at;
        // U+1F600 leaves 0xF600 here, which becomes 0xD83D and 0xDE00.
        ch -= 0x10000;
        out[at++] = static_cast<char16_t>(0xD800 + (ch >> 10));
        out[at++] = static_cast<char16_t>(0xDC00 + (ch & 0x3FF));
        return at;
    }
    if (at < size)
        out[at++] = static_cast<char16_t>(ch);
    return at;
}

int appendUtf8(const char* text, char16_t* out, int at, int size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t ch = *p;
        // The lead byte gives the number of bytes that follow. For C3 A9 that is 1: 0x03 is kept,
        // then shifted and joined with 0x29 to make 0xE9, 'é'.
        int extra = ch >= 0xF0 ? 3 : ch >= 0xE0 ? 2 : ch >= 0xC0 ? 1 : 0;
        ch &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        ++p;
        // Also stops at the closing NUL, so a sequence cut short does not read past the text.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p)
            ch = (ch << 6) | (*p & 0x3F);
        at = appendUtf32(ch, out, at, size);
    }
    return at;
}

// The character a dead key types on its own (as it does before a space).
uint32_t spacingCharacter(xkb_compose_table* table, xkb_keysym_t dead)
{
    if (table) {
        // Uses a separate compose state, so the sequence the thread is in the middle of is not
        // advanced.
        std::unique_ptr<xkb_compose_state, Deleter> probe(xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS));
        xkb_compose_state_feed(probe.get(), dead);
        xkb_compose_state_feed(probe.get(), XKB_KEY_space);
        if (xkb_compose_state_get_status(probe.get()) == XKB_COMPOSE_COMPOSED)
            return xkb_keysym_to_utf32(xkb_compose_state_get_one_sym(probe.get()));
    }
    return 0;
}

bool isDeadKey(xkb_keysym_t sym)
{
    return sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_greek;
}

// The group must be below the keymap's group count. Asking for the third level adds nothing in a
// group that has none.
xkb_mod_mask_t modsFor(const Keymap& km, unsigned group, bool shift, bool levelThree, bool caps, bool num)
{
    return (shift ? km.shift : 0) | (levelThree ? km.levelThree[group] : 0) | (caps ? km.caps : 0) | (num ? km.num : 0);
}

xkb_state* scratchState(const std::shared_ptr<Keymap>& km)
{
    // A new keymap drops the held dead key, which was typed under the old layout. Comparing
    // pointers is enough because the thread's shared_ptr keeps the old Keymap alive, so its
    // address cannot be reused.
    if (t_translation.keymap != km) {
        t_translation.keymap = km;
        t_translation.state.reset(xkb_state_new(km->keymap.get()));
        resetDeadKey();
    }
    return t_translation.state.get();
}

} // namespace

KeyboardLayoutHandle layoutHandleFromRulesNames(std::string_view property, unsigned group)
{
    // Layouts and variants are parallel lists, so the same index picks from both. With "us,de" and
    // ",nodeadkeys", group 1 is "de" with "nodeadkeys".
    return handleForNames(nthItem(rulesField(property, 2), group), nthItem(rulesField(property, 3), group));
}

// Returns 0 for a code without a counterpart. 0x1E gives 30 by the equality rule, 0xE038 gives 100
// and 0x45 gives 119 from the tables.
unsigned evdevFromScanCode(unsigned scanCode)
{
    if ((scanCode & 0xE000) == 0xE000) {
        for (const auto& key : kExtendedKeys) {
            if (key.scanCode == scanCode)
                return key.evdev;
        }
        return 0;
    }
    if (scanCode > 0xFF || scanCode == 0)
        return 0;
    // Must come before the equality rule, which would turn 0x45 into 69, the code of Num Lock.
    for (const auto& key : kPlainExceptions) {
        if (key.scanCode == scanCode)
            return key.evdev;
    }
    return scanCode <= 88 ? scanCode : 0;
}

// Expects an evdev code, so callers holding an X keycode subtract 8 first. The tables go first
// here too: 69 must give 0xE045, not 0x45.
unsigned scanCodeFromEvdev(unsigned evdevCode)
{
    for (const auto& key : kExtendedKeys) {
        if (key.evdev == evdevCode)
            return key.scanCode;
    }
    for (const auto& key : kPlainExceptions) {
        if (key.evdev == evdevCode)
            return key.scanCode;
    }
    return evdevCode >= 1 && evdevCode <= 88 ? evdevCode : 0;
}

// The layout argument is ignored: the current keymap and group decide. Returns 0 when there is no
// mapping or the map type is unknown.
unsigned mapVirtualKeyEx(unsigned code, unsigned mapType, KeyboardLayoutHandle)
{
    unsigned group = 0;
    const auto km = currentKeymap(&group);
    const auto& vks = km->virtualKeys[group];
    switch (mapType) {
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX: {
        unsigned vk = 0;
        if ((code & 0xFF00) == 0xE000) {
            for (const auto& key : kExtendedKeys) {
                if (key.scanCode == code)
                    vk = key.virtualKey;
            }
        } else if (code < 0x80) {
            vk = vks[code];
        }
        // Integer division pairs left and right: 162 and 163 both become 17.
        if (mapType == MAPVK_VSC_TO_VK && vk >= 160 && vk <= 165)
            vk = 16 + (vk - 160) / 2;
        return vk;
    }
    case MAPVK_VK_TO_VSC:
    case MAPVK_VK_TO_VSC_EX: {
        unsigned scan = 0;
        // A generic modifier stands for its left key, since the tables hold only the sided ones:
        // 17 is looked up as 162 and gives 0x1D.
        if (code == 16 || code == 17 || code == 18)
            code = code == 16 ? 160 : code == 17 ? 162 : 164;
        // The lowest plain scan code wins, then the keypad digits, then the extended keys. So 36
        // gives 0x47 although 0xE047 carries it too, while 0x6F is found only as 0xE035.
        for (unsigned s = 1; s < 0x80 && scan == 0; ++s) {
            if (vks[s] == code)
                scan = s;
        }
        for (const auto& [vk, s] : kKeypadVirtualKeys) {
            if (scan == 0 && vk == code)
                scan = s;
        }
        for (const auto& key : kExtendedKeys) {
            if (scan == 0 && key.virtualKey == code)
                scan = key.scanCode;
        }
        // The short form loses the E0 prefix: 163 is found as 0xE01D and returned as 0x1D.
        return mapType == MAPVK_VK_TO_VSC ? (scan & 0xFF) : scan;
    }
    default: return 0;
    }
}

// Returns the number of UTF-16 units written, 0 for none, or -1 when a dead key is now held. A
// call can advance the thread's dead-key sequence, so translating the same press twice may give
// different text. In keyState, 0x80 means held and bit 0 of Caps Lock means switched on.
int toUnicodeEx(unsigned virtualKey, unsigned scanCode, const uint8_t* keyState, char16_t* buffer, int bufferSize,
    unsigned, KeyboardLayoutHandle)
{
    unsigned group = 0;
    const auto km = currentKeymap(&group);
    xkb_state* state = scratchState(km);
    // Enter drops a held dead key instead of combining with it.
    if (virtualKey == 13) {
        resetDeadKey();
        return appendUtf32('\r', buffer, 0, bufferSize);
    }
    unsigned evdev = evdevFromScanCode(scanCode);
    // Without a usable scan code, the position is derived from the virtual key: 'A' gives 0x1E,
    // evdev 30 and keycode 38.
    if (evdev == 0)
        evdev = evdevFromScanCode(mapVirtualKeyEx(virtualKey, MAPVK_VK_TO_VSC_EX, 0));
    const xkb_keycode_t keycode = evdev == 0 ? 0 : evdev + 8;
    if (keycode == 0)
        return 0;
    const bool shift = keyState[VK_SHIFT] & 0x80;
    const bool ctrl = keyState[VK_CONTROL] & 0x80;
    const bool alt = keyState[VK_MENU] & 0x80;
    const bool caps = keyState[VK_CAPITAL] & 1;
    // Such a virtual key already says that Num Lock was in effect, so the modifier is set from it
    // and not from keyState.
    const bool keypadDigit = (virtualKey >= 0x60 && virtualKey <= 0x69) || virtualKey == 0x6E;
    // Ctrl+Alt stands for the third-level key, so it types nothing in a group that has no such
    // level.
    if (ctrl && alt && km->levelThree[group] == 0)
        return 0;
    // Ctrl alone is not passed on, so the key yields its ordinary character, which is turned into
    // a control character below.
    const xkb_mod_mask_t mods = modsFor(*km, group, shift, ctrl && alt, false, keypadDigit);
    xkb_state_update_mask(state, mods, 0, caps ? km->caps : 0, 0, 0, group);
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, keycode);
    uint32_t ch = xkb_state_key_get_utf32(state, keycode);
    // Ctrl+C: 'c' is 0x63, and its low five bits give 3. Other characters type nothing with Ctrl
    // alone.
    if (ctrl && !alt)
        ch = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ? (ch & 0x1F) : 0;

    xkb_compose_table* table = shared().compose;
    // With just one of Ctrl and Alt held, the key bypasses the compose state, and a held dead key
    // goes on waiting. With both, it is third-level text and may combine.
    if (!table || (ctrl != alt))
        return appendUtf32(ch, buffer, 0, bufferSize);
    if (!t_translation.compose)
        t_translation.compose.reset(xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS));
    xkb_compose_state* compose = t_translation.compose.get();
    // Copied now, because resetDeadKey clears it before the cancelled case needs it.
    const xkb_keysym_t pending = t_translation.pendingDead;
    // Modifier keys are ignored by the compose state, so pressing Shift between a dead key and its
    // letter does not break the sequence.
    if (xkb_compose_state_feed(compose, sym) == XKB_COMPOSE_FEED_IGNORED)
        return appendUtf32(ch, buffer, 0, bufferSize);
    switch (xkb_compose_state_get_status(compose)) {
    case XKB_COMPOSE_COMPOSING:
        t_translation.pendingDead = sym;
        // The buffer receives the dead key's own character even though the result is -1.
        appendUtf32(spacingCharacter(table, sym), buffer, 0, bufferSize);
        return -1;
    case XKB_COMPOSE_COMPOSED: {
        char text[64];
        xkb_compose_state_get_utf8(compose, text, sizeof text);
        resetDeadKey();
        return appendUtf8(text, buffer, 0, bufferSize);
    }
    case XKB_COMPOSE_CANCELLED: {
        resetDeadKey();
        // The two keys do not combine, so both are typed: first the held dead key's own character,
        // then this key's. A second dead key is shown by its own character as well and is not
        // held.
        int n = appendUtf32(spacingCharacter(table, pending), buffer, 0, bufferSize);
        n = appendUtf32(isDeadKey(sym) ? spacingCharacter(table, sym) : ch, buffer, n, bufferSize);
        return n;
    }
    case XKB_COMPOSE_NOTHING:
    default: return appendUtf32(ch, buffer, 0, bufferSize);
    }
}

// The low byte of the result is the virtual key, the high byte the shift state: 1 for Shift, 6 for
// Ctrl+Alt. On the US layout 'A' gives 0x141. Returns -1 if no key types the character. A state of
// its own keeps the thread's scratch state and dead key untouched.
int16_t vkKeyScanEx(char16_t character, KeyboardLayoutHandle)
{
    unsigned group = 0;
    const auto km = currentKeymap(&group);
    std::unique_ptr<xkb_state, Deleter> state(xkb_state_new(km->keymap.get()));
    // Shift states in the order a user reaches them: none, Shift, Ctrl+Alt, Shift+Ctrl+Alt.
    const int shiftStates[] = { 0, 1, 6, 7 };
    auto search = [&](unsigned from, unsigned to, bool keypad) -> int16_t {
        // Shift states form the outer loop, so a key needing fewer modifiers is preferred over one
        // at a lower scan code.
        for (int shiftState : shiftStates) {
            if ((shiftState & 6) && km->levelThree[group] == 0)
                continue;
            xkb_state_update_mask(
                state.get(), modsFor(*km, group, shiftState & 1, shiftState & 6, false, keypad), 0, 0, 0, 0, group);
            for (unsigned scan = from; scan <= to; ++scan) {
                // Adding 8 directly works because the scan code equals the evdev code in the three
                // ranges searched.
                if (xkb_state_key_get_utf32(state.get(), scan + 8) != character)
                    continue;
                unsigned vk = km->virtualKeys[group][scan];
                for (const auto& [keypadVk, keypadScan] : kKeypadVirtualKeys) {
                    // The keymap's table holds navigation keys at these positions, so a keypad
                    // match is replaced by its digit key.
                    if (keypad && keypadScan == scan)
                        vk = keypadVk;
                }
                if (vk != 0)
                    return static_cast<int16_t>((shiftState << 8) | vk);
            }
        }
        return -1;
    };
    // The keypad comes last, so a digit typed by the main row is reported there.
    const int16_t main = search(0x02, 0x39, false);
    if (main != -1)
        return main;
    const int16_t extra = search(0x56, 0x56, false);
    return extra != -1 ? extra : search(0x47, 0x53, true);
}

// Reports only whether a lock is on, in bit 0, read from the keyboard's indicators. For other keys
// the result is 0, held or not.
int16_t getKeyState(int virtualKey)
{
    const char* led = virtualKey == VK_CAPITAL ? XKB_LED_NAME_CAPS
        : virtualKey == VK_NUMLOCK             ? XKB_LED_NAME_NUM
        : virtualKey == VK_SCROLL              ? XKB_LED_NAME_SCROLL
                                               : nullptr;
    if (!led)
        return 0;
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    const Current c = currentLocked(s);
    // The indicator query is negative when the keymap has no such indicator, hence the comparison
    // with 0. The state is read while the lock is still held.
    return c.state && xkb_state_led_name_is_active(c.state, led) > 0 ? 1 : 0;
}

// HookEventFilter uses this to decide whether Right Alt has to be reported together with a Left
// Ctrl. Scan code 0xE038 is evdev 100, so keycode 108 is examined in the current group.
bool isRightAltLevelThree()
{
    unsigned group = 0;
    const auto km = currentKeymap(&group);
    const xkb_keysym_t* syms = nullptr;
    return xkb_keymap_key_get_syms_by_level(km->keymap.get(), evdevFromScanCode(0xE038) + 8, group, 0, &syms) == 1
        && syms[0] == XKB_KEY_ISO_Level3_Shift;
}

KeyboardLayoutHandle getKeyboardLayout()
{
    Shared& s = shared();
    std::function<KeyboardLayoutHandle()> probe;
    {
        std::lock_guard lock(s.mutex);
        // Copied under the lock but called after it is released, so a probe may itself call
        // functions that take this mutex.
        probe = s.probe;
        if (!probe) {
            const Current c = currentLocked(s);
            return layoutHandleFromRulesNames(c.keymap->rulesNames, c.group);
        }
    }
    return probe();
}

// Returns false and keeps the present layout if the names do not compile. After a success, a
// thread drops its held dead key at its next translation, when scratchState sees the new keymap.
bool useKeyboardLayoutByNames(const char* layout, const char* variant)
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    return compileNames(s, layout, variant);
}

void useLiveKeyboardLayout()
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    s.useLive = true;
}

void setKeyboardLayoutProbe(std::function<KeyboardLayoutHandle()> probe)
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    s.probe = std::move(probe);
}

bool keyboardLayoutKeyExists(const std::u16string& keyName)
{
    return findKey(keyName) != nullptr;
}

bool keyboardLayoutValue(const std::u16string& keyName, const std::u16string& valueName, std::u16string* value)
{
    const Registry* key = findKey(keyName);
    if (!key)
        return false;
    // Value names are compared exactly, unlike key names.
    const std::u16string* found = valueName == u"Layout Text" ? &key->layoutText
        : valueName == u"Layout Id"                           ? &key->layoutId
                                                              : nullptr;
    // An empty entry counts as missing: "00000407" has no "Layout Id". *value is left unchanged
    // whenever the result is false.
    if (!found || found->empty())
        return false;
    *value = *found;
    return true;
}

// Only records the input, in call order, until takeSentInput collects it. No key event is produced
// here.
unsigned sendInput(const KeyboardInput* inputs, unsigned count)
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    s.sent.insert(s.sent.end(), inputs, inputs + count);
    return count;
}

std::vector<KeyboardInput> takeSentInput()
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    // Empties the list in the same locked step, so an input is handed out once and none added
    // meanwhile is lost.
    return std::exchange(s.sent, {});
}

uintptr_t getMessageExtraInfo()
{
    return t_extraInfo;
}

void setMessageExtraInfo(uintptr_t value)
{
    // Held per thread, so a value set here is seen only by getMessageExtraInfo calls on the same
    // thread.
    t_extraInfo = value;
}

} // namespace Platform
