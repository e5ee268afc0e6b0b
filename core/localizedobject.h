#pragma once

#include <QMetaObject>

class LanguageController;

// Mix-in of every class that shows translated text, beside its Qt base class: retranslate runs
// synchronously on every language change. The deriving class sets its first texts itself.
class LocalizedObject
{
public:
    explicit LocalizedObject(LanguageController* languageController);
    virtual ~LocalizedObject();
    LocalizedObject(const LocalizedObject&) = delete;
    LocalizedObject& operator=(const LocalizedObject&) = delete;

    // Sets every translated text of the object again.
    virtual void retranslate() = 0;

protected:
    LanguageController* languageController;

private:
    QMetaObject::Connection m_languageConnection;
};
