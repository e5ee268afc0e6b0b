// The images and fonts the styled widgets name are compiled in and readable.
#include "support/testmain.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QSvgRenderer>

// QTest runs every private slot, with the _data() slot supplying the rows, and the row names
// double as the paths in failure messages.
class TestArtwork : public QObject
{
    Q_OBJECT

private slots:
    void svgImagesRender_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* path : { ":/gfx/angle-left.svg", ":/gfx/angle-right.svg", ":/gfx/trash-outlined.svg" })
            QTest::newRow(path) << QString::fromLatin1(path);
    }

    void svgImagesRender()
    {
        QFETCH(QString, path);
        // QSvgRenderer reports a missing or unparsable file through isValid() alone, so this one
        // check covers both. The size check also rejects a drawing without any extent.
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        QVERIFY(!renderer.defaultSize().isEmpty());
    }

    void applicationIconHasTheUsualSizes()
    {
        const QIcon icon(QStringLiteral(":/gfx/Pellar/pellar-v2.ico"));
        // A QIcon made from a path that can't be read lists no sizes, so a missing resource fails
        // on the first entry, 16.
        const QList<QSize> sizes = icon.availableSizes();
        for (const QSize& size : { QSize(16, 16), QSize(32, 32), QSize(48, 48) })
            QVERIFY2(sizes.contains(size), qPrintable(QStringLiteral("%1").arg(size.width())));
    }

    void fileIconsStayAbsent()
    {
        QVERIFY(!QFile::exists(QStringLiteral(":/gfx/file-icon.svg")));
        QVERIFY(!QFile::exists(QStringLiteral(":/gfx/file-icon-dark.svg")));
    }

    void seventeenLatoStylesLoad()
    {
        QStringList files;
        // Without the Subdirectories flag only the folder itself is listed. The count below is
        // exact, so adding a font there means changing it too.
        QDirIterator it(QStringLiteral(":/fonts/Lato"), QDir::Files);
        while (it.hasNext())
            files.append(it.next());
        QCOMPARE(files.size(), 17);
        QVERIFY(files.contains(QStringLiteral(":/fonts/Lato/Lato-Regular.ttf")));
        for (const QString& file : files) {
            const int id = QFontDatabase::addApplicationFont(file);
            QVERIFY2(id != -1, qPrintable(file));
            // The prefix admits families such as "Lato Light", and value(0) yields an empty string
            // for an empty list, which fails the comparison instead of crashing.
            QCOMPARE(QFontDatabase::applicationFontFamilies(id).value(0).left(4), QStringLiteral("Lato"));
        }
    }
};

HALVARD_TEST_MAIN(TestArtwork)
#include "test_artwork.moc"
