#include "theme/themedobject.h"

#include "theme/lazycreatehelper.h"

ThemedObject::ThemedObject(ThemeController& controller)
    : themeController(&controller)
    , m_firstApplication(std::make_unique<LazyCreateHelper>())
{
    // The helper's queued call arrives after the most derived constructor has finished, so the
    // virtual call reaches the complete object. A controller destroyed in the meantime styles nothing.
    m_firstApplication->setFunction([this] {
        if (themeController)
            applyTheme();
    });
    m_themeConnection = QObject::connect(
        &controller, &ThemeController::themeChanged, &controller, [this] { applyTheme(); }, Qt::DirectConnection);
}

ThemedObject::~ThemedObject()
{
    QObject::disconnect(m_themeConnection);
    m_firstApplication.reset();
}
