#pragma once

#include <QList>
#include <QObject>
#include <QString>

class AppSettings;
class QLocale;
class QTranslator;

// The user-interface languages; English is the source text and has no translation file.
enum class Language
{
    EnUs = 0,
    DeDe = 1,
    EsEs = 2,
    FrFr = 3,
    ItIt = 4,
    PtBr = 5,
};

// EnUs for any text that is not one of the six codes (compared without regard to case).
Language languageFromCode(const QString& code);
// "en-US", "de-DE", ...; an empty string for a value outside the enumeration.
QString languageCode(Language language);

// Holds the current user-interface language, follows the UI/Language setting, installs the
// matching compiled translation and announces every change.
class LanguageController : public QObject
{
    Q_OBJECT

public:
    static QString defaultTranslationsFolder();

    // The folder holds strings_<locale>.qm; tests may point it elsewhere.
    explicit LanguageController(AppSettings* settings, const QString& translationsFolder = defaultTranslationsFolder());
    ~LanguageController() override;

    Language language() const { return m_language; }
    void setLanguage(Language language);

    void onSettingUpdated(const QString& key);

signals:
    void languageChanged();

private:
    void removeTranslators();
    bool loadTranslation(const QLocale& locale);
    void loadQtTranslations(const QLocale& locale);
    void fallBackToCurrentLanguage(Language requested);

    AppSettings* m_settings;
    QList<QTranslator*> m_translators;
    Language m_language = Language::EnUs;
    QString m_translationsFolder;
};
