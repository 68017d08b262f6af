/*
    What the directory model says about its rows: column texts and headers,
    icons with emblems and previews, the extra roles, flags and the drop
    rules, drag data, and renaming by editing a name (recorded for undo).
*/
#include "dirmodeltesthelpers.h"
#include "fileundomanager.h"
#include "global.h"
#include "vdirlister.h"
#include "vdirmodel.h"
#include "vurlmimedata.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLocale>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace VexaTest;

// Lets QList<QUrl> travel through a QVariant, which addColumn() and QFETCH in the
// simplifiedUrlList test rely on. The macro has to stand outside any namespace and before the
// first use of the type.
Q_DECLARE_METATYPE(QList<QUrl>)

namespace {
/// A theme of our own, so that icons and emblems need no installed theme.
bool writeTheme(const QString &root)
{
    // The last two parts of the path have to match the Directories entry written to index.theme
    // below, or the theme finds none of the images.
    const QString dir = root + QStringLiteral("/fixture/32x32/all");
    if (!QDir().mkpath(dir)) {
        return false;
    }
    QFile index(root + QStringLiteral("/fixture/index.theme"));
    if (!index.open(QIODevice::WriteOnly)) {
        return false;
    }
    // Scalable from 8 to 512 lets the single 32 pixel image serve other requested sizes as well.
    index.write("[Icon Theme]\nName=fixture\nDirectories=32x32/all\n\n[32x32/all]\nSize=32\nType=Scalable\nMinSize=8\nMaxSize=512\n");
    index.close();
    // Each icon is one flat colour of its own, so a single pixel tells which icon was chosen. What
    // is left out matters too: there is no icon for Markdown and none for audio, which the
    // fallback checks need.
    const QList<std::pair<const char *, QColor>> icons { { "text-plain", Qt::white }, { "inode-directory", Qt::blue }, { "unknown", Qt::gray },
        { "application-x-shellscript", Qt::green }, { "emblem-symbolic-link", Qt::red }, { "text-x-generic", Qt::magenta } };
    for (const auto &[name, color] : icons) {
        QPixmap pixmap(32, 32);
        pixmap.fill(color);
        if (!pixmap.save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"))) {
            return false;
        }
    }
    return true;
}

// Samples one pixel in from a corner: for a 32 pixel image that is 1 or 30 on each axis. The
// bottom right shows the emblem if there is one, the top left the icon beneath it.
QColor pixelAt(const QVariant &decoration, bool right, bool bottom)
{
    const QImage image = decoration.value<QIcon>().pixmap(32, 32).toImage();
    return QColor(image.pixel(right ? image.width() - 2 : 1, bottom ? image.height() - 2 : 1));
}
} // namespace

// The icon theme is set up once for the whole run, while the directory and its model are built
// anew for each test and data row, so renames and drop settings do not leak from one to the next.
class VDirModelDataTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_themes;
    std::unique_ptr<DirModelFixture> m_fixture;

