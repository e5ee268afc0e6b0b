/*
 * Checks how LanguageController turns a language code into installed translations and passes each
 * change on to LocalizedObject instances, the default QLocale and Qt's own texts. A change comes
 * either from setLanguage() or from the language setting; both load a compiled file, announce the
 * change and have the registered objects retranslate, or fall back when the file cannot be loaded.
 * Translators and the default locale belong to the whole process, so init() resets the locale and
 * gives each test its own settings file. The last test compares the translation sources with what
 * the running program really serves.
 */
#include "core/appsettings.h"
#include "core/datadirectory.h"
#include "core/languagecontroller.h"
#include "core/localizedobject.h"

#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeySequence>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <memory>

namespace {

// This text is also the key for the lookup. It has to match the source text in the translation
// files character for character, or translate() returns it unchanged and the tests see English.
const char kDataFolderText[] = "The application data directory can't be created. Some functions might not work "
                               "properly. Contact your IT department.";

// A translated object that shows one text of the console.
class Label : public LocalizedObject
{
public:
    // Sets the text for the language current at creation, as a real widget would, then clears the
    // counter so that it counts only the calls made by the controller afterwards.
    explicit Label(LanguageController* controller)
        : LocalizedObject(controller)
    {
        retranslate();
        retranslations = 0;
    }
    void retranslate() override
    {
        ++retranslations;
        text = QCoreApplication::translate("QObject", kDataFolderText);
    }
    QString text;
    int retranslations = 0;
};

// The fields that identify a message for translate() are context, source and comment; type tells
// whether the translation is finished.
struct Message
{
    QString context;
    QString source;
    QString comment;
    QString translation;
    // Empty for a finished message. Entries whose source text is gone are marked "vanished" or
    // "obsolete".
    QString type;
};

// Every message of one translation source file.
QList<Message> readTs(const QString& path)
{
    // A file that cannot be opened gives an empty list, the same as a file without messages, so a
    // caller has to check that it got something.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    // Broken XML also ends the loop; the messages read up to that point are returned.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The name of a context stands before its messages, so it is remembered and copied into
        // each message that follows.
        const auto name = xml.name();
        if (name == QLatin1String("name"))
            context = xml.readElementText();
        else if (name == QLatin1String("message"))
            current = Message { context, {}, {}, {}, {} };
        else if (name == QLatin1String("source"))
            current.source = xml.readElementText();
        else if (name == QLatin1String("comment"))
            current.comment = xml.readElementText();
        else if (name == QLatin1String("translation")) {
            // The attribute is read first, because readElementText() moves the reader on to the
            // closing tag.
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            // Without this option a translation that contains child elements would be a read error
            // and end the loop early.
            current.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // The translation is the element that completes an entry, so a message without one
            // does not get into the list.
            messages.append(current);
        }
    }
    return messages;
}

} // namespace

