// The about boxes and the licence dialog: form, image per look, texts per language, the licence
// dialog created once, and a licence list that covers what the programs really link.
#include "widgets/aboutdialog.h"
#include "widgets/pellaraboutdialog.h"
#include "widgets/thirdpartylicensesdialog.h"

#include "theme/themekey.h"

#include "support/dialoganswerer.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "widgetfixture.h"

#include <QLabel>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>

// Checks the two about boxes and the licence dialog as a user sees them, then checks the licence
// text against the programs on disk. The dialogs take theme and language from a fixture made anew
// for each test, and changes to either must show in a box that is already open. The licence check
// goes from a program to the libraries it names, follows the project's own ones further, maps the
// rest to Debian packages and looks these up in the text. It relies on readelf, ldd and dpkg,
// which run() starts.
class TestAboutDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<WidgetFixture> f;

    QImage expectedImage(const QLatin1String& key) const { return comparable(QPixmap(f->theme->builtInAsset(key))); }
    // QImage comparison also takes the pixel format into account, so both sides are brought to one
    // format first.
    static QImage comparable(const QPixmap& pixmap)
    {
        return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // Gives the program's standard output, or an empty string when it does not start, does not
    // finish in time or, with mustSucceed, exits with a code other than 0. Callers cannot tell
    // these cases from a program that printed nothing.
    static QString run(const QString& program, const QStringList& arguments, bool mustSucceed = true)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(TestSupport::scaledTimeout(60000)) || (mustSucceed && process.exitCode() != 0))
            return QString();
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

