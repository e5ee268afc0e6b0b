/*
 * Ties retranslate to the controller's languageChanged signal from construction to destruction.
 */
#include "core/localizedobject.h"

#include "core/languagecontroller.h"

LocalizedObject::LocalizedObject(LanguageController* controller)
    : languageController(controller)
{
    if (controller) {
        m_languageConnection = QObject::connect(
            controller, &LanguageController::languageChanged, controller, [this] { retranslate(); },
            Qt::DirectConnection);
    }
}

LocalizedObject::~LocalizedObject()
{
    // The connection's context is the controller, so without this the lambda would outlive its
    // captured this.
    QObject::disconnect(m_languageConnection);
}
