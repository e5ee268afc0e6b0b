#include "realkeyboard.h"

#include <dlfcn.h>

// The few X11 and XTest entry points needed, looked up at run time: the development headers of
// XTest are not part of the build dependencies, the runtime libraries come with Qt WebEngine.
namespace {
using OpenDisplay = void* (*)(const char*);
using CloseDisplay = int (*)(void*);
using Flush = int (*)(void*);
using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
using FakeKeyEvent = int (*)(void*, unsigned int, int, unsigned long);

constexpr unsigned long shiftKeysym = 0xffe1; // Shift_L

template <typename F> F symbol(void* library, const char* name)
{
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}
} // namespace

RealKeyboard::RealKeyboard()
{
    m_x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    m_xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    auto open = symbol<OpenDisplay>(m_x11, "XOpenDisplay");
    if (open && symbol<FakeKeyEvent>(m_xtst, "XTestFakeKeyEvent"))
        m_display = open(nullptr);
}

RealKeyboard::~RealKeyboard()
{
    if (m_display)
        symbol<CloseDisplay>(m_x11, "XCloseDisplay")(m_display);
    if (m_xtst)
        dlclose(m_xtst);
    if (m_x11)
        dlclose(m_x11);
}

void RealKeyboard::key(unsigned long keysym, bool press)
{
    const unsigned char code = symbol<KeysymToKeycode>(m_x11, "XKeysymToKeycode")(m_display, keysym);
    symbol<FakeKeyEvent>(m_xtst, "XTestFakeKeyEvent")(m_display, code, press ? 1 : 0, 0);
    symbol<Flush>(m_x11, "XFlush")(m_display);
}

void RealKeyboard::type(unsigned long keysym, bool shift)
{
    if (!m_display)
        return;
    if (shift)
        key(shiftKeysym, true);
    key(keysym, true);
    key(keysym, false);
    if (shift)
        key(shiftKeysym, false);
}
