#pragma once

#include <QKeyCombination>
#include <QLoggingCategory>
#include <QObject>

#include <functional>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcKeyCombinationListener)

namespace Platform {
struct KeyboardHookRecord;
}

// Rebuilds Qt key combinations from low-level key events and calls the callbacks registered for a
// combination once its modifiers have been released. It only observes.
class KeyCombinationListener : public QObject
{
    Q_OBJECT
public:
    explicit KeyCombinationListener(QObject* parent = nullptr);

    quint64 registerListener(QKeyCombination combination, std::function<void()> callback);
    int unregisterListener(quint64 token);
    void updateKeyCombinationForRegistration(quint64 token, QKeyCombination combination);
    void onKeyEvent(const Platform::KeyboardHookRecord& event);
    void resetModifiers();

private:
    struct Registration
    {
        quint64 token;
        QKeyCombination combination;
        std::function<void()> callback;
    };

    void fireIfReleased();

    std::vector<Registration> m_registrations;
    quint64 m_nextToken = 0;
    Qt::KeyboardModifiers m_modifiers;
    int m_combination = 0;
    bool m_armed = false;
};
