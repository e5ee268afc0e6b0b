// Under a real X server: each dialog photographed in the light and the dark look (the developer
// dialog once: it is not themed) and the preferences in German, saved to the test artefacts.
#include "widgets/aboutdialog.h"
#include "widgets/developersettingsdialog.h"
#include "widgets/pellaraboutdialog.h"
#include "widgets/settingsdialog.h"
#include "widgets/thirdpartylicensesdialog.h"

#include "support/processrunner.h"
#include "support/testmain.h"
#include "widgetfixture.h"

#include <QDir>
#include <QLabel>
#include <QTabWidget>

namespace {


// The mean lightness of the picture, 0 (black) to 255 (white).
int lightness(const QImage& image)
{
    // 64 bits wide, since at 255 per pixel a 32-bit int would overflow beyond about 8.4 million
    // white pixels.
    qint64 sum = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            sum += qGray(rgb.pixel(x, y));
    // The qMax keeps an empty image from dividing by zero; its result is 0.
    return int(sum / qMax<qint64>(1, qint64(rgb.width()) * rgb.height()));
}

} // namespace

class TestDialogScreenshots : public QObject
{
    Q_OBJECT

    std::unique_ptr<WidgetFixture> f;

    // Returns a null image if the window isn't exposed in time, which the callers turn into a
    // failure. The picture is saved before any check on it, so it is there to look at when a
    // comparison fails.
    QImage photograph(QWidget* dialog, const QString& name)
    {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog, TestSupport::scaledTimeout(5000)))
            return QImage();
        WidgetFixture::settle();
        // grab() makes the widget paint itself into a pixmap, so neither the window frame nor
        // other windows covering it get into the picture.
        const QImage image = dialog->grab().toImage();
        image.save(artefactFolder() + QStringLiteral("/dialog-%1.png").arg(name));
        // Hidden again so that the next call, often for the same dialog, starts with a fresh
        // show().
        dialog->hide();
        return image;
    }

    // Light, then dark: the dark picture is the darker one.
    void photographInBothLooks(QWidget* dialog, const QString& name)
    {
        f->theme->setDarkModeEnabled(false);
        const QImage light = photograph(dialog, name + QStringLiteral("-light"));
        f->theme->setDarkModeEnabled(true);
        const QImage dark = photograph(dialog, name + QStringLiteral("-dark"));
        // Restored before the checks, because a failing QVERIFY leaves the function at once and
        // later pictures would start dark.
        f->theme->setDarkModeEnabled(false);
        QVERIFY(!light.isNull() && !dark.isNull());
        // A margin of 40 asks for a clear change of look: with a light picture at 240, the dark
        // one must stay below 200.
        QVERIFY2(lightness(dark) + 40 < lightness(light),
            qPrintable(QStringLiteral("%1: light %2, dark %3").arg(name).arg(lightness(light)).arg(lightness(dark))));
    }

private slots:
    void init() { f = std::make_unique<WidgetFixture>(); }
    void cleanup() { f.reset(); }

    void aboutBoxes()
    {
        PellarAboutDialog about(*f->theme, *f->language);
        photographInBothLooks(&about, QStringLiteral("about"));
        AboutDialog older(*f->theme, *f->language);
        photographInBothLooks(&older, QStringLiteral("about-older"));
    }

    void licences()
    {
        ThirdPartyLicensesDialog licences(*f->language);
        const QImage image = photograph(&licences, QStringLiteral("licences"));
        QVERIFY(!image.isNull());
        // Taken in one look only, so a fixed bound replaces the comparison; a black picture would
        // fail it.
        QVERIFY(lightness(image) > 100);
    }

    void preferences()
    {
        SettingsDialog dialog(f->settings.get(), *f->theme, *f->language);
        dialog.setSignedInEmail(QStringLiteral("technician@example.com"));
        photographInBothLooks(&dialog, QStringLiteral("preferences-general"));
        dialog.findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
        photographInBothLooks(&dialog, QStringLiteral("preferences-keyboard"));

        // Switched on the open dialog object, so the texts must be translated in place. The
        // keyboard tab is still current and is photographed first.
        f->language->setLanguage(Language::DeDe);
        QVERIFY(dialog.windowTitle().startsWith(QStringLiteral("Einstellungen - ")));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("hostKeyLabel"))->text(),
            QStringLiteral("Host-Tastenkombination:"));
        QVERIFY(!photograph(&dialog, QStringLiteral("preferences-keyboard-de")).isNull());
        dialog.findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(0);
        QVERIFY(!photograph(&dialog, QStringLiteral("preferences-general-de")).isNull());
    }

    void developerSettings()
    {
        DeveloperSettingsDialog dialog(f->settings.get());
        const QImage image = photograph(&dialog, QStringLiteral("developer"));
        QVERIFY(!image.isNull());
        // The image is measured in device pixels, the hint in logical ones. At a ratio of 2, an
        // image of 1600 by 1200 stands for a dialog of 800 by 600.
        QCOMPARE(image.size() / image.devicePixelRatio(), dialog.sizeHint());
    }
};

HALVARD_TEST_MAIN(TestDialogScreenshots)
#include "test_dialogscreenshots.moc"
