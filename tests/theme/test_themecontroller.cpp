/*
 * Pins down how ThemeController chooses a layer, falls back and reports errors, using small
 * artificial themes instead of real ones. Most controller tests install a base, add layers, set
 * dark mode and then look up a key whose value tells which layer answered. The parsing tests call
 * parseThemeLayer() directly and examine both the resulting maps and the captured log. The closing
 * tests count themeChanged signals and show that dark mode is kept in the settings object shared
 * with the controller.
 */
#include "core/appsettings.h"
#include "theme/themecontroller.h"
#include "theme/themekey.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Malformed text aborts the whole run through qFatal(), so a typo in a test string cannot pass for
// an empty theme. Valid JSON whose top level is no object would still give an empty object.
QJsonObject parseJson(const char* text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", qPrintable(error.errorString()));
    return doc.object();
}

// A theme whose every value names the layer it comes from.
QJsonObject namedTheme(int red, const QString& name, const QString& onlyKey = QString())
{
    // The number serves as the red channel here and as the size below, so each layer needs its own
    // number within 0 to 255. For example, 3 and "d1" give the colour (3, 0, 0), the size 3, the
    // style "d1" and the asset "d1.svg".
    QJsonObject colors { { QStringLiteral("Shared"), QJsonArray { red, 0, 0 } } };
    QJsonObject styles { { QStringLiteral("Shared"), name } };
    // The optional key exists in this layer's styles alone, which lets a test ask whether that
    // layer is consulted at all.
    if (!onlyKey.isEmpty())
        styles.insert(onlyKey, name);
    // All five sections are present, even the empty Fonts, so that parsing does not report a
    // missing section.
    return QJsonObject {
        { QStringLiteral("Colors"), colors },
        { QStringLiteral("Fonts"), QJsonObject() },
        { QStringLiteral("Styles"), styles },
        { QStringLiteral("Sizes"), QJsonObject { { QStringLiteral("Shared"), red } } },
        { QStringLiteral("BuiltInAssets"),
            QJsonObject { { QStringLiteral("Shared"), name + QStringLiteral(".svg") } } },
    };
}

} // namespace

// The tests share only the fixture below; no base theme is installed for them, so each one sets
// what it needs.
class TestThemeController : public QObject
{
    Q_OBJECT

private:
    // Kept as pointers so that every test and data row can have the whole chain of directory,
    // settings and controller rebuilt.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<ThemeController> m_theme;

