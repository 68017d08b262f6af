/*
    The icon-themes stand-in: group and context values, sizes, effects and
    emblems.
*/
#include "viconbutton.h"
#include "viconeffect.h"
#include "viconloader.h"
#include "viconutils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Needs a QApplication, and with it a platform plugin, because it uses pixmaps and shows a widget.
class VIconThemesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void values_data()
    {
        // Both columns are plain ints so that groups, contexts and sizes can share one table.
        // Groups and contexts are numbered separately: Desktop and Any are both 0.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("NoGroup") << int(VIconLoader::NoGroup) << -1;
        QTest::newRow("Desktop") << int(VIconLoader::Desktop) << 0;
        QTest::newRow("Toolbar") << int(VIconLoader::Toolbar) << 1;
        QTest::newRow("MainToolbar") << int(VIconLoader::MainToolbar) << 2;
        QTest::newRow("Small") << int(VIconLoader::Small) << 3;
        QTest::newRow("Panel") << int(VIconLoader::Panel) << 4;
        QTest::newRow("Dialog") << int(VIconLoader::Dialog) << 5;
        QTest::newRow("Any") << int(VIconLoader::Any) << 0;
        QTest::newRow("Action") << int(VIconLoader::Action) << 1;
        QTest::newRow("Application") << int(VIconLoader::Application) << 2;
        QTest::newRow("Device") << int(VIconLoader::Device) << 3;
        // The numbering has gaps, from 3 to 5 and then to 11 for Place, so these values cannot
        // come from simply counting the names used here.
        QTest::newRow("MimeType") << int(VIconLoader::MimeType) << 5;
        QTest::newRow("Place") << int(VIconLoader::Place) << 11;
        // The sizes are asked from the global loader while the table is built; the slot itself
        // just compares two numbers.
        QTest::newRow("size Desktop") << VIconLoader::global()->currentSize(VIconLoader::Desktop) << 48;
        QTest::newRow("size Dialog") << VIconLoader::global()->currentSize(VIconLoader::Dialog) << 48;
        QTest::newRow("size Toolbar") << VIconLoader::global()->currentSize(VIconLoader::Toolbar) << 22;
        QTest::newRow("size Small") << VIconLoader::global()->currentSize(VIconLoader::Small) << 16;
        QTest::newRow("size Panel") << VIconLoader::global()->currentSize(VIconLoader::Panel) << 32;
        QTest::newRow("SizeLarge") << int(VIconLoader::SizeLarge) << 48;
    }

    void values()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        QCOMPARE(value, expected);
    }

    void effects()
    {
        // This format stores colours without multiplying them by alpha, so the red value 100 can
        // be compared exactly even at alpha 200.
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(qRgba(100, 0, 200, 200));
        QImage half = image;
        // Works in place. Alpha drops from 200 to 100 while red stays 100; image itself is
        // untouched because half is a copy.
        VIconEffect::semiTransparent(half);
        QCOMPARE(qAlpha(half.pixel(1, 1)), 100);
        QCOMPARE(qRed(half.pixel(1, 1)), 100);
        QImage active = image;
        VIconEffect::toActive(active);
        QCOMPARE(qAlpha(active.pixel(1, 1)), 200);
        // The exact shade is left open: the colours have to get brighter while alpha stays at 200.
        QVERIFY(qRed(active.pixel(1, 1)) > 100);
        QVERIFY(qBlue(active.pixel(1, 1)) > 200);
        QPixmap pixmap = QPixmap::fromImage(image);
        VIconEffect::semiTransparent(pixmap);
        // Just alpha is compared, since a pixmap may keep its colours multiplied by alpha and
        // round them on the way back.
        QCOMPARE(qAlpha(pixmap.toImage().pixel(0, 0)), 100);
    }

    void overlays()
    {
        // A theme of our own with one red emblem, so that the test needs no installed theme.
        QTemporaryDir themes;
        QVERIFY(themes.isValid());
        QVERIFY(QDir().mkpath(themes.filePath(QStringLiteral("fixture/16x16/emblems"))));
        QFile index(themes.filePath(QStringLiteral("fixture/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // The directory is declared scalable from 8 to 512, so the 16 pixel emblem is found
        // whatever size in that range the overlay code asks for.
        index.write(
            "[Icon Theme]\nName=fixture\nDirectories=16x16/emblems\n\n[16x16/emblems]\nSize=16\nContext=Emblems\nType=Scalable\nMinSize=8\nMaxSize=512\n");
        // Flushes the index to disk before QIcon reads the theme.
        index.close();
        QPixmap red(16, 16);
        red.fill(Qt::red);
        QVERIFY(red.save(themes.filePath(QStringLiteral("fixture/16x16/emblems/emblem-test.png"))));
        // The search path and theme name are settings of the whole process, not of this slot.
        QIcon::setThemeSearchPaths({ themes.path() });
        QIcon::setThemeName(QStringLiteral("fixture"));

        QPixmap base(32, 32);
        base.fill(Qt::white);
        const QIcon icon(base);
        const QImage plain = icon.pixmap(32, 32).toImage();
        QCOMPARE(VIconUtils::addOverlays(icon, {}).pixmap(32, 32).toImage(), plain);
        // An empty name takes up a place but draws nothing, so the picture equals the one without
        // overlays.
        QCOMPARE(VIconUtils::addOverlays(icon, { QString() }).pixmap(32, 32).toImage(), plain);
        // Makes sure the theme was picked up, so that a failure in the loop points at the
        // placement and not at a missing emblem.
        QVERIFY(!QIcon::fromTheme(QStringLiteral("emblem-test")).isNull());

        // Looks one pixel in from the edges: in a 32 pixel image that is 1 or 30 on each axis.
        const auto corner
            = [](const QImage &image, bool right, bool bottom) { return QColor(image.pixel(right ? image.width() - 2 : 1, bottom ? image.height() - 2 : 1)); };
        // The first emblem at the bottom right, the second at the bottom left, the third at the top left, the fourth at the top right.
        for (int slot = 0; slot < 4; ++slot) {
            // Empty names fill the places before the emblem. For slot 2 the list is two empty
            // names and then the emblem, which must appear at the top left.
            QStringList names(slot + 1, QString());
            names[slot] = QStringLiteral("emblem-test");
            const QImage image = VIconUtils::addOverlays(icon, names).pixmap(32, 32).toImage();
            const bool right = slot == 0 || slot == 3;
            const bool bottom = slot == 0 || slot == 1;
            QCOMPARE(corner(image, right, bottom), QColor(Qt::red));
            // The opposite corner stays white, so the emblem covers its own corner and not the
            // whole icon.
            QCOMPARE(corner(image, !right, !bottom), QColor(Qt::white));
        }
        // Drops the fixture theme again, so that later slots do not look up icons in it.
        QIcon::setThemeName(QString());
    }

    void iconButton()
    {
        VIconButton button;
        button.setIconType(VIconLoader::Desktop, VIconLoader::Place);
        QCOMPARE(button.iconGroup(), VIconLoader::Desktop);
        QCOMPARE(button.iconContext(), VIconLoader::Place);
        button.setIconSize(48);
        QCOMPARE(button.iconSize(), 48);
        button.setIcon(QStringLiteral("folder"));
        QCOMPARE(button.icon(), QStringLiteral("folder"));
        // Created after setIcon, so the spy counts just the change made through the dialog.
        QSignalSpy changed(&button, &VIconButton::iconChanged);
        button.show();
        // The click has to return while the dialog is still open. A dialog run with exec() would
        // block here and the test could never fill it in.
        QTest::mouseClick(&button, Qt::LeftButton);
        // The dialog is found by its object name among the children of the button, so both the
        // name and the parent matter.
        auto *dialog = button.findChild<QInputDialog *>(QStringLiteral("iconNameDialog"));
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        dialog->setTextValue(QStringLiteral("folder-music"));
        dialog->accept();
        // Accepting reports one change and passes the new name as the first argument of the
        // signal.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("folder-music"));
        QCOMPARE(button.icon(), QStringLiteral("folder-music"));
        button.resetIcon();
        QVERIFY(button.icon().isEmpty());
    }
};

QTEST_MAIN(VIconThemesTest)
#include "viconthemestest.moc"
