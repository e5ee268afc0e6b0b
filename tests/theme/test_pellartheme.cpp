/*
 * Checks the built-in Pellar theme, a base object plus a dark layer, both as raw JSON and through
 * a ThemeController. The raw checks compare section sizes, key names and style-sheet structure
 * with lists and counts written out here. The controller checks install the pair over fresh
 * settings for each test, switch dark mode and compare the values that come back. A last group
 * follows image paths into the compiled resources and counts what an installation logs. A change
 * to the theme data therefore usually needs a matching change to a count, a list or a row in this
 * test.
 */
#include "core/appsettings.h"
#include "theme/pellartheme.h"
#include "theme/themecontroller.h"
#include "theme/themekey.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <memory>

namespace {

// The key list, written out independently of ThemeKey: every constant must match it letter for letter.
const QStringList kColorKeys = { "ButtonBackground", "ButtonIcon", "DialogBackground", "DialogForeground",
    "ErrorWidgetForegroundColor", "LoadingWidgetForegroundColor", "LoadingWidgetSpinnerBackgroundColor",
    "LoadingWidgetSpinnerForegroundColor", "SideBarHeaderBackground", "SideBarHeaderSwitcherButtonBackground",
    "SideBarHeaderSwitcherButtonCheckedBackground", "SideBarHeaderSwitcherButtonCheckedForeground",
    "SideBarHeaderSwitcherButtonForeground", "SideBarSplitterHandleBackground", "SpinnerWidgetBackground",
    "SpinnerWidgetLoadingPen", "StyledMessageWidgetErrorColor", "SwitcherButtonCheckedIcon", "SwitcherButtonIcon",
    "SystemMenuBackgroundColor", "SystemMenuBorderColor", "SystemMenuDisabledForegroundColor",
    "SystemMenuForegroundColor", "SystemMenuSelectedItemColor", "WidgetHorizontalSeparator", "WindowHeaderBackground",
    "WindowHeaderClickedButton", "WindowHeaderForeground", "WindowHeaderHoveredBackground", "WindowHeaderHoveredButton",
    "WindowHeaderHoveredCloseButton", "WindowHeaderHoveredForeground", "WindowHeaderPressedBackground",
    "WindowHeaderPressedCloseButton", "WindowHeaderPressedForeground" };
// The base theme has 8 sizes and this list has 8 entries, so the subset check and the count check
// together force the base to define each of them. A new size key needs both the list and the count
// changed.
const QStringList kSizeKeys = { "ButtonBorderRadius", "ButtonHeight", "DownloadBarItemBackgroundBorderRadius",
    "SideBarMaximumWidth", "SideBarMinimumWidth", "SideBarSplitterHandlerWidth", "SwitcherButtonBorderRadius",
    "ThumbnailBackgroundBorderRadius" };
// These 11 names equal the base theme's 11 styles, while the dark layer has 10. The one left out
// there is WindowHeaderButton, which dark mode takes from the base.
const QStringList kStyleKeys = { "Button", "Dialog", "DropDown", "ErrorButton", "RadioButton", "SecondaryButton",
    "SecondaryText", "TertiaryButton", "Text", "WidgetContainer", "WindowHeaderButton" };
// One entry more than the 10 assets of the base theme, because SideBarHeaderLogo is a valid key
// with no built-in value. The list also drives the resource check, so an asset missing here would
// not have its file tested.
const QStringList kAssetKeys = { "AboutIcon", "AboutIconDark", "AppIcon", "BackgroundWidgetBackgroundHalloweenImage",
    "BackgroundWidgetBackgroundImage", "ZeruvevAvatar", "ErrorScreenAvatar", "FileIcon", "LoadingScreenLogo",
    "SideBarHeaderLogo", "TrayIcon" };

// A missing section, or one that is no object, yields an empty set because toObject() then returns
// an empty object. Subset checks pass on an empty set, so the section counts have to be tested
// separately.
QSet<QString> keysOf(const QJsonObject& theme, const char* section)
{
    const QStringList keys = theme.value(QLatin1String(section)).toObject().keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// Turning both sides into sets makes comparisons independent of order, which matters because
// QJsonObject hands out its keys sorted.
QSet<QString> setOf(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

// Every image that a style sheet of the theme names with url(...).
QStringList styleImages(const QJsonObject& theme)
{
    // Paths are collected in the order found and may repeat; the caller removes duplicates.
    QStringList images;
    // Only paths that start with ":/" are captured, so url(:/gfx/a.svg) gives ":/gfx/a.svg", while
    // a template placeholder such as url(%1) is passed over.
    static const QRegularExpression url(QStringLiteral(R"(url\((:/[^)]+)\))"));
    for (const QJsonValue& style : theme.value(QLatin1String("Styles")).toObject()) {
        for (const auto& match : url.globalMatch(style.toString()))
            images << match.captured(1);
    }
    return images;
}

} // namespace

// Each test gets its own settings file and controller, so a dark mode switched on in one test
// cannot leak into the next through the stored setting.
class TestPellarTheme : public QObject
{
    Q_OBJECT

private:
    // Declared in order of dependence: the settings file lies in the directory, and the controller
    // works on the settings object. Destruction has to run the other way round.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<ThemeController> m_theme;

    // Does not clear first, so calling it again without clearLayers() would stack a second dark
    // layer on top of the first.
    void install()
    {
        m_theme->setBaseTheme(pellarBaseTheme);
        m_theme->addLayer(pellarDarkThemeLayer, ThemeLayerType::Dark);
    }

private slots:
    // Qt Test runs this before every test function and before every data row, so each row of the
    // look-up table starts with a new controller in light mode.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<AppSettings>(m_dir->filePath(QStringLiteral("settings.ini")));
        m_theme = std::make_unique<ThemeController>(*m_settings);
        install();
    }
    void cleanup()
    {
        // The controller goes first because it was built on a reference to the settings, and the
        // directory last because its destructor deletes the folder holding the settings file.
        m_theme.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // The literals are repeated by hand instead of being taken from the constants, so renaming a
    // constant's text fails here even if the theme data is renamed along with it. Note Handler in
    // the width key against Handle in the background key, and Download against Downloads.
    void keyConstantsAreSpeltAsListed()
    {
        // The irregular forms stay as they are.
        QCOMPARE(QString(ThemeKey::SideBarSplitterHandlerWidth), QStringLiteral("SideBarSplitterHandlerWidth"));
        QCOMPARE(QString(ThemeKey::SideBarSplitterHandleBackground), QStringLiteral("SideBarSplitterHandleBackground"));
        QCOMPARE(QString(ThemeKey::DownloadBarItemBackgroundBorderRadius),
            QStringLiteral("DownloadBarItemBackgroundBorderRadius"));
        QCOMPARE(QString(ThemeKey::DownloadsBarItemBackground), QStringLiteral("DownloadsBarItemBackground"));
        QCOMPARE(QString(ThemeKey::ZeruvevAvatar), QStringLiteral("ZeruvevAvatar"));
        QCOMPARE(QString(ThemeKey::Section::BuiltInAssets), QStringLiteral("BuiltInAssets"));
    }

    void objectsHaveTheirSizes()
    {
        // Returns 0 for a missing section as well as for an empty one, so the zero counts alone do
        // not prove that Fonts or Sizes exist. The comparison of the top-level keys at the end of
        // the test does that.
        const auto count = [](const QJsonObject& theme, const char* section) {
            return theme.value(QLatin1String(section)).toObject().size();
        };
        QCOMPARE(count(pellarBaseTheme, "Colors"), 25);
        QCOMPARE(count(pellarBaseTheme, "Fonts"), 0);
        QCOMPARE(count(pellarBaseTheme, "Sizes"), 8);
        QCOMPARE(count(pellarBaseTheme, "Styles"), 11);
        QCOMPARE(count(pellarBaseTheme, "BuiltInAssets"), 10);
        QCOMPARE(count(pellarDarkThemeLayer, "Colors"), 15);
        QCOMPARE(count(pellarDarkThemeLayer, "Fonts"), 0);
        QCOMPARE(count(pellarDarkThemeLayer, "Sizes"), 0);
        QCOMPARE(count(pellarDarkThemeLayer, "Styles"), 10);
        QCOMPARE(count(pellarDarkThemeLayer, "BuiltInAssets"), 6);
        // Equality instead of a subset: an extra or a missing top-level section fails for either
        // object.
        for (const QJsonObject& theme : { pellarBaseTheme, pellarDarkThemeLayer })
            QCOMPARE(setOf(theme.keys()), setOf({ "Colors", "Fonts", "Styles", "Sizes", "BuiltInAssets" }));
    }

    void everyBuiltInKeyIsAListedKeyOfItsSection()
    {
        // QSet::contains() with a set as argument tests for a subset. The base may leave listed
        // keys undefined, as it does for 10 of the 35 colours, but a misspelt key in the theme
        // data fails.
        for (const QJsonObject& theme : { pellarBaseTheme, pellarDarkThemeLayer }) {
            QVERIFY(setOf(kColorKeys).contains(keysOf(theme, "Colors")));
            QVERIFY(setOf(kSizeKeys).contains(keysOf(theme, "Sizes")));
            QVERIFY(setOf(kStyleKeys).contains(keysOf(theme, "Styles")));
            QVERIFY(setOf(kAssetKeys).contains(keysOf(theme, "BuiltInAssets")));
        }
        // The dark layer only lists what the base also defines.
        for (const char* section : { "Colors", "Sizes", "Styles", "BuiltInAssets" })
            QVERIFY(keysOf(pellarBaseTheme, section).contains(keysOf(pellarDarkThemeLayer, section)));
    }

    // The values are held as QVariant so that one table can serve colours, sizes and asset paths;
    // the kind column chooses the look-up.
    void lightAndDarkLookUps_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("light");
        QTest::addColumn<QVariant>("dark");
        QTest::newRow("ButtonBackground") << "color" << QString(ThemeKey::ButtonBackground) << QVariant(QColor(0, 0, 0))
                                          << QVariant(QColor(255, 255, 255));
        // The fourth number is the alpha channel, so this row also shows that a four-element
        // colour keeps its transparency in both modes.
        QTest::newRow("SpinnerWidgetBackground")
            << "color" << QString(ThemeKey::SpinnerWidgetBackground) << QVariant(QColor(88, 121, 143, 127))
            << QVariant(QColor(152, 182, 201, 127));
        QTest::newRow("SystemMenuDisabledForegroundColor")
            << "color" << QString(ThemeKey::SystemMenuDisabledForegroundColor) << QVariant(QColor(0, 0, 0, 76))
            << QVariant(QColor(255, 255, 255, 76));
        QTest::newRow("StyledMessageWidgetErrorColor")
            << "color" << QString(ThemeKey::StyledMessageWidgetErrorColor) << QVariant(QColor(211, 58, 97))
            << QVariant(QColor(230, 162, 162));
        QTest::newRow("WindowHeaderBackground stays black") << "color" << QString(ThemeKey::WindowHeaderBackground)
                                                            << QVariant(QColor(0, 0, 0)) << QVariant(QColor(0, 0, 0));
        QTest::newRow("WindowHeaderHoveredCloseButton")
            << "color" << QString(ThemeKey::WindowHeaderHoveredCloseButton) << QVariant(QColor(165, 34, 81))
            << QVariant(QColor(165, 34, 81));
        // Red is the fallback the controller returns for a colour found in neither the active
        // layer nor the base.
        QTest::newRow("no built-in colour") << "color" << QString(ThemeKey::SideBarHeaderBackground)
                                            << QVariant(QColor(Qt::red)) << QVariant(QColor(Qt::red));
        QTest::newRow("lower-case key is another key")
            << "color" << QStringLiteral("buttonbackground") << QVariant(QColor(Qt::red)) << QVariant(QColor(Qt::red));
        // The dark layer has no sizes, so the size rows must give the base value in both modes.
        QTest::newRow("ButtonHeight") << "size" << QString(ThemeKey::ButtonHeight) << QVariant(40) << QVariant(40);
        QTest::newRow("SideBarMaximumWidth")
            << "size" << QString(ThemeKey::SideBarMaximumWidth) << QVariant(500) << QVariant(500);
        QTest::newRow("SideBarSplitterHandlerWidth")
            << "size" << QString(ThemeKey::SideBarSplitterHandlerWidth) << QVariant(12) << QVariant(12);
        QTest::newRow("AppIcon") << "asset" << QString(ThemeKey::AppIcon) << QVariant(":/gfx/Pellar/pellar.ico")
                                 << QVariant(":/gfx/Pellar/pellar.ico");
        QTest::newRow("TrayIcon") << "asset" << QString(ThemeKey::TrayIcon)
                                  << QVariant(":/gfx/Pellar/systray_icon_128_128.png")
                                  << QVariant(":/gfx/Pellar/systray_icon_128_128.png");
        QTest::newRow("LoadingScreenLogo")
            << "asset" << QString(ThemeKey::LoadingScreenLogo) << QVariant(":/gfx/Pellar/logo-vertical-light.svg")
            << QVariant(":/gfx/Pellar/logo-vertical-dark.svg");
        QTest::newRow("ErrorScreenAvatar")
            << "asset" << QString(ThemeKey::ErrorScreenAvatar) << QVariant(":/gfx/Pellar/network-error.svg")
            << QVariant(":/gfx/Pellar/network-error.svg");
        QTest::newRow("BackgroundWidgetBackgroundImage")
            << "asset" << QString(ThemeKey::BackgroundWidgetBackgroundImage)
            << QVariant(":/gfx/Pellar/pattern-background-gray.svg")
            << QVariant(":/gfx/Pellar/pattern-background-gray-dark.svg");
        // The look-up only builds the path and does not check that the file exists; the resource
        // test confirms that this one does not.
        QTest::newRow("FileIcon names no resource")
            << "asset" << QString(ThemeKey::FileIcon) << QVariant(":/gfx/file-icon.svg")
            << QVariant(":/gfx/file-icon-dark.svg");
        // Here the key exists with an empty value, while in the next row it has no value at all.
        // Callers get an empty string in both cases.
        QTest::newRow("ZeruvevAvatar is empty")
            << "asset" << QString(ThemeKey::ZeruvevAvatar) << QVariant("") << QVariant("");
        QTest::newRow("SideBarHeaderLogo is not defined")
            << "asset" << QString(ThemeKey::SideBarHeaderLogo) << QVariant("") << QVariant("");
    }
    void lightAndDarkLookUps()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QVariant, light);
        QFETCH(QVariant, dark);
        // Any kind other than color or size is looked up as an asset, so a mistyped kind in a row
        // would end up there.
        const auto lookUp = [&]() -> QVariant {
            if (kind == QLatin1String("color"))
                return m_theme->color(key);
            if (kind == QLatin1String("size"))
                return m_theme->size(key);
            return m_theme->builtInAsset(key);
        };
        QCOMPARE(lookUp(), light);
        m_theme->setDarkModeEnabled(true);
        QCOMPARE(lookUp(), dark);
        // Installing the pair again, as a change of the Theme setting does, changes nothing.
        m_theme->clearLayers();
        // Dark mode lives in the settings and not in the layers, so it survives clearLayers() and
        // the dark value must be back at once.
        install();
        QCOMPARE(lookUp(), dark);
        m_theme->setDarkModeEnabled(false);
        QCOMPARE(lookUp(), light);
    }

    void emptyAssetsWarnInBothModes()
    {
        for (bool dark : { false, true }) {
            m_theme->setDarkModeEnabled(dark);
            // Created inside the loop and after the switch, so each mode has to produce its own
            // warning instead of being satisfied by the one from the previous pass.
            TestSupport::LogCapture log;
            QCOMPARE(m_theme->builtInAsset(ThemeKey::ZeruvevAvatar), QString());
            QVERIFY(log.contains(QStringLiteral("There is no built in asset with the name of  \"ZeruvevAvatar\"")));
        }
    }

    void styleTexts()
    {
        // The stored text may hold line breaks and indentation; simplified() reduces each run of
        // white space to one space, so that only the content is compared.
        const QString light = m_theme->style(ThemeKey::SecondaryText);
        QCOMPARE(light.simplified(), QStringLiteral("color: rgba(70, 91, 107, 0.7); /* Type::Secondary */"));
        QVERIFY(m_theme->style(ThemeKey::Button)
                    .contains(QStringLiteral("background-color: #000000; /* Interactive::Primary::Default */")));
        QVERIFY(m_theme->style(ThemeKey::DropDown).contains(QStringLiteral("rgba(42, 50, 56, 0.7)")));
        QVERIFY(m_theme->style(ThemeKey::SecondaryButton).contains(QStringLiteral("height: 38px;")));

        // The header template takes its five placeholders.
        const QString headerTemplate = m_theme->style(ThemeKey::WindowHeaderButton);
        // The arg() overload with several strings replaces all placeholders in one pass, so a
        // percent sign inside an inserted value is not taken for another placeholder. The fifth
        // value has to appear twice, as the count below checks.
        const QString header = QString(headerTemplate)
                                   .arg(QStringLiteral(":/a.svg"), QStringLiteral("#000000"), QStringLiteral("#2a3238"),
                                       QStringLiteral("#3d4852"), QStringLiteral(":/b.svg"));
        QVERIFY(header.contains(QStringLiteral("image: url(:/a.svg);")));
        QVERIFY(header.contains(QStringLiteral("background-color: #3d4852;")));
        QCOMPARE(header.count(QStringLiteral("url(:/b.svg)")), 2);

        m_theme->setDarkModeEnabled(true);
        QCOMPARE(m_theme->style(ThemeKey::SecondaryText).simplified(),
            QStringLiteral("color: rgba(217, 227, 233, 0.7); /* Type::Secondary */"));
        QVERIFY(m_theme->style(ThemeKey::RadioButton).contains(QStringLiteral("radio-checked-hovered-dark.svg")));
        QVERIFY(m_theme->style(ThemeKey::DropDown).contains(QStringLiteral("url(:/gfx/Pellar/drop-down.svg)")));
        QCOMPARE(m_theme->style(ThemeKey::WindowHeaderButton), headerTemplate); // base only
    }

    // Dark texts differ from the light ones only in their values: same selectors, properties and tokens.
    void darkStylesMirrorTheBase()
    {
        // Matches from a colon followed by white space up to the semicolon, so "color: #000000;"
        // becomes "color: ;". A state such as ":hover" and a token such as "Type::Secondary" have
        // no space after the colon and stay in the text that is compared.
        static const QRegularExpression value(QStringLiteral(R"(:\s[^;{}]*;)"));
        const QJsonObject base = pellarBaseTheme.value(QLatin1String("Styles")).toObject();
        const QJsonObject dark = pellarDarkThemeLayer.value(QLatin1String("Styles")).toObject();
        for (auto it = dark.begin(); it != dark.end(); ++it) {
            QString lightShape = base.value(it.key()).toString();
            QString darkShape = it.value().toString();
            lightShape.replace(value, QStringLiteral(": ;"));
            darkShape.replace(value, QStringLiteral(": ;"));
            QCOMPARE(darkShape, lightShape);
            // A dark text equal to the base text would be a useless copy, since a missing key
            // falls back to the base anyway.
            QVERIFY(it.value().toString() != base.value(it.key()).toString());
        }
    }

    // The images that the look-ups and style sheets name are compiled into the resources and readable.
    void namedImagesAreInTheResources()
    {
        // The raw style sheets of both objects are scanned directly, because through the
        // controller only one variant is visible at a time.
        QStringList images = styleImages(pellarBaseTheme) + styleImages(pellarDarkThemeLayer);
        for (bool dark : { false, true }) {
            m_theme->setDarkModeEnabled(dark);
            for (const QString& key : kAssetKeys) {
                const QString path = m_theme->builtInAsset(key);
                // Empty paths name nothing to open, and the file-icon paths have no resource
                // behind them, so both would fail the existence check below.
                if (!path.isEmpty() && !path.contains(QLatin1String("file-icon")))
                    images << path;
            }
        }
        images.removeDuplicates();
        // Duplicates must be gone first, since assets such as the tray icon have one path in both
        // modes. The fixed number also keeps the loop from passing on an empty or shortened list.
        QCOMPARE(images.size(), 22);
        for (const QString& image : images) {
            QVERIFY2(QFile::exists(image), qPrintable(image));
            // SVG files go through the SVG renderer directly, so this does not depend on an
            // image-format plugin; the others are decoded in full, which also catches a damaged
            // file.
            if (image.endsWith(QLatin1String(".svg")))
                QVERIFY2(QSvgRenderer(image).isValid(), qPrintable(image));
            else
                QVERIFY2(!QImageReader(image).read().isNull(), qPrintable(image));
        }
        // Tested by name, so it must exist even if no style sheet refers to it; the dark DropDown
        // style uses the file without the dark suffix.
        QVERIFY(QSvgRenderer(QStringLiteral(":/gfx/Pellar/drop-down-dark.svg")).isValid());
        QVERIFY(!QFile::exists(QStringLiteral(":/gfx/file-icon.svg")));
    }

    void everyInstallLogsTheFontLineOncePerObject()
    {
        TestSupport::LogCapture log;
        m_theme->clearLayers();
        install();
        // One line comes from the base theme and one from the dark layer. QStringList::count()
        // compares whole messages, so a longer message containing this text would not count.
        QCOMPARE(log.messages().count(QStringLiteral("readFonts() is not implemented, yet")), 2);
        int warnings = 0;
        for (const auto& line : log.lines())
            warnings += line.type == QtWarningMsg ? 1 : 0;
        // Zero warnings means that no entry of the built-in data was rejected while it was parsed.
        QCOMPARE(warnings, 0);
    }
};

// A class with Q_OBJECT defined in a .cpp file needs its moc output included here, after the full
// class definition; without it the meta-object code is missing at link time.
HALVARD_TEST_MAIN(TestPellarTheme)
#include "test_pellartheme.moc"