    // The style is the handiest probe, because namedTheme() stores the bare layer name there.
    QString activeName() const { return m_theme->style(QStringLiteral("Shared")); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<AppSettings>(m_dir->filePath(QStringLiteral("settings.ini")));
        m_theme = std::make_unique<ThemeController>(*m_settings);
    }
    void cleanup()
    {
        // Reverse order of creation: the controller reads the settings while it lives, and the
        // settings file must not outlast its directory.
        m_theme.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // Each row adds layers (name:type) in order and switches dark mode; the answer names the layer
    // whose value every kind of look-up returns.
    void activeLayerSelection_data()
    {
        // The rows together fix this order: the newest ForceOverride layer, then in dark mode the
        // newest Dark one, then the newest Normal one, and the base if none applies. Only one
        // layer is active at a time.
        QTest::addColumn<QStringList>("layers");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no layers, light") << QStringList {} << false << "base";
        QTest::newRow("no layers, dark") << QStringList {} << true << "base";
        QTest::newRow("dark layer ignored in light mode") << QStringList { "d:Dark" } << false << "base";
        QTest::newRow("dark layer in dark mode") << QStringList { "d:Dark" } << true << "d";
        QTest::newRow("normal layer in light mode") << QStringList { "n:Normal", "d:Dark" } << false << "n";
        QTest::newRow("dark beats normal in dark mode") << QStringList { "n:Normal", "d:Dark" } << true << "d";
        // Dark mode without a Dark layer does not go straight to the base; a Normal layer still
        // comes first.
        QTest::newRow("normal when dark mode has no dark layer") << QStringList { "n:Normal" } << true << "n";
        QTest::newRow("force override in light mode")
            << QStringList { "n:Normal", "f:ForceOverride", "d:Dark" } << false << "f";
        QTest::newRow("force override in dark mode")
            << QStringList { "n:Normal", "f:ForceOverride", "d:Dark" } << true << "f";
        QTest::newRow("newest force override wins")
            << QStringList { "f1:ForceOverride", "f2:ForceOverride" } << false << "f2";
        // The Normal layer is added last on purpose: type outranks age, and age decides only
        // between layers of the same type.
        QTest::newRow("newest dark wins") << QStringList { "d1:Dark", "d2:Dark", "n:Normal" } << true << "d2";
        QTest::newRow("newest normal wins") << QStringList { "n1:Normal", "n2:Normal", "d:Dark" } << false << "n2";
        // A number matching no enumerator passes through the cast in the test body; such a layer
        // is stored but must never become active.
        QTest::newRow("unknown type never chosen") << QStringList { "u:7" } << true << "base";
    }
    void activeLayerSelection()
    {
        QFETCH(QStringList, layers);
        QFETCH(bool, dark);
        QFETCH(QString, expected);

        m_theme->setBaseTheme(namedTheme(1, QStringLiteral("base")));
        // Remembers which number each layer got, so the expected colour and size can be derived
        // from the expected name.
        QHash<QString, int> reds { { QStringLiteral("base"), 1 } };
        for (const QString& entry : layers) {
            // An entry such as "f1:ForceOverride" splits at the first colon into the name "f1" and
            // the type "ForceOverride".
            const QString name = entry.section(QLatin1Char(':'), 0, 0);
            const QString type = entry.section(QLatin1Char(':'), 1);
            ThemeLayerType layerType = ThemeLayerType::Normal;
            if (type == QLatin1String("Dark"))
                layerType = ThemeLayerType::Dark;
            else if (type == QLatin1String("ForceOverride"))
                layerType = ThemeLayerType::ForceOverride;
            else if (type != QLatin1String("Normal"))
                layerType = static_cast<ThemeLayerType>(type.toInt());
            // The map already holds the base, so the first layer gets 2, the next 3 and so on,
            // with no number used twice as long as the names differ.
            const int red = int(reds.size()) + 1;
            reds.insert(name, red);
            m_theme->addLayer(namedTheme(red, name), layerType);
        }
        m_theme->setDarkModeEnabled(dark);

        // For the layers n, f and d with f expected, the numbers are 2, 3 and 4, so the checks
        // want the style "f", the colour (3, 0, 0), the size 3 and the path ":/gfx/f.svg".
        QCOMPARE(activeName(), expected);
        const int expectedRed = reds.value(expected);
        QCOMPARE(m_theme->color(QStringLiteral("Shared")), QColor(expectedRed, 0, 0));
        QCOMPARE(m_theme->size(QStringLiteral("Shared")), expectedRed);
        QCOMPARE(m_theme->builtInAsset(QStringLiteral("Shared")), QStringLiteral(":/gfx/") + expected + ".svg");
    }

    // Falling back skips directly from the active layer to the base, so a layer author cannot
    // count on an older or inactive layer to fill gaps.
    void onlyActiveLayerAndBaseAreConsulted()
    {
        m_theme->setBaseTheme(namedTheme(1, QStringLiteral("base"), QStringLiteral("BaseOnly")));
        m_theme->addLayer(namedTheme(2, QStringLiteral("n"), QStringLiteral("NormalOnly")), ThemeLayerType::Normal);
        m_theme->addLayer(namedTheme(3, QStringLiteral("d1"), QStringLiteral("OlderDarkOnly")), ThemeLayerType::Dark);
        m_theme->addLayer(namedTheme(4, QStringLiteral("d2")), ThemeLayerType::Dark);
        m_theme->setDarkModeEnabled(true);

        QCOMPARE(activeName(), QStringLiteral("d2"));
        // The active layer d2 has no such key, so the value must come from the base.
        QCOMPARE(m_theme->style(QStringLiteral("BaseOnly")), QStringLiteral("base"));
        // Keys of the inactive Normal layer and of the older Dark layer are not seen.
        QCOMPARE(m_theme->style(QStringLiteral("NormalOnly")), QStringLiteral("{ color: \"red\"; }"));
        QCOMPARE(m_theme->style(QStringLiteral("OlderDarkOnly")), QStringLiteral("{ color: \"red\"; }"));

        // Switching dark mode off makes the Normal layer active without touching the layers.
        m_theme->setDarkModeEnabled(false);
        // The earlier answers were not remembered: the same key that gave the default in dark mode
        // is found as soon as the Normal layer becomes active.
        QCOMPARE(m_theme->style(QStringLiteral("NormalOnly")), QStringLiteral("n"));
    }

    // A missing key never fails hard. Each look-up returns a fixed value of its own type, and the
    // red ones are easy to spot in the user interface.
    void missingKeysGiveVisibleDefaults()
    {
        m_theme->setBaseTheme(namedTheme(1, QStringLiteral("base")));
        QCOMPARE(m_theme->color(QStringLiteral("shared")), QColor(Qt::red)); // keys are case-sensitive
        QCOMPARE(m_theme->size(QStringLiteral("Nothing")), 10);
        const QString style = m_theme->style(QStringLiteral("Nothing"));
        QCOMPARE(style, QStringLiteral("{ color: \"red\"; }"));
        // The length is tested as well, so stray white space or a line break in the default text
        // would be noticed.
        QCOMPARE(style.size(), 17);
        QCOMPARE(m_theme->font(QStringLiteral("Nothing")), QGuiApplication::font());
    }

    void clearLayersKeepsTheBase()
    {
        m_theme->setBaseTheme(namedTheme(1, QStringLiteral("base")));
        m_theme->addLayer(namedTheme(2, QStringLiteral("f")), ThemeLayerType::ForceOverride);
        QCOMPARE(activeName(), QStringLiteral("f"));
        // Capturing starts after the layer was added, so the message found must come from the
        // clearing itself.
        TestSupport::LogCapture log;
        m_theme->clearLayers();
        QVERIFY(log.contains(QStringLiteral("clearing all layers")));
        QCOMPARE(activeName(), QStringLiteral("base"));
    }

    // The integers also fix the numeric values of the enumerators: 0 is Normal, 1 is Dark and 2 is
    // ForceOverride. Reordering the enumeration breaks these rows.
    void addLayerLogsTypeAndCount_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("line");
        QTest::newRow("dark") << 1 << "new layer added, type=Dark, layers=1";
        QTest::newRow("normal") << 0 << "new layer added, type=Normal, layers=1";
        QTest::newRow("force") << 2 << "new layer added, type=ForceOverride, layers=1";
        // A value outside the enumeration is logged as Unknown and still counted as a layer,
        // although it can never be selected.
        QTest::newRow("unknown") << 9 << "new layer added, type=Unknown, layers=1";
    }
    void addLayerLogsTypeAndCount()
    {
        QFETCH(int, type);
        QFETCH(QString, line);
        TestSupport::LogCapture log;
        m_theme->addLayer(QJsonObject(), static_cast<ThemeLayerType>(type));
        // Looks for the line among all messages instead of comparing the full list, because an
        // empty object also causes a report for each missing section.
        QVERIFY2(log.messages().contains(line), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    void colorParsing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QColor>("expected"); // invalid: the entry is dropped
        QTest::addColumn<QString>("warning");
        // Fewer than three numbers drop the entry without a warning, unlike a value of the wrong
        // type in the last row.
        QTest::newRow("two elements dropped silently") << QByteArray("[10, 20]") << QColor() << "";
        QTest::newRow("three elements, opaque") << QByteArray("[10, 20, 30]") << QColor(10, 20, 30, 255) << "";
        // The fourth number becomes the alpha value and the fifth is ignored.
        QTest::newRow("five elements, alpha is the fourth")
            << QByteArray("[10, 20, 30, 40, 50]") << QColor(10, 20, 30, 40) << "";
        // QJsonValue::toInt() does not convert text, so "10" yields its default of 0 and the
        // colour survives with a wrong channel instead of being rejected.
        QTest::newRow("string element counts 0") << QByteArray("[\"10\", 20, 30]") << QColor(0, 20, 30) << "";
        // toInt() accepts only whole numbers, so 10.5 becomes 0 and is not rounded to 10 or 11.
        // Sizes behave differently and are truncated.
        QTest::newRow("fraction counts 0") << QByteArray("[10.5, 20, 30]") << QColor(0, 20, 30) << "";
        QTest::newRow("integral double accepted") << QByteArray("[10.0, 20, 30]") << QColor(10, 20, 30) << "";
        QTest::newRow("not an array") << QByteArray("\"#ff0000\"") << QColor() << "invalid color value found in";
    }
    void colorParsing()
    {
        QFETCH(QByteArray, json);
        QFETCH(QColor, expected);
        QFETCH(QString, warning);
        // The fragment is placed as the only colour, under the key K. The other sections are there
        // but empty, so that only the colour itself can cause a warning.
        const QByteArray theme = "{\"Colors\": {\"K\": " + json
            + "}, \"Fonts\": {}, \"Styles\": {}, \"Sizes\": {},"
              " \"BuiltInAssets\": {}}";
        TestSupport::LogCapture log;
        const ThemeLayer layer = parseThemeLayer(parseJson(theme.constData()));
        // An invalid QColor in the row means that the key must be absent, not that an invalid
        // colour is stored. A look-up can then fall back to the base.
        QCOMPARE(layer.colors.contains(QStringLiteral("K")), expected.isValid());
        if (expected.isValid())
            QCOMPARE(layer.colors.value(QStringLiteral("K")), expected);
        int warnings = 0;
        for (const auto& line : log.lines())
            warnings += line.type == QtWarningMsg ? 1 : 0;
        // The count is exact, so the rows with an empty warning column also prove that nothing was
        // reported.
        QCOMPARE(warnings, warning.isEmpty() ? 0 : 1);
        if (!warning.isEmpty())
            QVERIFY(log.contains(warning + QStringLiteral(" \"K\"")));
    }

    void sizeStyleAndAssetParsing()
    {
        TestSupport::LogCapture log;
        // Good and bad entries are mixed within a section, which shows that one rejected value
        // does not discard its neighbours. The unknown section Extra is ignored.
        const ThemeLayer layer = parseThemeLayer(parseJson(R"({
            "Colors": {}, "Fonts": {},
            "Sizes": {"Up": 12.9, "Down": -3.7, "Text": "12", "Huge": 1e30},
            "Styles": {"Good": "QWidget { }", "Bad": 5},
            "BuiltInAssets": {"Empty": "", "Bad": true, "Good": "a.svg"},
            "Extra": {"Ignored": 1}})"));
        // Fractions are cut off towards zero: 12.9 gives 12 and -3.7 gives -3, where rounding down
        // would give -4.
        QCOMPARE(layer.sizes.value(QStringLiteral("Up")), 12);
        QCOMPARE(layer.sizes.value(QStringLiteral("Down")), -3);
        QVERIFY(!layer.sizes.contains(QStringLiteral("Text")));
        // A plain conversion of 1e30 to int would be undefined behaviour in C++, so the value has
        // to be limited to the largest int.
        QCOMPARE(layer.sizes.value(QStringLiteral("Huge")), std::numeric_limits<int>::max());
        QVERIFY(log.contains(QStringLiteral("invalid size value found in \"Text\"")));
        // Comparing the whole map also proves that the entry with the number 5 was left out.
        QCOMPARE(layer.styles, (QMap<QString, QString> { { QStringLiteral("Good"), QStringLiteral("QWidget { }") } }));
        QVERIFY(log.contains(QStringLiteral("invalid style value found in \"Bad\"")));
        // The default "missing" would appear if the key had been dropped, so this shows that an
        // empty path is stored as a real entry.
        QCOMPARE(layer.builtInAssets.value(QStringLiteral("Empty"), QStringLiteral("missing")), QString());
        QVERIFY(!layer.builtInAssets.contains(QStringLiteral("Bad")));
        QVERIFY(log.contains(QStringLiteral("invalid built in asset value found in \"Bad\"")));
        // The JSON carries no layer type; a parsed layer starts as Normal, and the caller of
        // addLayer() states the type separately.
        QCOMPARE(layer.type, ThemeLayerType::Normal);
        QVERIFY(layer.fonts.isEmpty());
    }

    void missingSectionsAreReported_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");
        // The order of the lines matters, since the test compares the full list: colours, fonts,
        // styles, sizes, then assets.
        QTest::newRow("empty object") << QByteArray("{}")
                                      << QStringList { "Error while loading theme: it did not contain any color.",
                                             "Error while loading theme: it did not contain any font.",
                                             "Error while loading theme: it did not contain any style.",
                                             "Error while loading theme: it did not contain any size.",
                                             "Error while loading theme: it did not contain any built in assets." };
        // A section of the wrong JSON type is treated just like an absent one, null included.
        QTest::newRow("sections that are no objects")
            << QByteArray(R"({"Colors": [], "Fonts": 1, "Styles": "x", "Sizes": null, "BuiltInAssets": true})")
            << QStringList { "Error while loading theme: it did not contain any color.",
                   "Error while loading theme: it did not contain any font.",
                   "Error while loading theme: it did not contain any style.",
                   "Error while loading theme: it did not contain any size.",
                   "Error while loading theme: it did not contain any built in assets." };
        // The font line appears only when a Fonts object is present; the two rows above get the
        // error instead of it.
        QTest::newRow("empty sections are no error")
            << QByteArray(R"({"Colors": {}, "Fonts": {}, "Styles": {}, "Sizes": {}, "BuiltInAssets": {}})")
            << QStringList { "readFonts() is not implemented, yet" };
    }
    void missingSectionsAreReported()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        TestSupport::LogCapture log;
        // The returned layer is dropped because only the messages matter here.
        parseThemeLayer(parseJson(json.constData()));
        QCOMPARE(log.messages(), expected);
        for (const auto& line : log.lines())
            QCOMPARE(line.category, QStringLiteral("ThemeController"));
    }

    void builtInAssetPaths_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("warning");
        QTest::newRow("svg") << "Pellar/logo.svg"
                             << ":/gfx/Pellar/logo.svg"
                             << "";
        // The extension is matched without regard to case, but the path keeps its spelling,
        // because resource paths are case-sensitive.
        QTest::newRow("upper-case SVG") << "a.SVG"
                                        << ":/gfx/a.SVG"
                                        << "";
        QTest::newRow("mixed-case Png") << "x.Png"
                                        << ":/gfx/x.Png"
                                        << "";
        QTest::newRow("ico") << "Pellar/pellar.ico"
                             << ":/gfx/Pellar/pellar.ico"
                             << "";
        // Only the file name is examined for its suffix, so the dot in "v1.2" does no harm.
        QTest::newRow("dot in a folder name") << "v1.2/logo.png"
                                              << ":/gfx/v1.2/logo.png"
                                              << "";
        QTest::newRow("backup suffix") << "logo.svg.bak"
                                       << ""
                                       << "Invalid path found while trying to load built in asset ( \"K\" ):  "
                                          "\"logo.svg.bak\"";
        // The suffix counts from the first dot of the file name, so "x.tar.png" has the suffix
        // "tar.png" and is refused although it ends in ".png". Image names may therefore contain a
        // single dot.
        QTest::newRow("complete suffix tar.png") << "x.tar.png"
                                                 << ""
                                                 << "Invalid path found";
        QTest::newRow("no dot") << "logo"
                                << ""
                                << "Invalid path found";
        // An empty value gets a message of its own, the same kind a missing asset gets, and not
        // the one about an invalid path.
        QTest::newRow("empty") << ""
                               << ""
                               << "There is no built in asset with the name of  \"K\"  in loaded theme.";
    }
    void builtInAssetPaths()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QFETCH(QString, warning);
        // The other four sections are left out, which gets reported on installation; the log
        // capture starts only afterwards, so those lines do not disturb the check for an empty
        // log.
        m_theme->setBaseTheme(
            QJsonObject { { QStringLiteral("BuiltInAssets"), QJsonObject { { QStringLiteral("K"), value } } } });
        TestSupport::LogCapture log;
        QCOMPARE(m_theme->builtInAsset(QStringLiteral("K")), expected);
        if (warning.isEmpty())
            QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join(QLatin1Char('\n'))));
        else
            QVERIFY2(log.contains(warning), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    // An empty entry counts as found and ends the search, so a layer can switch off an image of
    // the base by setting it to an empty string. Only an absent key falls through to the base.
    void emptyAssetInActiveLayerHidesTheBase()
    {
        m_theme->setBaseTheme(QJsonObject {
            { QStringLiteral("BuiltInAssets"), QJsonObject { { QStringLiteral("K"), QStringLiteral("a.svg") } } } });
        m_theme->addLayer(
            QJsonObject { { QStringLiteral("BuiltInAssets"), QJsonObject { { QStringLiteral("K"), QString() } } } },
            ThemeLayerType::Normal);
        TestSupport::LogCapture log;
        QCOMPARE(m_theme->builtInAsset(QStringLiteral("K")), QString());
        // The base does hold "a.svg" for this key, so the warning shows that the fallback was not
        // tried.
        QVERIFY(log.contains(QStringLiteral("There is no built in asset with the name of")));
    }

    void emissionCounts()
    {
        QSignalSpy spy(m_theme.get(), &ThemeController::themeChanged);
        // Even an empty theme is announced, once for each call, since the controller does not
        // compare the old content with the new.
        m_theme->setBaseTheme(QJsonObject());
        QCOMPARE(spy.count(), 1);
        m_theme->addLayer(QJsonObject(), ThemeLayerType::Dark);
        QCOMPARE(spy.count(), 2);
        m_theme->clearLayers();
        QCOMPARE(spy.count(), 3);

        spy.clear();
        m_theme->setDarkModeEnabled(true); // a real switch: once through the setting, once at the end
        QCOMPARE(spy.count(), 2);
        QVERIFY(m_theme->isDarkModeEnabled());
        // The switch must also reach the settings object, because that is where the state is kept.
        QVERIFY(m_settings->darkModeEnabled.value());
        m_theme->setDarkModeEnabled(true); // unchanged: once
        QCOMPARE(spy.count(), 3);

        spy.clear();
        // Writing the setting directly gives one signal, while a switch through the controller
        // gives two, so listeners must cope with being told twice.
        m_settings->darkModeEnabled.setValue(false); // another writer of the setting
        QCOMPARE(spy.count(), 1);
        QVERIFY(!m_theme->isDarkModeEnabled());
        m_settings->darkModeEnabled.setValue(false); // no change, no announcement
        m_settings->theme.setValue(QStringLiteral("other"));
        m_settings->language.setValue(QStringLiteral("de-DE"));
        // Still 1: writing the same value again and changing the theme name or the language do not
        // make this controller announce a change.
        QCOMPARE(spy.count(), 1);
    }

    void darkModeIsReadFromTheSettingsOnEveryLookUp()
    {
        m_theme->setBaseTheme(namedTheme(1, QStringLiteral("base")));
        m_theme->addLayer(namedTheme(2, QStringLiteral("d")), ThemeLayerType::Dark);
        // Bypasses setDarkModeEnabled(), so the layer can change only if the controller looks at
        // the setting and not at a copy taken earlier.
        m_settings->darkModeEnabled.setValue(true);
        QCOMPARE(activeName(), QStringLiteral("d"));
        // A second controller over the same store sees the stored value too.
        ThemeController other(*m_settings);
        // It is created after the change and gets no switch of its own, so the value can come only
        // from the shared settings.
        QVERIFY(other.isDarkModeEnabled());
    }
};

// The moc output has to follow the class here as well, because its Q_OBJECT declaration is in no
// header.
HALVARD_TEST_MAIN(TestThemeController)
#include "test_themecontroller.moc"
