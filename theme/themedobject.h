#pragma once

#include "theme/themecontroller.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

class LazyCreateHelper;

// Mix-in of every themed widget and controller, beside its Qt base class. applyTheme runs once from
// the event loop after the object is fully constructed, and again, synchronously, on every
// ThemeController::themeChanged().
class ThemedObject
{
public:
    explicit ThemedObject(ThemeController& themeController);
    virtual ~ThemedObject();
    ThemedObject(const ThemedObject&) = delete;
    ThemedObject& operator=(const ThemedObject&) = delete;

    // Re-reads the theme keys the class needs and applies them.
    virtual void applyTheme() = 0;

protected:
    // Null once the controller is gone.
    QPointer<ThemeController> themeController;

private:
    std::unique_ptr<LazyCreateHelper> m_firstApplication;
    QMetaObject::Connection m_themeConnection;
};