private Q_SLOTS:
    void initTestCase()
    {
        m_themes = std::make_unique<QTemporaryDir>();
        QVERIFY(writeTheme(m_themes->path()));
        // The icon theme is global to the application. It is set before any model exists, so each
        // decoration is looked up in the fixture theme.
        QIcon::setThemeSearchPaths({ m_themes->path() });
        QIcon::setThemeName(QStringLiteral("fixture"));
    }

    // All files are made before a test calls open(), so the first listing already holds them and
    // no test has to wait for later additions.
    void init()
    {
        m_fixture = std::make_unique<DirModelFixture>();
        QVERIFY(m_fixture->isValid());
        // The 1500 bytes give the size column a definite text to compare with convertSize(1500).
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("text.txt")), QByteArray(1500, 'x')));
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("script.sh")), "#!/bin/sh\necho hi\n"));
        // The execute bit of the owner is what makes the script a drop target. The desktop entry
        // below gets none and has to qualify by its type.
        QVERIFY(QFile::setPermissions(m_fixture->path(QStringLiteral("script.sh")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("app.desktop")), "[Desktop Entry]\nType=Application\nName=App\nExec=true\n"));
        // One hidden and one visible entry make the two ways of counting differ: 2 on the disk, 1
        // as listed rows.
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("counted/.hidden"))));
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("counted/visible"))));
        QVERIFY(QFile::link(m_fixture->path(QStringLiteral("text.txt")), m_fixture->path(QStringLiteral("link.txt"))));
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("notes.md")), "# Notes\n"));
        // The length is given because the literal contains a zero byte; without it the array would
        // end after "OggS".
        QVERIFY(makeFile(m_fixture->path(QStringLiteral("song.ogg")), QByteArray("OggS\0\2", 6) + QByteArray(100, '\0')));
    }

    // Model and directory go away right after each test and not just when the next init() replaces
    // them.
    void cleanup()
    {
        m_fixture.reset();
    }

    void headers_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("text");
        const char *names[] = { "Name", "Size", "Date", "Permissions", "Owner", "Group", "Type" };
        for (int section = 0; section < 7; ++section) {
            QTest::newRow(names[section]) << section << QString::fromLatin1(names[section]);
        }
        // Section 7 is one past the last column. The empty text stands for "no header", which
        // headers() turns into an expected invalid value.
        QTest::newRow("beyond") << 7 << QString();
    }

    void headers()
    {
        QFETCH(int, section);
        QFETCH(QString, text);
        // The columns and their headers are there before any directory is opened; this test never
        // calls open().
        QCOMPARE(m_fixture->model.columnCount(), 7);
        const QVariant header = m_fixture->model.headerData(section, Qt::Horizontal);
        QCOMPARE(header.isValid(), !text.isEmpty());
        QCOMPARE(header.toString(), text);
        QVERIFY(!m_fixture->model.headerData(section, Qt::Vertical).isValid());
        QVERIFY(!m_fixture->model.headerData(section, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    void columnTexts()
    {
        QVERIFY(m_fixture->open());
        const QModelIndex name = m_fixture->indexOf(QStringLiteral("text.txt"));
        // The expected texts come from the item itself or from the locale, so the test does not
        // depend on the user, the group or the language it runs under.
        const VFileItem item = m_fixture->model.itemForIndex(name);
        QCOMPARE(name.data().toString(), QStringLiteral("text.txt"));
        QCOMPARE(name.data(Qt::EditRole).toString(), QStringLiteral("text.txt"));
        QCOMPARE(m_fixture->indexOf(QStringLiteral("text.txt"), 1).data().toString(), Vexa::convertSize(1500));
        // 130 is AlignRight (2) plus AlignVCenter (128). The name column gives no alignment and
        // leaves it to the view.
        QCOMPARE(m_fixture->indexOf(QStringLiteral("text.txt"), 1).data(Qt::TextAlignmentRole).toInt(), 130);
        QVERIFY(!name.data(Qt::TextAlignmentRole).isValid());
        QCOMPARE(m_fixture->indexOf(QStringLiteral("text.txt"), 2).data().toString(),
            QLocale().toString(item.time(VFileItem::ModificationTime), QLocale::ShortFormat));
        QCOMPARE(m_fixture->indexOf(QStringLiteral("text.txt"), 3).data().toString(), item.permissionsString());
        QCOMPARE(m_fixture->indexOf(QStringLiteral("text.txt"), 4).data().toString(), item.user());
        QCOMPARE(m_fixture->indexOf(QStringLiteral("text.txt"), 5).data().toString(), item.group());
        QCOMPARE(m_fixture->indexOf(QStringLiteral("text.txt"), 6).data().toString(), item.mimeComment());
        // The comparison above would also pass with two empty texts, so the type column is checked
        // for having one.
        QVERIFY(!m_fixture->indexOf(QStringLiteral("text.txt"), 6).data().toString().isEmpty());
        for (int column = 0; column < 7; ++column) {
            // The tooltip is the name in every column, while the edit text and the icon belong to
            // column 0 alone.
            QCOMPARE(m_fixture->indexOf(QStringLiteral("text.txt"), column).data(Qt::ToolTipRole).toString(), QStringLiteral("text.txt"));
            if (column > 0) {
                QVERIFY(!m_fixture->indexOf(QStringLiteral("text.txt"), column).data(Qt::EditRole).isValid());
                QVERIFY(!m_fixture->indexOf(QStringLiteral("text.txt"), column).data(Qt::DecorationRole).isValid());
            }
        }
        QVERIFY(!m_fixture->model.data(QModelIndex()).isValid());
        // A role the model does not know gives an invalid value, as does the invalid index above.
        QVERIFY(!name.data(Qt::UserRole + 5).isValid());
    }

    void flagsOfColumnsAndTheRoot()
    {
        QVERIFY(m_fixture->open());
        // 39 is selectable (1), editable (2), draggable (4) and enabled (32). The other columns
        // are only enabled, so selecting, renaming and dragging start from the name.
        QCOMPARE(int(m_fixture->model.flags(m_fixture->indexOf(QStringLiteral("text.txt")))), 39);
        for (int column = 1; column < 7; ++column) {
            QCOMPARE(int(m_fixture->model.flags(m_fixture->indexOf(QStringLiteral("text.txt"), column))), 32);
        }
        // The invalid index stands for the opened directory. It has no flags until drops on
        // directories are allowed, and then just the drop flag, 8.
        QCOMPARE(int(m_fixture->model.flags(QModelIndex())), 0);
        m_fixture->model.setDropsAllowed(VDirModel::DropOnDirectory);
        QCOMPARE(int(m_fixture->model.flags(QModelIndex())), 8);
        // The drop flag is added in each column of a directory row, so a drop need not hit the
        // name. The text file below stays at 39.
        QCOMPARE(int(m_fixture->model.flags(m_fixture->indexOf(QStringLiteral("counted")))), 39 | 8);
        QCOMPARE(int(m_fixture->model.flags(m_fixture->indexOf(QStringLiteral("counted"), 3))), 32 | 8);
        QCOMPARE(int(m_fixture->model.flags(m_fixture->indexOf(QStringLiteral("text.txt")))), 39);
        // The setting replaces the former one and does not add to it: files now take drops, and
        // the directory loses its flag again.
        m_fixture->model.setDropsAllowed(VDirModel::DropOnAnyFile);
        QCOMPARE(int(m_fixture->model.flags(m_fixture->indexOf(QStringLiteral("text.txt")))), 39 | 8);
        QCOMPARE(int(m_fixture->model.flags(m_fixture->indexOf(QStringLiteral("counted")))), 39);
        QCOMPARE(m_fixture->model.supportedDropActions(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        QMimeData dropped;
        dropped.setUrls({ m_fixture->url(QStringLiteral("text.txt")) });
        // The model only tells where a drop may land. It refuses to carry one out even while drops
        // are allowed, so that work is left to its user.
        QVERIFY(!m_fixture->model.dropMimeData(&dropped, Qt::CopyAction, 0, 0, QModelIndex()));
    }

    // The desktop entry counts without an execute bit, the script because of it. The text file has
    // neither, and the remote file is executable but not local.
    void dropsOnLocalExecutables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dropTarget");
        QTest::newRow("desktop entry") << QStringLiteral("app.desktop") << true;
        QTest::newRow("executable script") << QStringLiteral("script.sh") << true;
        QTest::newRow("text file") << QStringLiteral("text.txt") << false;
        QTest::newRow("remote file") << QStringLiteral("remote") << false;
    }

    void dropsOnLocalExecutables()
    {
        QFETCH(QString, name);
        QFETCH(bool, dropTarget);
        QVERIFY(m_fixture->open());
        m_fixture->model.setDropsAllowed(VDirModel::DropOnLocalExecutable);
        QModelIndex index;
        if (name == QLatin1String("remote")) {
            // A row from a protocol without local files, as a lister of it would add it.
            const VFileItem remote(QUrl(QStringLiteral("https://example.com/run.sh")), QStringLiteral("application/x-shellscript"), 0100755);
            // Sending the lister's signal by hand puts the row into the model without any network
            // access. The mode 0100755 is a regular file with execute bits, so being remote is the
            // one reason left to refuse the drop.
            Q_EMIT m_fixture->model.dirLister()->itemsAdded(m_fixture->url(), { remote });
            index = m_fixture->model.indexForItem(remote);
        } else {
            index = m_fixture->indexOf(name);
        }
        QVERIFY(index.isValid());
        QCOMPARE(m_fixture->model.flags(index).testFlag(Qt::ItemIsDropEnabled), dropTarget);
    }

    void extraRoles()
    {
        // The names let code that looks roles up by name find the extra ones; the display role
        // shows that the standard names are kept.
        const QHash<int, QByteArray> names = m_fixture->model.roleNames();
        QCOMPARE(names.value(0x07A263FF), QByteArray("fileItem"));
        QCOMPARE(names.value(0x2C4D0A40), QByteArray("childCount"));
        QCOMPARE(names.value(0x01E555A5), QByteArray("hasJob"));
        QCOMPARE(names.value(Qt::DisplayRole), QByteArray("display"));
        // The same three numbers as above, now in decimal and taken from the enum: 0x07A263FF is
        // 128082943. Together the checks tie each name to its enum value, so neither can change
        // alone.
        QCOMPARE(int(VDirModel::FileItemRole), 128082943);
        QCOMPARE(int(VDirModel::ChildCountRole), 743246400);
        QCOMPARE(int(VDirModel::HasJobRole), 31806885);

        // The count is read from the disk while the folder is not listed, and
        // hidden entries count; the listing itself is asked for by the model
        // checker as rows come, and delivered on a later turn.
        int countBeforeListing = -2;
        // The count has to be taken inside the signal, in the short time when the row exists but
        // its own listing has not arrived. Only top level rows matter, and the first answer is
        // kept. The start value -2 means "not asked yet", as -1 is a real answer for files.
        connect(&m_fixture->model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &parent) {
            const QModelIndex counted = m_fixture->model.indexForUrl(m_fixture->url(QStringLiteral("counted")));
            if (!parent.isValid() && counted.isValid() && countBeforeListing == -2) {
                countBeforeListing = counted.data(VDirModel::ChildCountRole).toInt();
            }
        });
        QVERIFY(m_fixture->open());
        // Both .hidden and visible are counted from the disk.
        QCOMPARE(countBeforeListing, 2);
        const QModelIndex counted = m_fixture->indexOf(QStringLiteral("counted"));
        // Once the folder is listed the count comes from its rows, where the hidden entry does not
        // appear, so it falls from 2 to 1. A plain file answers -1, which sets it apart from an
        // empty folder.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->model.rowCount(counted), 1, s_listTimeout);
        QCOMPARE(counted.data(VDirModel::ChildCountRole).toInt(), 1);
        QCOMPARE(m_fixture->indexOf(QStringLiteral("text.txt")).data(VDirModel::ChildCountRole).toInt(), -1);

        const QModelIndex text = m_fixture->indexOf(QStringLiteral("text.txt"));
        QCOMPARE(text.data(VDirModel::FileItemRole).value<VFileItem>().url(), m_fixture->url(QStringLiteral("text.txt")));
        // No job markers unless asked for, and none while no job URL is known.
        QVERIFY(!text.data(VDirModel::HasJobRole).isValid());
        // Switching the markers on is not enough by itself: with no running job known for this URL
        // the role stays invalid.
        m_fixture->model.setJobTransfersVisible(true);
        QVERIFY(m_fixture->model.jobTransfersVisible());
        QVERIFY(!text.data(VDirModel::HasJobRole).isValid());
        m_fixture->model.setJobTransfersVisible(false);
        QVERIFY(!m_fixture->model.jobTransfersVisible());
    }

    void iconsWithEmblemsAndPreviews()
    {
        QVERIFY(m_fixture->open());
        const QModelIndex text = m_fixture->indexOf(QStringLiteral("text.txt"));
        const QModelIndex link = m_fixture->indexOf(QStringLiteral("link.txt"));
        // Makes sure the item really reports the emblem before the pixels are judged, so a failure
        // below points to the drawing.
        QVERIFY(m_fixture->model.itemForIndex(link).overlays().contains(QStringLiteral("emblem-symbolic-link")));
        QCOMPARE(pixelAt(text.data(Qt::DecorationRole), true, true), QColor(Qt::white));
        // The link's emblem sits at the bottom right.
        QCOMPARE(pixelAt(link.data(Qt::DecorationRole), true, true), QColor(Qt::red));
        // Away from the emblem the icon of the target's type is still visible: the emblem is
        // painted over it and does not replace it.
        QCOMPARE(pixelAt(link.data(Qt::DecorationRole), false, false), QColor(Qt::white));
        QCOMPARE(pixelAt(m_fixture->indexOf(QStringLiteral("counted")).data(Qt::DecorationRole), false, false), QColor(Qt::blue));
        // No icon of the type in the theme: the generic one of its kind, else "unknown".
        QVERIFY(!QIcon::hasThemeIcon(m_fixture->model.itemForIndex(m_fixture->indexOf(QStringLiteral("notes.md"))).iconName()));
        // Markdown is a kind of text, so it falls back to text-x-generic, which is magenta. The
        // theme has no generic audio icon, so the song ends at "unknown", which is gray.
        QCOMPARE(pixelAt(m_fixture->indexOf(QStringLiteral("notes.md")).data(Qt::DecorationRole), false, false), QColor(Qt::magenta));
        QCOMPARE(pixelAt(m_fixture->indexOf(QStringLiteral("song.ogg")).data(Qt::DecorationRole), false, false), QColor(Qt::gray));

        // Created after open(), so the signals of the listing are not counted and each step below
        // can expect an exact number.
        QSignalSpy changed(&m_fixture->model, &QAbstractItemModel::dataChanged);
        QPixmap yellow(32, 32);
        yellow.fill(Qt::yellow);
        QVERIFY(m_fixture->model.setData(link, yellow, Qt::DecorationRole));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), link);
        // A preview is shown as it is, without emblems.
        QCOMPARE(pixelAt(link.data(Qt::DecorationRole), true, true), QColor(Qt::yellow));
        // A preview belongs to column 0. On another column it is refused, and no change is
        // reported.
        QVERIFY(!m_fixture->model.setData(m_fixture->indexOf(QStringLiteral("link.txt"), 1), yellow, Qt::DecorationRole));
        QCOMPARE(changed.count(), 1);
        // itemChanged() drops the stored preview, so the link shows its type icon and its red
        // emblem again, and tells the views with one more signal.
        m_fixture->model.itemChanged(link);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(pixelAt(link.data(Qt::DecorationRole), true, true), QColor(Qt::red));

        QPixmap cyan(32, 32);
        cyan.fill(Qt::cyan);
        // A preview may be given as an icon as well as a pixmap.
        QVERIFY(m_fixture->model.setData(text, QIcon(cyan), Qt::DecorationRole));
        QVERIFY(m_fixture->model.setData(link, QIcon(cyan), Qt::DecorationRole));
        QCOMPARE(pixelAt(text.data(Qt::DecorationRole), false, false), QColor(Qt::cyan));
        // Forgets the earlier signals, so that what follows is the work of clearAllPreviews()
        // alone.
        changed.clear();
        m_fixture->model.clearAllPreviews();
        QCOMPARE(pixelAt(text.data(Qt::DecorationRole), false, false), QColor(Qt::white));
        QCOMPARE(pixelAt(link.data(Qt::DecorationRole), true, true), QColor(Qt::red));
        QVERIFY(!changed.isEmpty());
        // The top level reports last, over all its rows.
        QCOMPARE(changed.last().at(0).toModelIndex(), m_fixture->model.index(0, 0));
        QCOMPARE(changed.last().at(1).toModelIndex(), m_fixture->model.index(m_fixture->model.rowCount() - 1, 0));

        QSignalSpy sequence(&m_fixture->model, &VDirModel::needSequenceIcon);
        // The request is only passed on as a signal with the same index and number. The model
        // makes no image itself; whoever listens has to deliver one.
        m_fixture->model.requestSequenceIcon(text, 3);
        QCOMPARE(sequence.count(), 1);
        QCOMPARE(sequence.at(0).at(0).toModelIndex(), text);
        QCOMPARE(sequence.at(0).at(1).toInt(), 3);
    }

    void simplifiedUrlList_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QList<QUrl>>("expected");
        const auto u = [](const char *text) { return QUrl(QLatin1String(text)); };
        QTest::newRow("empty") << QList<QUrl>() << QList<QUrl>();
        // The parent stands for everything below it, so the child goes, although it comes first
        // and twice in the input.
        QTest::newRow("parent and children") << QList<QUrl>({ u("file:///a/b"), u("file:///a"), u("file:///a/b") }) << QList<QUrl>({ u("file:///a") });
        QTest::newRow("siblings sorted") << QList<QUrl>({ u("file:///b"), u("file:///a") }) << QList<QUrl>({ u("file:///a"), u("file:///b") });
        QTest::newRow("duplicates") << QList<QUrl>({ u("file:///x"), u("file:///x") }) << QList<QUrl>({ u("file:///x") });
        QTest::newRow("prefix is no parent") << QList<QUrl>({ u("file:///ab"), u("file:///a") }) << QList<QUrl>({ u("file:///a"), u("file:///ab") });
    }

    void simplifiedUrlList()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QList<QUrl>, expected);
        QCOMPARE(VDirModel::simplifiedUrlList(urls), expected);
    }

    void dragData()
    {
        QVERIFY(m_fixture->open());
        QCOMPARE(m_fixture->model.mimeTypes(), VUrlMimeData::mimeDataTypes());
        // The caller owns the returned data, hence the unique_ptr.
        const std::unique_ptr<QMimeData> data(
            m_fixture->model.mimeData({ m_fixture->indexOf(QStringLiteral("text.txt")), m_fixture->indexOf(QStringLiteral("counted")) }));
        // The indexes are handed over with the text file first, yet the folder comes out first:
        // the list is sorted as by simplifiedUrlList().
        QCOMPARE(data->urls(), QList<QUrl>({ m_fixture->url(QStringLiteral("counted")), m_fixture->url(QStringLiteral("text.txt")) }));
        // Local items are their own local counterparts: one list only.
        QVERIFY(!data->hasFormat(VUrlMimeData::mimeDataTypes().constFirst()) || VUrlMimeData::mimeDataTypes().constFirst() == QLatin1String("text/uri-list"));
        // Reading the data back the way a drop target would has to give the same URLs.
        QCOMPARE(VUrlMimeData::urlsFromMimeData(data.get()), data->urls());
    }

    void renameByEditing_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("onDisk");
        QTest::newRow("plain") << QStringLiteral("renamed.txt") << QStringLiteral("renamed.txt");
        // A file name cannot contain "/", so the model puts the fraction slash U+2044 in its
        // place. The file stays in its directory and does not move to a folder "a".
        QTest::newRow("slash") << QStringLiteral("a/b.txt") << (QStringLiteral("a") + QChar(0x2044) + QStringLiteral("b.txt"));
    }

    void renameByEditing()
    {
        QFETCH(QString, newName);
        QFETCH(QString, onDisk);
        QVERIFY(m_fixture->open());
        const QModelIndex text = m_fixture->indexOf(QStringLiteral("text.txt"));
        // The undo manager is shared by the whole process and may hold records of earlier tests.
        // The spies are made here, so they count only the signals of this one.
        Vexa::FileUndoManager *undo = Vexa::FileUndoManager::self();
        QSignalSpy recording(undo, &Vexa::FileUndoManager::jobRecordingStarted);
        QSignalSpy recorded(undo, &Vexa::FileUndoManager::jobRecordingFinished);

        // Returning true means that the rename was started. The recording begins within the call,
        // which is why its signal can be checked at once, while the rename itself ends later.
        QVERIFY(m_fixture->model.setData(text, newName, Qt::EditRole));
        QCOMPARE(recording.count(), 1);
        QCOMPARE(recording.at(0).at(0).value<Vexa::FileUndoManager::CommandType>(), Vexa::FileUndoManager::Rename);
        // Waits until the model shows the new name, which needs the event loop; the checks on the
        // disk and on the old row rely on that.
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->indexOf(onDisk).isValid(), s_listTimeout);
        QVERIFY(QFile::exists(m_fixture->path(onDisk)));
        QVERIFY(!QFile::exists(m_fixture->path(QStringLiteral("text.txt"))));
        QVERIFY(!m_fixture->indexOf(QStringLiteral("text.txt")).isValid());
        QCOMPARE(m_fixture->indexOf(onDisk).data().toString(), onDisk);

        // Recorded as a rename that can be undone.
        QTRY_COMPARE_WITH_TIMEOUT(recorded.count(), 1, s_listTimeout);
        QVERIFY(undo->isUndoAvailable());
        // The ampersand marks the keyboard shortcut in the menu text.
        QCOMPARE(undo->undoText(), QStringLiteral("Und&o: Rename"));
        // Objects waiting for deleteLater() are deleted here, for every receiver, before cleanup()
        // takes the model and its directory away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void editsThatRenameNothing()
    {
        QVERIFY(m_fixture->open());
        const QModelIndex text = m_fixture->indexOf(QStringLiteral("text.txt"));
        QSignalSpy recording(Vexa::FileUndoManager::self(), &Vexa::FileUndoManager::jobRecordingStarted);
        QSignalSpy recorded(Vexa::FileUndoManager::self(), &Vexa::FileUndoManager::jobRecordingFinished);
        // Four names that are accepted but start nothing: the empty one, the present one, and "."
        // and "..", which no file can be called. True here means handled, not renamed.
        for (const QString &name : { QString(), QStringLiteral("text.txt"), QStringLiteral("."), QStringLiteral("..") }) {
            QVERIFY(m_fixture->model.setData(text, name, Qt::EditRole));
        }
        // These four are refused with false: a number, although a QVariant could turn it into
        // text, a column other than the name, a role that is not editable, and an invalid index.
        QVERIFY(!m_fixture->model.setData(text, 42, Qt::EditRole));
        QVERIFY(!m_fixture->model.setData(m_fixture->indexOf(QStringLiteral("text.txt"), 2), QStringLiteral("x"), Qt::EditRole));
        QVERIFY(!m_fixture->model.setData(text, QStringLiteral("x"), Qt::ToolTipRole));
        QVERIFY(!m_fixture->model.setData(QModelIndex(), QStringLiteral("x"), Qt::EditRole));
        // A real rename afterwards is the first thing that changes the disk.
        QVERIFY(m_fixture->model.setData(text, QStringLiteral("after.txt"), Qt::EditRole));
        // Serves as the end marker. A rename started by one of the edits above would have taken
        // text.txt away or left a file "x" behind by now.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_fixture->path(QStringLiteral("after.txt"))), s_listTimeout);
        QVERIFY(!QFile::exists(m_fixture->path(QStringLiteral("text.txt"))));
        QVERIFY(!QFile::exists(m_fixture->path(QStringLiteral("x"))));
        // One recording in total, the one for after.txt, shows that none of the earlier edits
        // reached the undo manager.
        QCOMPARE(recording.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(recorded.count(), 1, s_listTimeout);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void metaObject()
    {
        // Connections and calls by name find methods through these strings, so a changed type or
        // name would break them at run time and not when compiling.
        const QMetaObject &meta = VDirModel::staticMetaObject;
        // The signatures are in normalised form, without const and references. openUrl appears
        // twice because its second argument has a default, and each way to call it is registered
        // separately.
        for (const char *signature : { "openUrl(QUrl,VDirModel::OpenUrlFlags)", "openUrl(QUrl)", "indexForItem(VFileItem)", "indexForUrl(QUrl)",
                 "expandToUrl(QUrl)", "itemChanged(QModelIndex)", "clearAllPreviews()", "setDropsAllowed(VDirModel::DropsAllowed)" }) {
            QVERIFY2(meta.indexOfMethod(signature) >= 0, signature);
        }
        QVERIFY(meta.indexOfSignal("expand(QModelIndex)") >= 0);
        // Fixes the order of the two signals as well as their existence, since the index of a
        // signal follows from where it is declared.
        QVERIFY(meta.indexOfSignal("needSequenceIcon(QModelIndex,int)") > meta.indexOfSignal("expand(QModelIndex)"));
        const QMetaEnum openFlags = meta.enumerator(meta.indexOfEnumerator("OpenUrlFlags"));
        // An unknown key gives -1, so these lines check both the names and the numbers behind
        // them.
        QCOMPARE(openFlags.keyToValue("ShowRoot"), 2);
        const QMetaEnum drops = meta.enumerator(meta.indexOfEnumerator("DropsAllowed"));
        QCOMPARE(drops.keyToValue("DropOnLocalExecutable"), 4);
    }
};

// Pixmaps, icons and the icon theme need a full application object, so the variant without a GUI
// would not do here.
QTEST_MAIN(VDirModelDataTest)
#include "vdirmodeldatatest.moc"