private slots:
    void init() { f = std::make_unique<WidgetFixture>(); }
    void cleanup() { f.reset(); }

    void aboutBoxFormAndTexts()
    {
        // Set before the box is built, as the version label shows it. The value is
        // application-wide and stays set after this test.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.16.3.76"));
        PellarAboutDialog dialog(*f->theme, *f->language);
        WidgetFixture::settle();
        QCOMPARE(dialog.size(), QSize(512, 257));
        // Equal minimum and maximum sizes mean that the user cannot resize the box.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(dialog.isModal());
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
        QCOMPARE(child<QLabel>(&dialog, "brandNameLabel")->text(), QStringLiteral("Vantorel Pellar"));
        QCOMPARE(child<QLabel>(&dialog, "shortNameLabel")->text(), QStringLiteral("Ridivav Zeruvev"));
        QCOMPARE(child<QLabel>(&dialog, "versionLabel")->text(), QStringLiteral("Version: 1.16.3.76"));
        const QString notice = child<QLabel>(&dialog, "copyrightLabel")->text();
        // A percent sign left in the notice would be a placeholder that was never filled in.
        QVERIFY2(!notice.contains(QLatin1Char('%')) && notice.contains(QLatin1String("Tessaly")), qPrintable(notice));
        QCOMPARE(child<QLabel>(&dialog, "appIconLabel")->size(), QSize(120, 84));
        QCOMPARE(comparable(child<QLabel>(&dialog, "appIconLabel")->pixmap()), expectedImage(ThemeKey::AboutIcon));

        // A language change re-translates the texts and keeps the names and the notice's figures.
        f->language->setLanguage(Language::DeDe);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Info"));
        QCOMPARE(child<QPushButton>(&dialog, "closeButton")->text(), QStringLiteral("Schließen"));
        QCOMPARE(child<QLabel>(&dialog, "versionLabel")->text(), QStringLiteral("Version: 1.16.3.76"));
        QCOMPARE(child<QLabel>(&dialog, "brandNameLabel")->text(), QStringLiteral("Vantorel Pellar"));
        QVERIFY(child<QLabel>(&dialog, "copyrightLabel")->text().contains(QLatin1String("Tessaly")));
    }

    void imageFollowsTheLook()
    {
        PellarAboutDialog dialog(*f->theme, *f->language);
        WidgetFixture::settle();
        auto* image = child<QLabel>(&dialog, "appIconLabel");
        // The two images must differ, or the comparisons below would pass even if the label never
        // changed.
        QVERIFY(expectedImage(ThemeKey::AboutIcon) != expectedImage(ThemeKey::AboutIconDark));
        f->theme->setDarkModeEnabled(true);
        QCOMPARE(comparable(image->pixmap()), expectedImage(ThemeKey::AboutIconDark));
        f->theme->setDarkModeEnabled(false);
        QCOMPARE(comparable(image->pixmap()), expectedImage(ThemeKey::AboutIcon));

        // The older box takes the same image, scaled into its label.
        AboutDialog older(*f->theme, *f->language);
        WidgetFixture::settle();
        // The label scales while painting, so its pixmap is still the unscaled asset and can be
        // compared directly.
        QVERIFY(child<QLabel>(&older, "appIconLabel")->hasScaledContents());
        QCOMPARE(comparable(child<QLabel>(&older, "appIconLabel")->pixmap()), expectedImage(ThemeKey::AboutIcon));
        QCOMPARE(child<QLabel>(&older, "titleLabel")->text(), QGuiApplication::applicationDisplayName());
    }

    void licenceLinkOpensOneDialog()
    {
        PellarAboutDialog dialog(*f->theme, *f->language);
        dialog.show();
        // The licence dialog does not exist until the link is first clicked.
        QVERIFY(!dialog.licensesDialog());
        auto* link = child<QLabel>(&dialog, "thirdPartyLicensesLabel");
        QTest::mouseClick(link, Qt::LeftButton);
        ThirdPartyLicensesDialog* licences = dialog.licensesDialog();
        QVERIFY(licences && licences->isVisible());
        // As a child of the about box, the licence dialog is deleted with it.
        QCOMPARE(licences->parent(), &dialog);
        // Hidden rather than closed for good: the next click must show the same object again, not
        // add a second child.
        licences->hide();
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(dialog.licensesDialog(), licences);
        QCOMPARE(dialog.findChildren<ThirdPartyLicensesDialog*>().size(), 1);
        QVERIFY(licences->isVisible());

        auto* text = child<QTextEdit>(licences, "thirdPartyTextEdit");
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->toPlainText(), ThirdPartyLicensesDialog::licenseText());

        // "About Qt" opens Qt's own box over the licence dialog.
        TestSupport::DialogAnswerer answerer;
        // The answerer is in place before the click, and by the time the click returns it must
        // have seen exactly one dialog.
        QTest::mouseClick(child<QLabel>(licences, "aboutQtLabel"), Qt::LeftButton);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("About Qt"));
    }

    // Every library that the two programs load directly belongs to a component that the licence
    // document lists, the C and C++ runtime and the sanitizers' runtimes aside.
    void licenceListCoversTheLinkedLibraries_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("halvard") << "bin/halvard";
        QTest::newRow("Updater") << "bin/Updater";
    }
    void licenceListCoversTheLinkedLibraries()
    {
        QFETCH(QString, program);
        const QString path = qEnvironmentVariable("HALVARD_BINARY_DIR") + QLatin1Char('/') + program;
        if (!QFile::exists(path))
            QSKIP("the program is not built");
        const QString document = ThirdPartyLicensesDialog::licenseText();
        // Guards against an empty or cut-off text, which would make the later lookups meaningless.
        QVERIFY(document.size() > 10000);
        QStringList listed;
        // With the multiline option ^ and $ match at each line, so every such line adds its
        // packages: "Debian packages: a, b" gives a and b.
        static const QRegularExpression packagesLine(QStringLiteral("^Debian packages: (.*)$"),
            QRegularExpression::MultilineOption);
        for (auto it = packagesLine.globalMatch(document); it.hasNext();)
            listed += it.next().captured(1).split(QStringLiteral(", "));
        // Shows that the pattern still fits the document's wording before the list is relied on.
        QVERIFY(listed.contains(QStringLiteral("libqt6core6")));

        // The project's own shared libraries ship with the programs: what they load counts too.
        const QString buildFolder = QFileInfo(qEnvironmentVariable("HALVARD_BINARY_DIR")).canonicalFilePath();
        // From a readelf line ending in "(NEEDED) Shared library: [libz.so.1]" this captures
        // libz.so.1.
        static const QRegularExpression needed(QStringLiteral("\\(NEEDED\\).*\\[(.+)\\]"));
        // A sanitized build links the sanitizers' runtimes, which no shipped program carries.
        static const QRegularExpression sanitizerRuntime(QStringLiteral("^lib(a|ub|l|t|hwa)san\\.so"));
        QStringList libraries;
        QStringList candidates; // both spellings of each file's folder: /usr is merged
        // A work list that grows while it is walked, hence the loop by index. A file is appended
        // only when not yet in it, so the walk ends.
        QStringList files { path };
        for (int i = 0; i < files.size(); ++i) {
            // readelf names only what the file itself asks for, while ldd also lists indirect
            // dependencies. ldd therefore serves only to find the path of a name that readelf
            // gave.
            const QString dynamic = run(QStringLiteral("/usr/bin/readelf"), { QStringLiteral("-d"), files.at(i) });
            QVERIFY(!dynamic.isEmpty());
            const QString resolved = run(QStringLiteral("/usr/bin/ldd"), { files.at(i) });
            for (auto it = needed.globalMatch(dynamic); it.hasNext();) {
                const QString library = it.next().captured(1);
                if (library.startsWith(QLatin1String("ld-linux")) || libraries.contains(library)
                    || sanitizerRuntime.match(library).hasMatch())
                    continue;
                // The name is escaped because its dots, or the plus signs in libstdc++.so.6, would
                // otherwise act as pattern characters. The capture is the path after the arrow.
                const QRegularExpression where(
                    QStringLiteral("^\\s*%1 => (\\S+)").arg(QRegularExpression::escape(library)),
                    QRegularExpression::MultilineOption);
                const QString file = where.match(resolved).captured(1);
                QVERIFY2(!file.isEmpty(), qPrintable(library));
                // The added slash keeps a sibling folder such as build2 from counting as build. A
                // library found inside is queued for its own dependencies and needs no package
                // itself.
                if (QFileInfo(file).canonicalFilePath().startsWith(buildFolder + QLatin1Char('/'))) {
                    if (!files.contains(file))
                        files.append(file);
                    continue;
                }
                libraries.append(library);
                // /usr/lib/libz.so.1 loses its first four characters and becomes /lib/libz.so.1;
                // both spellings are asked for, since dpkg knows a file by the path its package
                // recorded.
                const QString bare = file.startsWith(QLatin1String("/usr/")) ? file.mid(4) : file;
                candidates << bare << QStringLiteral("/usr") + bare;
            }
        }
        // One query for all: dpkg answers "package:arch: path" for the files it knows.
        QHash<QString, QString> owners;
        // dpkg exits with an error as soon as one path is unknown, which is normal with two
        // spellings for each file, so its exit code is ignored.
        const QString answer = run(QStringLiteral("/usr/bin/dpkg"), QStringList { QStringLiteral("-S") } + candidates, false);
        for (const QString& line : answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The last ": " separates package and path, as the architecture brings a colon of its
            // own: "libz:amd64: /lib/libz.so.1" gives the package libz.
            const int split = line.lastIndexOf(QStringLiteral(": "));
            const QString file = line.mid(split + 2).trimmed();
            // Keyed by bare file name, so either spelling of the folder leads to the name that
            // readelf reported.
            owners.insert(QFileInfo(file).fileName(), line.left(split).section(QLatin1Char(':'), 0, 0).trimmed());
        }
        const QStringList runtime { QStringLiteral("libc6"), QStringLiteral("libstdc++6"), QStringLiteral("libgcc-s1") };
        int checked = 0;
        for (const QString& library : std::as_const(libraries)) {
            const QString package = owners.value(library);
            // A library without a known owner fails the test instead of being passed over.
            QVERIFY2(!package.isEmpty(), qPrintable(library));
            if (runtime.contains(package))
                continue;
            QVERIFY2(listed.contains(package), qPrintable(library + QStringLiteral(" from ") + package));
            ++checked;
        }
        // Without this, a run that found only runtime libraries, or none, would pass without
        // comparing anything.
        QVERIFY(checked > 0);
    }
};

HALVARD_TEST_MAIN(TestAboutDialogs)
#include "test_aboutdialogs.moc"
