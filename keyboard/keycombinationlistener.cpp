/*
 * Matches key presses against registered combinations and runs the callbacks on release, not on
 * press. onKeyEvent tracks modifiers and arms a combination when a supported key goes down;
 * fireIfReleased runs the matching callbacks once no tracked modifier remains. Tokens tie later
 * updates and removals to their registration.
 */
#include "keyboard/keycombinationlistener.h"

#include "platform/keyboardhook.h"

#include <QDebug>

Q_LOGGING_CATEGORY(lcKeyCombinationListener, "KeyCombinationListener")

namespace {

int qtKeyOf(unsigned vk)
{
    switch (vk) {
    case 27:
        return Qt::Key_Escape;
    case 32:
        return Qt::Key_Space;
    case 33:
        return Qt::Key_PageUp;
    case 34:
        return Qt::Key_PageDown;
    case 35:
        return Qt::Key_End;
    case 36:
        return Qt::Key_Home;
    case 37:
        return Qt::Key_Left;
    case 38:
        return Qt::Key_Up;
    case 39:
        return Qt::Key_Right;
    case 40:
        return Qt::Key_Down;
    case 45:
        return Qt::Key_Insert;
    case 46:
        return Qt::Key_Delete;
    default:
        break;
    }
    // Digits and capital letters have the same number as virtual key, character and Qt key, so
    // they need no table. The 0 below means unsupported and arms nothing.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return static_cast<int>(vk);
    return 0;
}

} // namespace

KeyCombinationListener::KeyCombinationListener(QObject* parent)
    : QObject(parent)
{
}

quint64 KeyCombinationListener::registerListener(QKeyCombination combination, std::function<void()> callback)
{
    const quint64 token = m_nextToken++;
    m_registrations.push_back({ token, combination, std::move(callback) });
    qCDebug(lcKeyCombinationListener).nospace()
        << "registerListener" << ": combination=" << combination << ", token=" << token;
    return token;
}

int KeyCombinationListener::unregisterListener(quint64 token)
{
    qCDebug(lcKeyCombinationListener).nospace() << "unregisterListener" << ": token=" << token;
    // Returns the number removed, 0 when the token is unknown.
    return static_cast<int>(
        std::erase_if(m_registrations, [token](const Registration& r) { return r.token == token; }));
}

void KeyCombinationListener::updateKeyCombinationForRegistration(quint64 token, QKeyCombination combination)
{
    for (auto& registration : m_registrations) {
        if (registration.token != token)
            continue;
        registration.combination = combination;
        qCDebug(lcKeyCombinationListener).nospace() << "updateKeyCombinationForRegistration"
                                                    << ": token=" << token << ", new combination=" << combination;
        return;
    }
}

void KeyCombinationListener::onKeyEvent(const Platform::KeyboardHookRecord& event)
{
    const bool up = event.flags & Platform::LLKHF_UP;
    const unsigned vk = event.vkCode;
    if (vk == 16 || vk == 160 || vk == 161)
        m_modifiers.setFlag(Qt::ShiftModifier, !up);
    else if (vk == 17 || vk == 162 || vk == 163)
        m_modifiers.setFlag(Qt::ControlModifier, !up);
    // These events arm nothing but may complete a combination. For Ctrl+A, Ctrl down sets the
    // flag, A down arms, A up finds Ctrl still held, and Ctrl up fires.
    if (up || vk < 27 || vk > 135) {
        fireIfReleased();
        return;
    }
    m_modifiers.setFlag(Qt::AltModifier, event.flags & Platform::LLKHF_ALTDOWN);
    if (const int key = qtKeyOf(vk)) {
        // Modifiers and key are joined as in QKeyCombination::toCombined, which fireIfReleased
        // compares with. A later supported key replaces the armed one.
        m_combination = static_cast<int>(m_modifiers.toInt()) | key;
        m_armed = true;
    }
}

void KeyCombinationListener::resetModifiers()
{
    // An armed combination stays armed and can fire at the next release.
    m_modifiers = {};
}

void KeyCombinationListener::fireIfReleased()
{
    if (!m_armed || m_modifiers != Qt::KeyboardModifiers())
        return;
    // Disarmed before the callbacks run, so one press fires once.
    m_armed = false;
    const int armed = m_combination;
    // Callbacks do not change this listener's registrations, but copy what runs anyway.
    std::vector<std::function<void()>> callbacks;
    for (const auto& registration : m_registrations) {
        // The match is exact: an armed Ctrl+Shift+A does not run Ctrl+A. Registrations sharing a
        // combination all run, in order of registration.
        if (registration.combination.toCombined() == armed)
            callbacks.push_back(registration.callback);
    }
    for (const auto& callback : callbacks)
        callback();
}