class TestLanguageController : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // The settings file lies inside m_dir, so the settings have to be gone before the folder is
    // removed.
    std::unique_ptr<AppSettings> m_settings;

    // For "de_DE" the path ends in strings_de_DE.ts. The languages are spelled with an underscore
    // here, while the setting uses "de-DE".
    QString tsPath(const QString& folder, const QString& lang) const
    {
        return TestSupport::sourcePath(QStringLiteral("resources/translations/%1/strings_%2.ts").arg(folder, lang));
    }

    // A translations folder that holds only the given compiled languages.
    QString partialFolder(const QStringList& locales)
    {
        // The folder is cleared first, so languages from an earlier call cannot make a load
        // succeed that should fail.
        const QString folder = m_dir->filePath(QStringLiteral("partial"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const QString& locale : locales) {
            const QString name = QStringLiteral("/strings_%1.qm").arg(locale);
            // Stops the whole run: without the file the fallback tests would fail for a reason
            // that has nothing to do with fallback.
            if (!QFile::copy(LanguageController::defaultTranslationsFolder() + name, folder + name))
                qFatal("cannot copy %s", qPrintable(name));
        }
        return folder;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<AppSettings>(m_dir->filePath(QStringLiteral("settings.ini")));
        // The controller changes the default locale of the process. Without this reset a test
        // would start with the locale that the one before it left behind.
        QLocale::setDefault(QLocale(QLocale::C));
    }
    void cleanup()
    {
        m_settings.reset();
        m_dir.reset();
    }

    // A code is matched as a whole and without regard to case. The last four rows match no offered
    // language and give 0, English: "de" has no region, "en-GB" is not offered, "de_DE" has an
    // underscore, and the last is empty.
    void codes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("language");
        QTest::newRow("en-US") << "en-US" << 0;
        QTest::newRow("de-DE") << "de-DE" << 1;
        QTest::newRow("DE-de") << "DE-de" << 1;
        QTest::newRow("es-es") << "es-es" << 2;
        QTest::newRow("FR-FR") << "FR-FR" << 3;
        QTest::newRow("it-IT") << "it-IT" << 4;
        QTest::newRow("pt-br") << "pt-br" << 5;
        QTest::newRow("de") << "de" << 0;
        QTest::newRow("en-GB") << "en-GB" << 0;
        QTest::newRow("de_DE") << "de_DE" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void codes()
    {
        QFETCH(QString, code);
        QFETCH(int, language);
        QCOMPARE(int(languageFromCode(code)), language);
    }

    void codesWritten()
    {
        // The order is that of the enum values 0 to 5, which the number columns of the other tests
        // depend on too.
        const QStringList expected = { "en-US", "de-DE", "es-ES", "fr-FR", "it-IT", "pt-BR" };
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(languageCode(Language(i)), expected.at(i));
            // Going from value to code and back must return the same language, or a stored setting
            // would select another one at the next start.
            QCOMPARE(languageFromCode(languageCode(Language(i))), Language(i));
        }
        // 6 and -1 lie just outside the range and give an empty code instead of some language.
        QCOMPARE(languageCode(Language(6)), QString());
        QCOMPARE(languageCode(Language(-1)), QString());
    }

    // The compiled translations of the build: switching language re-translates a LocalizedObject.
    void switchingRetranslates_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("locale");
        QTest::newRow("German") << 1
                                << "Das Anwendungsdatenverzeichnis kann nicht erstellt werden. Einige Funktionen "
                                   "arbeiten möglicherweise nicht richtig. Wenden Sie sich an Ihre IT-Abteilung."
                                << "de_DE";
        QTest::newRow("Spanish") << 2
                                 << "No se puede crear el directorio de datos de la aplicación. Es posible que "
                                    "algunas funciones no funcionen correctamente. Póngase en contacto con su "
                                    "departamento de TI."
                                 << "es_ES";
        QTest::newRow("French") << 3
                                << "Impossible de créer le dossier de données de l'application. Certaines fonctions "
                                   "risquent de ne pas fonctionner correctement. Contactez votre service "
                                   "informatique."
                                << "fr_FR";
        QTest::newRow("Italian") << 4
                                 << "Impossibile creare la cartella dei dati dell'applicazione. Alcune funzioni "
                                    "potrebbero non funzionare correttamente. Contatta il tuo reparto IT."
                                 << "it_IT";
        QTest::newRow("Brazilian Portuguese")
            << 5
            << "Não é possível criar o diretório de dados do aplicativo. Algumas funções podem não funcionar "
               "corretamente. Entre em contato com o seu departamento de TI."
            << "pt_BR";
    }
    void switchingRetranslates()
    {
        QFETCH(int, language);
        QFETCH(QString, expected);
        QFETCH(QString, locale);

        LanguageController controller(m_settings.get());
        // The settings file is new and holds no language, which selects English.
        QCOMPARE(controller.language(), Language::EnUs);
        // Declared after the controller, so it is destroyed before the controller it is registered
        // with.
        Label label(&controller);
        QCOMPARE(label.text, QString::fromLatin1(kDataFolderText));
        QSignalSpy changed(&controller, &LanguageController::languageChanged);

        TestSupport::LogCapture log;
        controller.setLanguage(Language(language));
        QCOMPARE(controller.language(), Language(language));
        // One switch means one announcement and one retranslation; more would make every window
        // redo its texts for nothing.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(label.retranslations, 1);
        QCOMPARE(label.text, expected);
        // Numbers and dates take their format from the default locale, so it has to change
        // together with the texts.
        QCOMPARE(QLocale().name(), locale);
        QVERIFY(log.contains(QStringLiteral("translation file loaded:  \":/Localization/GeneratedFiles/strings_")
            + locale + QStringLiteral(".qm\"")));

        // Back to English: the translator goes, and numbers and dates follow English again.
        controller.setLanguage(Language::EnUs);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(label.text, QString::fromLatin1(kDataFolderText));
        // English sets en_US explicitly and does not return to the C locale that init() put in
        // place.
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        QVERIFY(log.contains(QStringLiteral("default (English) language installed")));
    }

    void theMessageBoxShowsTheCurrentLanguage()
    {
        LanguageController controller(m_settings.get());
        controller.setLanguage(Language::DeDe);
        // A plain file stands where a parent folder would be needed, so creating "file/data" fails
        // whatever rights the test runs with.
        QFile blocker(m_dir->filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // Has to exist before the call, so that it is there to answer when the message box opens.
        TestSupport::DialogAnswerer answerer;
        TestSupport::LogCapture log;
        createDataDirectory(blocker.fileName() + QStringLiteral("/data"));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().icon, QMessageBox::Critical);
        // The box is no LocalizedObject. It gets German because it looks its text up when it is
        // shown, while the translator is installed.
        QVERIFY(answerer.seen().first().text.startsWith(QStringLiteral("Das Anwendungsdatenverzeichnis")));
        QVERIFY(log.contains(QStringLiteral("Failed to create application data directory.")));

        // An existing or creatable folder asks nothing.
        createDataDirectory(m_dir->filePath(QStringLiteral("a/b/c")));
        // The second call meets a folder that is already there, which must count as success as
        // well.
        createDataDirectory(m_dir->filePath(QStringLiteral("a/b/c")));
        QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("a/b/c"))).isDir());
        // Still the one box from the failed attempt.
        QCOMPARE(answerer.seen().size(), 1);
    }

    // Qt's own texts follow the language too: key names and standard buttons, in every language
    // the console offers, and back to English.
    void qtsOwnTextsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("cancel");
        // The Italian and Portuguese key names equal the English ones, so in those rows only the
        // button text proves that Qt's translations were loaded.
        QTest::newRow("German") << int(Language::DeDe) << "Strg+Umschalt+A" << "Abbrechen";
        QTest::newRow("Spanish") << int(Language::EsEs) << "Control+Mayúsculas+A" << "Cancelar";
        QTest::newRow("French") << int(Language::FrFr) << "Ctrl+Maj+A" << "Annuler";
        QTest::newRow("Italian") << int(Language::ItIt) << "Ctrl+Shift+A" << "Annulla";
        QTest::newRow("Portuguese") << int(Language::PtBr) << "Ctrl+Shift+A" << "Cancelar";
    }
    void qtsOwnTextsFollowTheLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, keys);
        QFETCH(QString, cancel);
        // One sequence serves for both checks: its native text is looked up at each toString()
        // call, so it follows a later change of language.
        const QKeySequence sequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
        LanguageController controller(m_settings.get());
        controller.setLanguage(Language(language));
        QCOMPARE(sequence.toString(QKeySequence::NativeText), keys);
        // Created after the switch, so its button text is looked up in the new language.
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), cancel);

        controller.setLanguage(Language::EnUs);
        QCOMPARE(sequence.toString(QKeySequence::NativeText), QStringLiteral("Ctrl+Shift+A"));
    }

    void reapplyingTheCurrentLanguageReloadsAndAnnounces()
    {
        LanguageController controller(m_settings.get());
        controller.setLanguage(Language::ItIt);
        // Attached after the first switch, so that only the repeated one is counted.
        QSignalSpy changed(&controller, &LanguageController::languageChanged);
        TestSupport::LogCapture log;
        controller.setLanguage(Language::ItIt);
        // Choosing the language already in use is not skipped: the file is loaded again and
        // listeners are told.
        QCOMPARE(changed.count(), 1);
        QVERIFY(log.contains(QStringLiteral("translation file loaded:")));
        QVERIFY(QCoreApplication::translate("QObject", kDataFolderText).startsWith(QStringLiteral("Impossibile")));
    }

    void followsTheLanguageSetting()
    {
        LanguageController controller(m_settings.get());
        Label label(&controller);
        // Writing the setting takes effect before setValue() returns, so no wait is needed before
        // the checks.
        m_settings->language.setValue(QStringLiteral("es-ES"));
        QCOMPARE(controller.language(), Language::EsEs);
        QVERIFY(label.text.startsWith(QStringLiteral("No se puede")));

        // A hand-edited code selects English; the setting keeps its text.
        m_settings->language.setValue(QStringLiteral("klingon"));
        QCOMPARE(controller.language(), Language::EnUs);
        QCOMPARE(label.text, QString::fromLatin1(kDataFolderText));
        // The controller only reads the setting. Writing "en-US" back would destroy what the user
        // entered.
        QCOMPARE(m_settings->language.value(), QStringLiteral("klingon"));

        const int before = label.retranslations;
        m_settings->darkModeEnabled.setValue(true); // other keys are ignored
        // A change of some other setting must not cost a retranslation of the whole interface.
        QCOMPARE(label.retranslations, before);
    }

    void startsInTheStoredLanguage()
    {
        // Stored before the controller exists, so its constructor has to pick the language up;
        // setLanguage() is not called here.
        m_settings->language.setValue(QStringLiteral("fr-FR"));
        LanguageController controller(m_settings.get());
        QCOMPARE(controller.language(), Language::FrFr);
        QVERIFY(QCoreApplication::translate("QObject", kDataFolderText).startsWith(QStringLiteral("Impossible de")));
    }

    void destroyedObjectsAreNotRetranslated()
    {
        LanguageController controller(m_settings.get());
        auto first = std::make_unique<Label>(&controller);
        Label second(&controller);
        controller.setLanguage(Language::DeDe);
        QCOMPARE(first->retranslations, 1);
        // The destroyed label must have left the controller's list, or the next switch would call
        // into freed memory.
        first.reset();
        controller.setLanguage(Language::EnUs);
        // The label that is left saw both switches, so removing the first one did not disturb its
        // registration.
        QCOMPARE(second.retranslations, 2);
    }

    void loadFailureWhileEnglishEndsInEnglish()
    {
        // Only German can be loaded from this folder, so the request for French below fails.
        LanguageController controller(m_settings.get(), partialFolder({ QStringLiteral("de_DE") }));
        Label label(&controller);
        QSignalSpy changed(&controller, &LanguageController::languageChanged);
        TestSupport::LogCapture log;
        controller.setLanguage(Language::FrFr);
        QCOMPARE(controller.language(), Language::EnUs);
        QCOMPARE(label.text, QString::fromLatin1(kDataFolderText));
        QCOMPARE(changed.count(), 1); // only the fall-back's own application announces
        QVERIFY(log.contains(QStringLiteral("translation file could not be loaded")));
        // The language in use before the request, here English, is applied again. English needs no
        // translation file, so this fallback works even in a folder without one.
        QVERIFY(log.contains(QStringLiteral("falling back to currently installed language: \"en-US\"")));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
    }

    void loadFailureFallsBackToTheCurrentTranslation()
    {
        LanguageController controller(m_settings.get(), partialFolder({ QStringLiteral("de_DE") }));
        controller.setLanguage(Language::DeDe);
        Label label(&controller);
        QSignalSpy changed(&controller, &LanguageController::languageChanged);
        // The request comes through the setting this time; the folder has no Portuguese file.
        m_settings->language.setValue(QStringLiteral("pt-BR"));
        QCOMPARE(controller.language(), Language::DeDe);
        QVERIFY(label.text.startsWith(QStringLiteral("Das Anwendungsdatenverzeichnis")));
        // The failed language announces nothing, and reapplying German announces once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_settings->language.value(), QStringLiteral("pt-BR")); // the setting keeps the request
    }

    void failingFallBackStopsWithoutALoop()
    {
        const QString folder = partialFolder({ QStringLiteral("de_DE") });
        LanguageController controller(m_settings.get(), folder);
        controller.setLanguage(Language::DeDe);
        // German is already loaded, but its file is now gone, so it cannot be loaded a second
        // time.
        QVERIFY(QFile::remove(folder + QStringLiteral("/strings_de_DE.qm")));
        Label label(&controller);
        QSignalSpy changed(&controller, &LanguageController::languageChanged);
        TestSupport::LogCapture log;
        controller.setLanguage(Language::FrFr);
        // language() keeps naming the last language that was applied, even though its texts are no
        // longer installed.
        QCOMPARE(controller.language(), Language::DeDe);
        // Nothing was applied, so nothing is announced.
        QCOMPARE(changed.count(), 0);
        // One failure for French and one for the fallback to German. A third would mean that the
        // fallback had started another fallback.
        QCOMPARE(log.messages().count(QStringLiteral("translation file could not be loaded")), 2);
        // No translator is left: the source texts show until the next change.
        QCOMPARE(QCoreApplication::translate("QObject", kDataFolderText), QString::fromLatin1(kDataFolderText));
    }

    // Every translation source of every folder is finished and reaches the compiled files.
    void everyTranslationIsFinishedAndServed_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("lang");
        QTest::newRow("de_DE") << 1 << "de_DE";
        QTest::newRow("es_ES") << 2 << "es_ES";
        QTest::newRow("fr_FR") << 3 << "fr_FR";
        QTest::newRow("it_IT") << 4 << "it_IT";
        QTest::newRow("pt_BR") << 5 << "pt_BR";
    }
    void everyTranslationIsFinishedAndServed()
    {
        QFETCH(int, language);
        QFETCH(QString, lang);
        LanguageController controller(m_settings.get());
        controller.setLanguage(Language(language));
        // Makes sure the language really loaded; after a fallback the comparisons below would run
        // against the wrong texts.
        QCOMPARE(controller.language(), Language(language));

        int checked = 0;
        QDirIterator folders(
            TestSupport::sourcePath(QStringLiteral("resources/translations")), QDir::Dirs | QDir::NoDotAndDotDot);
        while (folders.hasNext()) {
            const QString folder = QFileInfo(folders.next()).fileName();
            const QString path = tsPath(folder, lang);
            // Each folder has to offer each language, so a new folder without one of the files
            // fails here with the missing path.
            QVERIFY2(QFile::exists(path), qPrintable(path));
            for (const Message& message : readTs(path)) {
                // Their source texts are no longer used by the program, so nothing would ever look
                // these entries up.
                if (message.type == QLatin1String("vanished") || message.type == QLatin1String("obsolete"))
                    continue;
                const QString where = path + QStringLiteral(": ") + message.source;
                // An entry still marked "unfinished" has a type and fails here, as does a finished
                // one with an empty text.
                QVERIFY2(message.type.isEmpty() && !message.translation.isEmpty(), qPrintable(where));
                // One language per file: a pasted table of all five would be shown whole.
                static const QRegularExpression otherLanguages(
                    QStringLiteral("['\"](de_DE|es_ES|fr_FR|it_IT|pt_BR)['\"]\\s*:"));
                // Looks for a quoted locale name followed by a colon, such as 'fr_FR': in the
                // middle of a translation.
                QVERIFY2(!message.translation.contains(otherLanguages), qPrintable(where));
                if (message.translation.contains(QLatin1String("numerusform")))
                    continue;
                // Looks the text up the way the program does, through the compiled file. A
                // difference means that the compiled files are older than the sources or lack the
                // entry. The comment is part of the key, and null stands for none.
                QCOMPARE(QCoreApplication::translate(message.context.toUtf8().constData(),
                             message.source.toUtf8().constData(),
                             message.comment.isEmpty() ? nullptr : message.comment.toUtf8().constData()),
                    message.translation);
                ++checked;
            }
        }
        // readTs() returns an empty list for an unreadable file, so without this check the test
        // could pass without having compared a single text.
        QVERIFY(checked > 0);
    }
};

// As the class is declared in this .cpp file, the code moc generates for it is included below.
HALVARD_TEST_MAIN(TestLanguageController)
#include "test_languagecontroller.moc"
