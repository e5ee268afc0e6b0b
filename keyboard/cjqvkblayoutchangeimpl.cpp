#include "keyboard/cjqvkblayoutchangeimpl.h"

#include "keyboard/cjqvkblayoutchangehandler.h"
#include "keyboard/jqvkbkeyevent.h"
#include "platform/keyboardlayout.h"

#include <string>

namespace {

std::u16string keyName(uint32_t number)
{
    JQVKbText name;
    JQVStrFormatW(name.Variable(), u"%0*x", 8, number);
    return std::u16string(name.Chars(), name.Length());
}

// Leaves the text as it was when the key or the value is missing.
void readValue(const std::u16string& key, const char16_t* value, JQVKbText* text)
{
    std::u16string read;
    if (Platform::keyboardLayoutValue(key, value, &read))
        text->Assign(read.data(), read.size());
}

} // namespace

CJQVKbLayoutChangeImpl::CJQVKbLayoutChangeImpl(CJQVKbLayoutChangeHandler* owner)
    : CJQVThread("KeyboardLayoutChangeHandler", nullptr, 0)
    , m_owner(owner)
{
}

uint64_t CJQVKbLayoutChangeImpl::Run()
{
    JQVError result = 0;
    do {
        if (PollLayout() && !m_stop.load())
            m_owner->Notify(*m_languageLayoutText.Variable(), *m_layoutText.Variable());
        // Waiting on its own thread always times out: a pause the stop flag ends at the next turn.
        result = Wait(500);
    } while (result == JQV_E_TIMEOUT && !m_stop.load());
    return result;
}

bool CJQVKbLayoutChangeImpl::PollLayout()
{
    const uintptr_t layout = JQVKbGetCurrentLayout();
    if (layout == 0 || layout == m_lastLayout)
        return false;
    m_lastLayout = layout;
    ReadTexts(layout);
    return true;
}

void CJQVKbLayoutChangeImpl::ReadTexts(uintptr_t layout)
{
    const uint32_t language = layout & 0xFFFF;
    const uint32_t part = (layout >> 16) & 0xFFFF;
    readValue(keyName(language), u"Layout Text", &m_languageLayoutText);
    if ((part & 0xF000) != 0xF000) {
        readValue(keyName(part), u"Layout Text", &m_layoutText);
        return;
    }
    // A variant: find the key whose "Layout Id" names it.
    JQVKbText wanted;
    JQVStrFormatW(wanted.Variable(), u"%.4X", part & 0x0FFF);
    for (uint32_t number = language + 0x10000;; number += 0x10000) {
        const std::u16string key = keyName(number);
        if (!Platform::keyboardLayoutKeyExists(key)) {
            m_layoutText.Assign(u"Unknown", 7);
            return;
        }
        JQVKbText id;
        readValue(key, u"Layout Id", &id);
        if (id == wanted) {
            readValue(key, u"Layout Text", &m_layoutText);
            return;
        }
    }
}
