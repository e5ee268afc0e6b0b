#pragma once

#include "firstpaints.h"

#include <QPoint>
#include <QTest>
#include <QWidget>

#include <dlfcn.h>

// The user's mouse and keyboard on the X server, through the XTest extension: the events take a
// user's road (X server, its key repeat, Qt's xcb input, the engine's hit test), not Qt's own
// synthetic one. The libraries are looked up at run time; they come with Qt WebEngine, their
// development headers need not be there.
class RealInput
{
public:
    RealInput()
    {
        m_x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        m_xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        const auto open = symbol<void* (*)(const char*)>(m_x11, "XOpenDisplay");
        if (open && symbol<void*>(m_xtst, "XTestFakeButtonEvent"))
            m_display = open(nullptr);
    }
    ~RealInput()
    {
        if (m_display)
            symbol<int (*)(void*)>(m_x11, "XCloseDisplay")(m_display);
        if (m_xtst)
            dlclose(m_xtst);
        if (m_x11)
            dlclose(m_x11);
    }
    RealInput(const RealInput&) = delete;
    RealInput& operator=(const RealInput&) = delete;

    bool isAvailable() const { return m_display != nullptr; }

    // The X server's numbers of the mouse's buttons.
    enum Button : unsigned int
    {
        LeftButton = 1,
        MiddleButton = 2,
        BackButton = 8,
    };

    // Presses and releases the button at the point of the screen, `count` times in a row (two make
    // a double click).
    void click(const QPoint& global, int count = 1, Button which = LeftButton)
    {
        move(global);
        for (int i = 0; i < count; ++i) {
            button(which, true);
            button(which, false);
        }
        flush();
    }

    // Moves the pointer to the point of the screen.
    void move(const QPoint& global)
    {
        symbol<int (*)(void*, int, int, int, unsigned long)>(m_xtst, "XTestFakeMotionEvent")(
            m_display, -1, global.x(), global.y(), 0);
        flush();
    }

    // Clicks once at the point of the widget (or a pixel beside it), once the document there
    // (`documentPath`, of the widget's page) has painted and felt the pointer, and waits until the
    // server has one more request for `pressed`, which that document makes on a press.
    // `paintedBefore` counts the paints of earlier documents at that path. The button is `which`,
    // with the key of the keysym name `heldKey` held down around it when one is given. The waits
    // only guard against a hang.
    template <typename Server>
    bool clickWhenPainted(const QWidget& widget, const QPoint& point, const Server& server, const FirstPaints& paints,
        const QString& documentPath, const QString& pressed, int paintedBefore = 0, Button which = LeftButton,
        const char* heldKey = nullptr)
    {
        return paints.clickWith(
            server, widget, point, documentPath, pressed, paintedBefore,
            [&](const QPoint& to) { move(widget.mapToGlobal(to)); },
            [&](const QPoint& at) {
                if (heldKey)
                    key(heldKey, true);
                click(widget.mapToGlobal(at), 1, which);
                if (heldKey)
                    key(heldKey, false);
            });
    }

    // Holds the key of the X keysym name ("Shift_L", "a") down for the time, with the X server's
    // own key repeat, then lets it go.
    void holdKey(const char* keysymName, int milliseconds)
    {
        key(keysymName, true);
        QTest::qWait(milliseconds);
        key(keysymName, false);
    }

private:
    template <typename F> static F symbol(void* library, const char* name)
    {
        return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    }

    void button(Button which, bool press)
    {
        symbol<int (*)(void*, unsigned int, int, unsigned long)>(m_xtst, "XTestFakeButtonEvent")(
            m_display, which, press ? 1 : 0, 0);
    }

    void key(const char* keysymName, bool press)
    {
        const unsigned long keysym = symbol<unsigned long (*)(const char*)>(m_x11, "XStringToKeysym")(keysymName);
        const unsigned char code
            = symbol<unsigned char (*)(void*, unsigned long)>(m_x11, "XKeysymToKeycode")(m_display, keysym);
        symbol<int (*)(void*, unsigned int, int, unsigned long)>(m_xtst, "XTestFakeKeyEvent")(
            m_display, code, press ? 1 : 0, 0);
        flush();
    }

    void flush() { symbol<int (*)(void*, int)>(m_x11, "XSync")(m_display, 0); }

    void* m_x11 = nullptr;
    void* m_xtst = nullptr;
    void* m_display = nullptr;
};
