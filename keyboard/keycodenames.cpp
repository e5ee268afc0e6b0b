/*
 * Builds two tables from key numbers to key names, one by key id and one by virtual key, and
 * supplies the helpers that turn a packet's key into a page event. The tables are filled during
 * static initialization, so static initializers elsewhere cannot count on them. keyCodeNameTable
 * picks the table that matches the meaning of the key number; the same number can name different
 * keys in the two.
 */
#include "keyboard/keycodenames.h"

namespace {

KeyCodeNameMap buildKeyIdNames()
{
    KeyCodeNameMap map;
    // Key ids follow the keyboard row, so 0 comes last: 23 is Digit1 and 32 is Digit0.
    static const char* const digits[] = { "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7",
        "Digit8", "Digit9", "Digit0" };
    for (int i = 0; i < 10; ++i)
        map.insert(23 + i, QLatin1String(digits[i]));
    static const char* const top[] = { "KeyQ", "KeyW", "KeyE", "KeyR", "KeyT", "KeyY", "KeyU", "KeyI", "KeyO", "KeyP" };
    for (int i = 0; i < 10; ++i)
        map.insert(44 + i, QLatin1String(top[i]));
    // Each letter row is one run of ids: 65 is KeyA and 73 is KeyL.
    static const char* const home[] = { "KeyA", "KeyS", "KeyD", "KeyF", "KeyG", "KeyH", "KeyJ", "KeyK", "KeyL" };
    for (int i = 0; i < 9; ++i)
        map.insert(65 + i, QLatin1String(home[i]));
    static const char* const bottom[] = { "KeyZ", "KeyX", "KeyC", "KeyV", "KeyB", "KeyN", "KeyM" };
    for (int i = 0; i < 7; ++i)
        map.insert(82 + i, QLatin1String(bottom[i]));
    // Keys outside the runs are listed singly. A key in neither place has no entry, so lookups
    // must allow for that.
    const std::pair<int, const char*> others[] = { { 1, "Escape" }, { 41, "NumpadSubtract" }, { 63, "NumpadAdd" },
        { 109, "Numpad0" }, { 80, "ShiftLeft" }, { 92, "ShiftRight" }, { 98, "CtrlLeft" }, { 99, "MetaLeft" },
        { 100, "AltLeft" }, { 101, "Space" }, { 102, "AltRight" }, { 105, "CtrlRight" }, { 93, "ArrowUp" },
        { 106, "ArrowLeft" }, { 107, "ArrowDown" }, { 108, "ArrowRight" } };
    for (const auto& [key, name] : others)
        map.insert(key, QLatin1String(name));
    return map;
}

KeyCodeNameMap buildVirtualKeyNames()
{
    KeyCodeNameMap map;
    // Virtual keys follow character order, so here 0 comes first: 48 is Digit0 and 57 is Digit9.
    static const char* const digits[] = { "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6",
        "Digit7", "Digit8", "Digit9" };
    for (int i = 0; i < 10; ++i)
        map.insert(48 + i, QLatin1String(digits[i]));
    static const char* const letters[] = { "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI",
        "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV",
        "KeyW", "KeyX", "KeyY", "KeyZ" };
    for (int i = 0; i < 26; ++i)
        map.insert(65 + i, QLatin1String(letters[i]));
    // The left Windows key is WindowsLeft here but MetaLeft in the key id table;
    // normalizeKeyCodeName brings the two together.
    const std::pair<int, const char*> others[] = { { 27, "Escape" }, { 32, "Space" }, { 37, "ArrowLeft" },
        { 38, "ArrowUp" }, { 39, "ArrowRight" }, { 40, "ArrowDown" }, { 91, "WindowsLeft" }, { 96, "Numpad0" },
        { 107, "NumpadAdd" }, { 109, "NumpadSubtract" }, { 160, "ShiftLeft" }, { 161, "ShiftRight" },
        { 162, "CtrlLeft" }, { 163, "CtrlRight" }, { 164, "AltLeft" }, { 165, "AltRight" } };
    for (const auto& [key, name] : others)
        map.insert(key, QLatin1String(name));
    return map;
}

} // namespace

const KeyCodeNameMap keyCodeNamesByKeyId = buildKeyIdNames();
const KeyCodeNameMap keyCodeNamesByVirtualKey = buildVirtualKeyNames();

const KeyCodeNameMap& keyCodeNameTable(bool useRemoteKeyboardLayout)
{
    return useRemoteKeyboardLayout ? keyCodeNamesByVirtualKey : keyCodeNamesByKeyId;
}

QString normalizeKeyCodeName(const QString& name)
{
    return name == QLatin1String("MetaLeft") ? QStringLiteral("WindowsLeft") : name;
}

QString keyCodeEventType(const QString& name, bool down)
{
    // Releasing Space is the one case that gives "keyup". Other releases give "keydown" too, so
    // this type alone does not tell a press from a release.
    return name == QLatin1String("Space") && !down ? QStringLiteral("keyup") : QStringLiteral("keydown");
}

bool isKeyDownAction(int keyAction)
{
    // Bit 0 is the direction; the higher bits do not matter here.
    return keyAction & 1;
}
