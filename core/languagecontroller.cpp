/*
 * Keeps the interface language in step with the user's setting. A setting's text becomes a
 * Language value, that value becomes a locale code, and the code selects the default QLocale and
 * the compiled translations to load. Each switch first removes the translators of the previous
 * one, then installs Qt's texts and after them the program's own. The current language changes
 * only once the program's own file has loaded, so a failed switch can still return to it.
 */
#include "core/languagecontroller.h"

#include "core/appsettings.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcLanguageController, "LanguageController")

namespace {

const QString kTranslationFileName = QStringLiteral("strings");
// Qt's own texts: standard buttons, key names ("Strg"), its dialogs and the web engine's.
const QString kQtTranslationFileNames[] = { QStringLiteral("qtbase"), QStringLiteral("qtwebengine") };

} // namespace

// The table's keys must stay lower case because the input is lowered before the lookup: "PT-BR"
// becomes "pt-br" and is found. Only the whole code matches, so "de" or "de_DE" gives EnUs.
Language languageFromCode(const QString& code)
{
    static const QHash<QString, Language> byCode {
        { QStringLiteral("en-us"), Language::EnUs },
        { QStringLiteral("de-de"), Language::DeDe },
        { QStringLiteral("es-es"), Language::EsEs },
        { QStringLiteral("fr-fr"), Language::FrFr },
        { QStringLiteral("it-it"), Language::ItIt },
        { QStringLiteral("pt-br"), Language::PtBr },
    };
    return byCode.value(code.toLower(), Language::EnUs);
}

QString languageCode(Language language)
{
    switch (language) {
    case Language::EnUs: return QStringLiteral("en-US");
    case Language::DeDe: return QStringLiteral("de-DE");
    case Language::EsEs: return QStringLiteral("es-ES");
    case Language::FrFr: return QStringLiteral("fr-FR");
    case Language::ItIt: return QStringLiteral("it-IT");
    case Language::PtBr: return QStringLiteral("pt-BR");
    }
    return QString();
}

QString LanguageController::defaultTranslationsFolder()
{
    return QStringLiteral(":/Localization/GeneratedFiles");
}

// The saved language is applied at once. The languageChanged emitted here reaches no outside
// receiver, since nobody can connect before construction ends; users of a new controller read
// language() instead.
LanguageController::LanguageController(AppSettings* settings, const QString& translationsFolder)
    : QObject(nullptr)
    , m_settings(settings)
    , m_translationsFolder(translationsFolder)
{
    connect(m_settings, &AppSettings::settingUpdated, this, &LanguageController::onSettingUpdated);
    setLanguage(languageFromCode(m_settings->language.value()));
}

LanguageController::~LanguageController()
{
    removeTranslators();
}

// Applying the language that is already current is not skipped: the files are loaded again and
// languageChanged is emitted again.
void LanguageController::setLanguage(Language language)
{
    removeTranslators();
    if (language == Language::EnUs) {
        qCInfo(lcLanguageController) << "default (English) language installed";
        // Numbers and dates follow the interface language back to English too.
        QLocale::setDefault(QLocale(languageCode(Language::EnUs)));
        m_language = Language::EnUs;
        emit languageChanged();
        return;
    }

    const QLocale locale(languageCode(language));
    // Set before it is known whether the translation loads. After a failure the fallback's own
    // setLanguage call puts the earlier locale back and removes the Qt translators installed
    // below.
    QLocale::setDefault(locale);
    // Installed before ours, so that ours are asked first.
    loadQtTranslations(locale);
    if (loadTranslation(locale)) {
        m_language = language;
        emit languageChanged();
        return;
    }
    qCWarning(lcLanguageController) << "translation file could not be loaded";
    fallBackToCurrentLanguage(language);
}

void LanguageController::onSettingUpdated(const QString& key)
{
    if (key == m_settings->language.key)
        setLanguage(languageFromCode(m_settings->language.value()));
}

void LanguageController::removeTranslators()
{
    // Nothing else refers to our translators, so they are deleted rather than left to pile up on
    // every switch.
    for (QTranslator* translator : std::as_const(m_translators)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    // The list must not keep the deleted pointers, as the next switch or the destructor walks it
    // again.
    m_translators.clear();
}

bool LanguageController::loadTranslation(const QLocale& locale)
{
    qCInfo(lcLanguageController) << "loading translation file for" << locale << "from" << kTranslationFileName;
    auto* translator = new QTranslator(this);
    // Qt builds the name from the parts and the locale, trying strings_de_DE.qm before shorter
    // forms such as strings_de.qm.
    if (!translator->load(locale, kTranslationFileName, QStringLiteral("_"), m_translationsFolder)) {
        delete translator;
        return false;
    }
    qCDebug(lcLanguageController) << "translation file loaded: " << translator->filePath();
    if (QCoreApplication::installTranslator(translator))
        m_translators.append(translator);
    else
        delete translator;
    return true;
}

// A missing file here is only logged and does not fail the switch.
void LanguageController::loadQtTranslations(const QLocale& locale)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& name : kQtTranslationFileNames) {
        auto* translator = new QTranslator(this);
        if (translator->load(locale, name, QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator)) {
            m_translators.append(translator);
            continue;
        }
        // Not every language has every one (the web engine's exists for a few).
        qCInfo(lcLanguageController) << "Qt's translation" << name << "for" << locale.name() << "not found in"
                                     << folder;
        delete translator;
    }
}

// With German current and French failing, German is applied again. If German then fails as well,
// requested equals m_language and the call returns without emitting languageChanged.
void LanguageController::fallBackToCurrentLanguage(Language requested)
{
    // Re-applying the current language stops here if its own file fails too: no loop.
    if (requested == m_language)
        return;
    qCInfo(lcLanguageController) << "falling back to currently installed language:" << languageCode(m_language);
    setLanguage(m_language);
}
