#include <QTest>

#include "global.h"
#include "testfolder.h"
#include "vfileitem.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Vexa::UDSEntry;

namespace {
// Sets just name, type and access. Every other field stays absent, so a test can tell a missing
// field from one that is present but empty or zero. The defaults describe a regular file with mode
// 0644.
UDSEntry entryNamed(const QString &name, int type = S_IFREG, int access = 0644)
{
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_NAME, name);
    entry.fastInsert(UDSEntry::UDS_FILE_TYPE, type);
    entry.fastInsert(UDSEntry::UDS_ACCESS, access);
    return entry;
}
} // namespace

class VFileItemTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void urlFromName_data();
    void urlFromName();
    void udsUrlWins();
    void hidden_data();
    void hidden();
    void setHiddenOverridesEntry();
    void nullItem();
    void existsOnRemoteItemWarns();
    void lazyInitialisationReadsFileSystem();
    void danglingLink();
    void linkDest();
    void skipContentIsDirWithoutFileSystem();
    void delayedMimeTypes();
    void comparison();
    void comparisonOfListedAndReadItem_data();
    void comparisonOfListedAndReadItem();
    void streamRoundTrip();
    void streamNullItem();
    void setNameAndUrl();
    void setNameKeepsListedUrl();
    void textIsTheNameUnlessShownOtherwise_data();
    void textIsTheNameUnlessShownOtherwise();
    void copiesShareTheMadeUrl();
    void timeIsLocal_data();
    void timeIsLocal();
    void list();
    void readable_data();
    void readable();
    void debugForm();
    void permissionsString_data();
    void permissionsString();
    void access_data();
    void access();
    void accessFallsBackToLocalFile();
    void groupMembershipFromAccountDatabase();
    void statusBarInfo_data();
    void statusBarInfo();
    void linkTargetIsAPath();
    void iconName_data();
    void iconName();
    void trashLinkIcon_data();
    void trashLinkIcon();
    void overlaysInOrder();
    void suffix_data();
    void suffix();
    void userAndGroup();
    void timeString();
    void nonUtf8NameStatsTheRightFile();
    void displayTypeAndAcl();
};

// Qt Test runs this slot before all others. The zone is checked first because the C library treats
// an unknown zone name as UTC, and the wall clock values in timeIsLocal() would then be wrong with
// no hint why.
void VFileItemTest::initTestCase()
{
    // Before any item reads a time: a zone with summer time, whatever the machine's.
    QVERIFY(QTimeZone(QByteArrayLiteral("Europe/Berlin")).isValid());
    qputenv("TZ", "Europe/Berlin");
}

void VFileItemTest::urlFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QUrl>("expected");
    const QString dir = QStringLiteral("file:///tmp/folder");
    QTest::newRow("plain") << QStringLiteral("a.txt") << QUrl(QStringLiteral("file:///tmp/folder/a.txt"));
    // A listing names the folder itself ".", so the result is the folder's URL with nothing
    // appended.
    QTest::newRow("dot-keeps-folder") << QStringLiteral(".") << QUrl(dir);
    // "#" and "?" belong to the name here. Appended unescaped they would start a fragment or a
    // query and cut the path short.
    QTest::newRow("space") << QStringLiteral("a b#c?") << QUrl::fromLocalFile(QStringLiteral("/tmp/folder/a b#c?"));
    // A name is one path segment: it never reaches into another folder.
    QTest::newRow("slash-stays-inside") << QStringLiteral("../../etc/passwd")
                                        << QUrl::fromLocalFile(QStringLiteral("/tmp/folder/..\u2044..\u2044etc\u2044passwd"));
    // Appended literally, ".." would resolve to /tmp, the parent. Like ".", it gives the folder's
    // own URL.
    QTest::newRow("dot-dot-stays-inside") << QStringLiteral("..") << QUrl(dir);
}

void VFileItemTest::urlFromName()
{
    QFETCH(QString, name);
    QFETCH(QUrl, expected);
    // The URL passed in is that of the folder, and the item completes it with the entry's name.
    // The name itself must stay as listed, even where the URL needs a changed spelling.
    const VFileItem item(entryNamed(name), QUrl(QStringLiteral("file:///tmp/folder")), false, true);
    QCOMPARE(item.url(), expected);
    QCOMPARE(item.name(), name);
    // Normalising resolves any "." and ".." segments first, so a name that climbs out of the
    // folder would show up here even if its raw path still began with the right prefix.
    QVERIFY(item.url().adjusted(QUrl::NormalizePathSegments).path().startsWith(QLatin1String("/tmp/folder")));
}

// An explicit URL in the entry replaces both the folder URL and the name. The item is therefore
// local although its folder is on a remote host.
void VFileItemTest::udsUrlWins()
{
    UDSEntry entry = entryNamed(QStringLiteral("a.txt"));
    entry.fastInsert(UDSEntry::UDS_URL, QStringLiteral("file:///elsewhere/b.txt"));
    const VFileItem item(entry, QUrl(QStringLiteral("sftp://host/folder")), false, true);
    QCOMPARE(item.url(), QUrl(QStringLiteral("file:///elsewhere/b.txt")));
    QVERIFY(item.isLocalFile());
}

void VFileItemTest::hidden_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("udsHidden"); // -1: absent
    QTest::addColumn<bool>("expected");
    QTest::newRow("dot-file") << QStringLiteral(".bashrc") << -1 << true;
    QTest::newRow("two-chars") << QStringLiteral(".a") << -1 << true;
    // A lone dot is the folder itself, so the leading dot rule needs at least two characters.
    QTest::newRow("dot-alone") << QStringLiteral(".") << -1 << false;
    QTest::newRow("plain") << QStringLiteral("a") << -1 << false;
    // The entry has the last word in both directions: 0 shows a dot file and, in the next row, 1
    // hides a plain name.
    QTest::newRow("entry-says-shown") << QStringLiteral(".bashrc") << 0 << false;
    QTest::newRow("entry-says-hidden") << QStringLiteral("plain") << 1 << true;
    // Values other than 0 and 1 carry no decision, so 7 does not hide a plain name.
    QTest::newRow("other-value-ignored") << QStringLiteral("plain") << 7 << false;
}

void VFileItemTest::hidden()
{
    QFETCH(QString, name);
    QFETCH(int, udsHidden);
    QFETCH(bool, expected);
    UDSEntry entry = entryNamed(name);
    // -1 leaves the field out altogether, which is not the same as 0: absent leaves the decision
    // to the name, 0 says shown.
    if (udsHidden >= 0) {
        entry.fastInsert(UDSEntry::UDS_HIDDEN, udsHidden);
    }
    const VFileItem item(entry, QUrl(QStringLiteral("file:///tmp/x")), false, true);
    QCOMPARE(item.isHidden(), expected);
}

// Three levels are in play: the name's dot says hidden, the entry says shown, and setHidden()
// beats both. The copy is taken before the call, so it shows whether the change leaks into items
// that share the data.
void VFileItemTest::setHiddenOverridesEntry()
{
    UDSEntry entry = entryNamed(QStringLiteral(".config"));
    entry.fastInsert(UDSEntry::UDS_HIDDEN, 0);
    VFileItem item(entry, QUrl(QStringLiteral("file:///tmp/x")), false, true);
    const VFileItem copy = item;
    QVERIFY(!item.isHidden());
    item.setHidden();
    QVERIFY(item.isHidden());
    QVERIFY(!copy.isHidden()); // the setter detached
}

// A null item must answer every query with a neutral value instead of crashing. The user id is the
// largest 32-bit value and not 0, because 0 is the super user.
void VFileItemTest::nullItem()
{
    VFileItem item;
    QVERIFY(item.isNull());
    QVERIFY(!item.isDir());
    QVERIFY(!item.isFile());
    QCOMPARE(item.size(), Vexa::filesize_t(0));
    QCOMPARE(item.userId(), 0xFFFFFFFFu);
    QVERIFY(!item.currentMimeType().isValid());
    // Setting a name on a null item only warns; it does not turn the item into a real one.
    QTest::ignoreMessage(QtWarningMsg, "null item");
    item.setName(QStringLiteral("x"));
    QVERIFY(item.isNull());
    // Two null items count as equal, both by == and by the detailed cmp().
    QCOMPARE(item, VFileItem());
    QVERIFY(item.cmp(VFileItem()));
}

void VFileItemTest::existsOnRemoteItemWarns()
{
    // An item made from a remote URL alone has no data, and the disk cannot be asked about it. The
    // answer is then false plus a warning, which means "not known" more than "missing".
    const VFileItem item(QUrl(QStringLiteral("sftp://host/file")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("exists called when not initialised")));
    QVERIFY(!item.exists());
}

// The item starts with only a URL, so the first query has to read the file: "hello" gives size 5,
// and the permissions set beforehand give 0600. The same read also fills the entry that entry()
// returns.
void VFileItemTest::lazyInitialisationReadsFileSystem()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    QVERIFY(VexaTest::writeFile(path, "hello"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    // The empty MIME name and the mode with all bits set both mean "unknown", which leaves the
    // item to find the real values itself.
    VFileItem item(QUrl::fromLocalFile(path), QString(), 0xFFFFFFFF);
    QCOMPARE(item.size(), Vexa::filesize_t(5));
    QCOMPARE(item.permissions(), 0600u);
    QVERIFY(item.isRegularFile());
    QVERIFY(item.time(VFileItem::ModificationTime).isValid());
    // A number beyond the known times must give an invalid time, not whatever is stored next to
    // them.
    QVERIFY(!item.time(VFileItem::FileTimes(3)).isValid());
    QCOMPARE(item.userId(), uint(::getuid()));
    QVERIFY(item.entry().contains(UDSEntry::UDS_INODE));

    item.refresh();
    QVERIFY(item.exists());
    QVERIFY(QFile::remove(path));
    // Values already read belong to the earlier state of the disk, so the item is refreshed after
    // the file is removed and must then report it as gone.
    item.refresh();
    QVERIFY(!item.exists());
}

// The link is recognised although its target cannot be read, and linkDest() still works because it
// needs only the link. The type bits 0xE000 equal none of the S_IF constants on Linux, so the item
// passes for neither file nor folder, and all twelve permission bits are set.
void VFileItemTest::danglingLink()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("dangling"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("missing")), link));
    const VFileItem item(QUrl::fromLocalFile(link), VFileItem::NormalMimeTypeDetermination);
    QVERIFY(item.isLink());
    QCOMPARE(item.mode(), 0xE000u);
    QCOMPARE(item.permissions(), 0xFFFu);
    QCOMPARE(item.linkDest(), dir.filePath(QStringLiteral("missing")));
}

// File names are commonly limited to 255 bytes, so the length comes from four parts of 200
// characters each, over 800 with the folder in front. The target does not have to exist, since
// creating and reading a link never opens it.
void VFileItemTest::linkDest()
{
    QTemporaryDir dir;
    // A long target: the read must grow its buffer, never cut the target.
    const QString target = dir.filePath(QString(200, QLatin1Char('t')) + QLatin1Char('/') + QString(200, QLatin1Char('u')) + QLatin1Char('/')
        + QString(200, QLatin1Char('v')) + QLatin1Char('/') + QString(200, QLatin1Char('w')));
    const QString link = dir.filePath(QStringLiteral("long"));
    QVERIFY(QFile::link(target, link));
    // No link target is put in this entry, so linkDest() has to read the link from disk.
    UDSEntry entry = entryNamed(QStringLiteral("long"), S_IFLNK, 0777);
    const VFileItem item(entry, QUrl::fromLocalFile(dir.path()), false, true);
    QCOMPARE(item.linkDest(), target);

    UDSEntry remote = entryNamed(QStringLiteral("r"), S_IFLNK, 0777);
    remote.fastInsert(UDSEntry::UDS_LINK_DEST, QStringLiteral("/the/target"));
    // The remote item can only take its target from the entry. The line after it has neither a
    // target field nor a local file and must give an empty string.
    QCOMPARE(VFileItem(remote, QUrl(QStringLiteral("sftp://h/d")), false, true).linkDest(), QStringLiteral("/the/target"));
    QVERIFY(VFileItem(entryNamed(QStringLiteral("r")), QUrl(QStringLiteral("sftp://h/d")), false, true).linkDest().isEmpty());
}

void VFileItemTest::skipContentIsDirWithoutFileSystem()
{
    QTemporaryDir dir;
    // A real folder: were the file system asked, the answer would be true.
    const VFileItem item(QUrl::fromLocalFile(dir.path()), VFileItem::SkipMimeTypeFromContent);
    QVERIFY(!item.isDir());
    // The same folder with normal determination does ask the disk, which shows that the false
    // above comes from the chosen mode and not from the folder.
    const VFileItem normal(QUrl::fromLocalFile(dir.path()), VFileItem::NormalMimeTypeDetermination);
    QVERIFY(normal.isDir());
    QCOMPARE(normal.mimetype(), QStringLiteral("inode/directory"));
}

// With delayed determination, currentMimeType() may answer from the name alone, and such an answer
// stays provisional when several types fit. determineMimeType() is the call that settles it, after
// which type and icon count as final.
void VFileItemTest::delayedMimeTypes()
{
    QTemporaryDir dir;
    // ".ts" matches more than one type by name (Qt translations, MPEG-2 transport stream).
    const QString path = dir.filePath(QStringLiteral("f.ts"));
    QVERIFY(VexaTest::writeFile(path, "<?xml version=\"1.0\"?><TS></TS>"));
    const VFileItem item(entryNamed(QStringLiteral("f.ts")), QUrl::fromLocalFile(dir.path()), true, true);
    const QMimeType current = item.currentMimeType();
    QVERIFY(current.isValid());
    QVERIFY(!item.isMimeTypeKnown());
    QVERIFY(!item.isFinalIconKnown());

    // A second item is used so that the provisional answer cached in the first cannot influence
    // this one.
    VFileItem fresh(entryNamed(QStringLiteral("f.ts")), QUrl::fromLocalFile(dir.path()), true, true);
    const QMimeType final = fresh.determineMimeType();
    QVERIFY(final.isValid());
    QVERIFY(fresh.isMimeTypeKnown());
    QVERIFY(fresh.isFinalIconKnown());

    UDSEntry known = entryNamed(QStringLiteral("x.bin"));
    // A type supplied by the entry is enough, even for a remote item whose name suggests another
    // type.
    known.fastInsert(UDSEntry::UDS_MIME_TYPE, QStringLiteral("text/plain"));
    QCOMPARE(VFileItem(known, QUrl(QStringLiteral("sftp://h/d")), true, true).mimetype(), QStringLiteral("text/plain"));
    // A guessed type marks the answer as provisional, even though the entry also holds a regular
    // MIME type. A new item is built because the earlier one had already been made from the old
    // entry.
    known.fastInsert(UDSEntry::UDS_GUESSED_MIME_TYPE, QStringLiteral("text/x-c"));
    QVERIFY(!VFileItem(known, QUrl(QStringLiteral("sftp://h/d")), true, true).isMimeTypeKnown());
}

// == looks at identity, so two items with the same URL are equal despite sizes 1 and 2. cmp()
// looks at details and tells them apart, which is what a view needs to notice a changed file.
void VFileItemTest::comparison()
{
    UDSEntry small = entryNamed(QStringLiteral("a"));
    small.fastInsert(UDSEntry::UDS_SIZE, 1);
    UDSEntry big = entryNamed(QStringLiteral("a"));
    big.fastInsert(UDSEntry::UDS_SIZE, 2);
    const QUrl dir(QStringLiteral("sftp://h/d"));
    const VFileItem a(small, dir, false, true);
    const VFileItem b(big, dir, false, true);
    QVERIFY(a == b);
    QVERIFY(!a.cmp(b));
    QVERIFY(a.cmp(VFileItem(small, dir, false, true)));
    QVERIFY(a != VFileItem());
    // Null items sort before every real item and before any URL, except that a null item is not
    // less than an empty URL. Sorting needs this to stay a consistent order.
    QVERIFY(!(a < VFileItem()));
    QVERIFY(VFileItem() < a);
    QVERIFY(VFileItem() < QUrl(QStringLiteral("file:///x")));
    QVERIFY(!(VFileItem() < QUrl()));
}

void VFileItemTest::comparisonOfListedAndReadItem_data()
{
    QTest::addColumn<bool>("sameNames");
    QTest::newRow("same owner") << true;
    QTest::newRow("other owner") << false;
}

void VFileItemTest::comparisonOfListedAndReadItem()
{
    // A listing names the owner, an item read from disk has only the ids.
    QFETCH(bool, sameNames);
    // For cmp() to treat both forms alike, the ids have to be turned into names before they are
    // compared. A plain comparison of the name fields would report a difference for every listed
    // file, because one side has none.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("owned"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const VFileItem read(QUrl::fromLocalFile(path));
    QVERIFY(!read.entry().contains(UDSEntry::UDS_USER));
    // Starting from the entry that was read keeps size, times and ids identical, so the owner name
    // alone decides the result. replace() is used because the copied entry may already hold some
    // of these fields.
    UDSEntry listed = read.entry();
    listed.replace(UDSEntry::UDS_NAME, QStringLiteral("owned"));
    listed.replace(UDSEntry::UDS_USER, sameNames ? read.user() : QStringLiteral("somebody-else"));
    listed.replace(UDSEntry::UDS_GROUP, read.group());
    const VFileItem fromListing(listed, QUrl::fromLocalFile(dir.path()), false, true);
    // Checked both ways round, since the lookup of the missing name must work whichever side lacks
    // it.
    QCOMPARE(fromListing.cmp(read), sameNames);
    QCOMPARE(read.cmp(fromListing), sameNames);
}

// The target starts out remote, with another name and a folder mode, so each check after reading
// shows that an old value was really replaced. The size of 8 is that of the file on disk.
void VFileItemTest::streamRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.txt"));
    QVERIFY(VexaTest::writeFile(path, "12345678"));
    const VFileItem original(QUrl::fromLocalFile(path), QString(), 0xFFFFFFFF);

    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << original;
    }
    VFileItem target(QUrl(QStringLiteral("sftp://h/other")), QString(), S_IFDIR);
    QDataStream in(data);
    in >> target;
    QCOMPARE(target.url(), original.url());
    QCOMPARE(target.name(), QStringLiteral("s.txt"));
    QCOMPARE(target.text(), QStringLiteral("s.txt"));
    QVERIFY(target.isLocalFile());
    QVERIFY(target.isRegularFile()); // refreshed from the file system, not the old folder mode
    QCOMPARE(target.size(), Vexa::filesize_t(8));
}

// Being null has to travel through the stream as well: the target holds a real URL before reading
// and must be null afterwards.
void VFileItemTest::streamNullItem()
{
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << VFileItem();
    }
    VFileItem target(QUrl(QStringLiteral("sftp://h/other")));
    QDataStream in(data);
    in >> target;
    QVERIFY(target.isNull());
}

void VFileItemTest::setNameAndUrl()
{
    VFileItem item(entryNamed(QStringLiteral("Old.TXT")), QUrl(QStringLiteral("file:///tmp/d")), false, true);
    // Passing true asks for the lower-case name. It has to follow setName(), otherwise a search
    // ignoring case would still find the old one.
    QCOMPARE(item.name(true), QStringLiteral("old.txt"));
    item.setName(QStringLiteral("New.TXT"));
    QCOMPARE(item.name(true), QStringLiteral("new.txt"));
    QCOMPARE(item.entry().stringValue(UDSEntry::UDS_NAME), QStringLiteral("New.TXT"));
    // A new URL brings its own file name and changes whether the item is local, so both have to be
    // derived again.
    item.setUrl(QUrl(QStringLiteral("sftp://h/x/y.txt")));
    QVERIFY(!item.isLocalFile());
    QCOMPARE(item.name(), QStringLiteral("y.txt"));
    // A remote item can point to a local copy. mostLocalUrl() prefers that path over the remote
    // URL.
    item.setLocalPath(QStringLiteral("/cache/y.txt"));
    QCOMPARE(item.localPath(), QStringLiteral("/cache/y.txt"));
    QCOMPARE(item.mostLocalUrl(), QUrl::fromLocalFile(QStringLiteral("/cache/y.txt")));
}

void VFileItemTest::setNameKeepsListedUrl()
{
    // A listed item whose URL nobody asked for yet keeps the URL of its listed name.
    VFileItem item(entryNamed(QStringLiteral("before")), QUrl(QStringLiteral("file:///tmp/d")), false, true);
    // The URL is made on first use from folder and name. Renaming has to make it beforehand, or
    // the first url() call below would build ".../after", a file that the listing never mentioned.
    item.setName(QStringLiteral("after"));
    QCOMPARE(item.url(), QUrl(QStringLiteral("file:///tmp/d/before")));
    QCOMPARE(item.name(), QStringLiteral("after"));
}

void VFileItemTest::textIsTheNameUnlessShownOtherwise_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("file-000001") << QString() << QStringLiteral("file-000001");
    QTest::newRow("display name") << QStringLiteral("a.desktop") << QStringLiteral("Shown") << QStringLiteral("Shown");
    QTest::newRow("display name equal to the name") << QStringLiteral("same") << QStringLiteral("same") << QStringLiteral("same");
    // The display name must not depend on the name being present.
    QTest::newRow("display name, empty name") << QString() << QStringLiteral("Shown") << QStringLiteral("Shown");
}

void VFileItemTest::textIsTheNameUnlessShownOtherwise()
{
    QFETCH(QString, name);
    QFETCH(QString, displayName);
    QFETCH(QString, text);
    UDSEntry entry = entryNamed(name);
    // An empty column means that the entry gets no display name field, which differs from a field
    // holding an empty string.
    if (!displayName.isEmpty()) {
        entry.fastInsert(UDSEntry::UDS_DISPLAY_NAME, displayName);
    }
    VFileItem item(entry, QUrl(QStringLiteral("file:///tmp/d")), false, true);
    QCOMPARE(item.name(), name);
    QCOMPARE(item.text(), text);
    // Comparing the data pointers and not the characters shows that both strings share one buffer.
    // In a folder with many thousands of items a second copy of each name would cost real memory.
    if (text == name) {
        // A listed item keeps its name once, whatever it shows.
        QCOMPARE(item.text().constData(), item.name().constData());
    }

    // An empty name keeps the text; a new name shows itself.
    VFileItem renamed = item;
    // Since the text may be taken from the name, emptying the name must first save what is shown:
    // "file-000001" stays visible although name() is now empty. The next rename to "new" replaces
    // a display name such as "Shown" as well.
    renamed.setName(QString());
    QCOMPARE(renamed.text(), text);
    renamed.setName(QStringLiteral("new"));
    QCOMPARE(renamed.text(), QStringLiteral("new"));
    // The renaming was done on a copy, so the first item must still show its old text.
    QCOMPARE(item.text(), text);

    // The text travels with the item.
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << item;
    }
    VFileItem read(QUrl(QStringLiteral("file:///tmp/other")));
    QDataStream in(data);
    in >> read;
    QCOMPARE(read.name(), name);
    QCOMPARE(read.text(), text);
}

// The URL is asked from the copy first and then from the original, so whichever item builds it,
// both must agree. The name goes into the path before the folder's query, and its percent sign
// becomes %25: "a b%c" gives "/d/a b%25c?x=1".
void VFileItemTest::copiesShareTheMadeUrl()
{
    const VFileItem item(entryNamed(QStringLiteral("a b%c")), QUrl(QStringLiteral("sftp://host/d?x=1")), false, true);
    const VFileItem copy = item;
    QCOMPARE(copy.url(), QUrl(QStringLiteral("sftp://host/d/a b%25c?x=1")));
    QCOMPARE(item.url(), copy.url());
    // A remote item has no local path, and making its URL must not invent one.
    QCOMPARE(item.localPath(), QString());
    QVERIFY(item == copy);
    // Two items with the same URL are ordered neither way, as a sort requires of equal elements.
    QVERIFY(!(item < copy) && !(copy < item));
    QVERIFY(item < QUrl(QStringLiteral("sftp://host/d/b?x=1")));
}

void VFileItemTest::timeIsLocal_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("wallClock");
    // initTestCase puts the process in Berlin: one hour ahead of UTC in winter, two in summer.
    QTest::newRow("winter") << qint64(1700000000) << QStringLiteral("2023-11-14 23:13:20");
    // 1690000000 is 04:26:40 in UTC, and two hours of summer time make it 06:26:40. With the
    // winter offset applied all year it would read 05:26:40.
    QTest::newRow("summer") << qint64(1690000000) << QStringLiteral("2023-07-22 06:26:40");
    // Zero is a real time and must not be mistaken for a missing one.
    QTest::newRow("epoch") << qint64(0) << QStringLiteral("1970-01-01 01:00:00");
}

void VFileItemTest::timeIsLocal()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, wallClock);
    UDSEntry entry = entryNamed(QStringLiteral("t"));
    entry.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, seconds);
    entry.fastInsert(UDSEntry::UDS_SIZE, 0);
    const VFileItem item(entry, QUrl(QStringLiteral("file:///tmp/d")), false, true);
    const QDateTime time = item.time(VFileItem::ModificationTime);
    QVERIFY(time.isValid());
    QCOMPARE(time, QDateTime::fromSecsSinceEpoch(seconds));
    QCOMPARE(time.toSecsSinceEpoch(), seconds);
    // The wall clock text is compared as well as the instant, because two times can be equal as
    // instants and still be shown in different zones. toLocalTime() must then change nothing.
    QCOMPARE(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), wallClock);
    QCOMPARE(time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), wallClock);
    QCOMPARE(time.offsetFromUtc(), QDateTime::fromSecsSinceEpoch(seconds).offsetFromUtc());
    // The entry has no access time, so the result is invalid and not the epoch.
    QVERIFY(!item.time(VFileItem::AccessTime).isValid());
}

void VFileItemTest::list()
{
    const QUrl dir(QStringLiteral("sftp://h/d"));
    // Two items share the name "same" but sit in different folders, and only the first has a
    // target URL. That lets one list show which match a search by name returns and what happens
    // without a target.
    UDSEntry withTarget = entryNamed(QStringLiteral("same"));
    withTarget.fastInsert(UDSEntry::UDS_TARGET_URL, QStringLiteral("sftp://h/target"));
    const VFileItemList items { VFileItem(withTarget, dir, false, true),
        VFileItem(entryNamed(QStringLiteral("same")), QUrl(QStringLiteral("sftp://h/e")), false, true),
        VFileItem(entryNamed(QStringLiteral("other")), dir, false, true) };
    // The first match in list order wins: the item in /d, not the one in /e.
    QCOMPARE(items.findByName(QStringLiteral("same")).url(), QUrl(QStringLiteral("sftp://h/d/same")));
    // A failed search returns a null item, so callers test isNull().
    QVERIFY(items.findByName(QStringLiteral("none")).isNull());
    QCOMPARE(items.findByUrl(QUrl(QStringLiteral("sftp://h/d/other"))).name(), QStringLiteral("other"));
    QCOMPARE(items.urlList().size(), 3);
    // Where an entry gives a target URL it is used; the last item has none and contributes its own
    // URL, so the list keeps one URL per item.
    QCOMPARE(items.targetUrlList().first(), QUrl(QStringLiteral("sftp://h/target")));
    QCOMPARE(items.targetUrlList().last(), QUrl(QStringLiteral("sftp://h/d/other")));
}

void VFileItemTest::readable_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("expected");
    QTest::newRow("none") << 0000 << true << false;
    // Read bits for everybody settle the question without looking at the owner.
    QTest::newRow("all") << 0444 << false << true;
    QTest::newRow("owner-bit-own") << 0400 << true << true;
    // The same 0400 gives yes for the owner and no for someone else, so the ids have to be
    // consulted.
    QTest::newRow("owner-bit-other-user") << 0400 << false << false;
    QTest::newRow("other-bit-other-user") << 0004 << false << true;
}

void VFileItemTest::readable()
{
    QFETCH(int, access);
    QFETCH(bool, own);
    QFETCH(bool, expected);
    UDSEntry entry = entryNamed(QStringLiteral("f"), S_IFREG, access);
    // Adding 4242 to the real user id gives an id that differs from it whoever runs the test.
    entry.fastInsert(UDSEntry::UDS_LOCAL_USER_ID, own ? qint64(::getuid()) : qint64(::getuid()) + 4242);
    // A group the test user is not in.
    entry.fastInsert(UDSEntry::UDS_LOCAL_GROUP_ID, 4243);
    QCOMPARE(VFileItem(entry, QUrl(QStringLiteral("sftp://h/d")), false, true).isReadable(), expected);
}

void VFileItemTest::debugForm()
{
    QString text;
    QDebug(&text) << VFileItem();
    QCOMPARE(text.trimmed(), QStringLiteral("[null VFileItem]"));
    text.clear();
    QDebug(&text) << VFileItem(QUrl(QStringLiteral("file:///a")));
    QVERIFY(text.startsWith(QLatin1String("[VFileItem for QUrl(")));
}

// Rows cover the type letter, the special bits and the trailing plus. A special bit shares its
// place with the x bit: lower case when x is set too, upper case when it is not.
void VFileItemTest::permissionsString_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("acl");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file 0644") << int(S_IFREG) << 0644 << false << false << QStringLiteral("-rw-r--r--");
    QTest::newRow("folder 0755") << int(S_IFDIR) << 0755 << false << false << QStringLiteral("drwxr-xr-x");
    QTest::newRow("folder 01777") << int(S_IFDIR) << 01777 << false << false << QStringLiteral("drwxrwxrwt");
    // Mode 01770 gives others no x, so the last place reads "T"; with 01777 it reads "t".
    QTest::newRow("sticky without x") << int(S_IFDIR) << 01770 << false << false << QStringLiteral("drwxrwx--T");
    QTest::newRow("setuid 04755") << int(S_IFREG) << 04755 << false << false << QStringLiteral("-rwsr-xr-x");
    QTest::newRow("setuid without x") << int(S_IFREG) << 04644 << false << false << QStringLiteral("-rwSr--r--");
    QTest::newRow("setgid 02755") << int(S_IFREG) << 02755 << false << false << QStringLiteral("-rwxr-sr-x");
    // 02745 gives the group only r, so its three places read "r-S", while 02755 reads "r-s".
    QTest::newRow("setgid without x") << int(S_IFREG) << 02745 << false << false << QStringLiteral("-rwxr-Sr-x");
    QTest::newRow("fifo") << int(S_IFIFO) << 0600 << false << false << QStringLiteral("prw-------");
    QTest::newRow("char device") << int(S_IFCHR) << 0660 << false << false << QStringLiteral("crw-rw----");
    QTest::newRow("block device") << int(S_IFBLK) << 0660 << false << false << QStringLiteral("brw-rw----");
    QTest::newRow("socket") << int(S_IFSOCK) << 0777 << false << false << QStringLiteral("srwxrwxrwx");
    // A link is shown with "l" whatever type its target has, because the letter describes the item
    // itself.
    QTest::newRow("link to a folder") << int(S_IFDIR) << 0777 << true << false << QStringLiteral("lrwxrwxrwx");
    QTest::newRow("extended acl") << int(S_IFREG) << 0640 << false << true << QStringLiteral("-rw-r-----+");
}

void VFileItemTest::permissionsString()
{
    QFETCH(int, type);
    QFETCH(int, access);
    QFETCH(bool, link);
    QFETCH(bool, acl);
    QFETCH(QString, expected);
    UDSEntry entry = entryNamed(QStringLiteral("f"), type, access);
    if (link) {
        entry.fastInsert(UDSEntry::UDS_LINK_DEST, QStringLiteral("/elsewhere"));
    }
    if (acl) {
        entry.fastInsert(UDSEntry::UDS_EXTENDED_ACL, 1);
    }
    const VFileItem item(entry, QUrl(QStringLiteral("sftp://h/d")), false, true);
    QCOMPARE(item.permissionsString(), expected);
    // Asked twice, since a result kept from the first call has to equal the one just computed.
    QCOMPARE(item.permissionsString(), expected);
}

namespace {
// Says how the item's ids relate to the user running the test. The data table stores it as an int,
// which spares the enum a metatype registration.
enum Owner
{
    Me,
    MyGroup,
    Stranger,
    UnknownIds,
};
}

// Exactly one class of bits applies, chosen in the order owner, group, others, and the later ones
// are not consulted. So the owner of a 0077 file gets nothing, and a group member gets nothing
// from 0707, although others would.
void VFileItemTest::access_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<int>("owner");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("executable");
    QTest::newRow("0000 nothing for anybody") << 0000 << int(Me) << false << false << false;
    QTest::newRow("0444 readable for everybody") << 0444 << int(Stranger) << true << false << false;
    QTest::newRow("0700 owner") << 0700 << int(Me) << true << true << true;
    QTest::newRow("0077 owner gets nothing") << 0077 << int(Me) << false << false << false;
    QTest::newRow("0070 group member") << 0070 << int(MyGroup) << true << true << true;
    QTest::newRow("0707 group member gets nothing") << 0707 << int(MyGroup) << false << false << false;
    QTest::newRow("0007 other") << 0007 << int(Stranger) << true << true << true;
    QTest::newRow("0770 other gets nothing") << 0770 << int(Stranger) << false << false << false;
    // Reading and writing are decided separately: others have only bit 2 in 0602, so they may
    // write but not read.
    QTest::newRow("0602 other may write") << 0602 << int(Stranger) << false << true << false;
    // With no ids there is no class to choose, so even x for everybody does not make the item
    // executable.
    QTest::newRow("0111 unknown ids not executable") << 0111 << int(UnknownIds) << false << false << false;
}

void VFileItemTest::access()
{
    QFETCH(int, access);
    QFETCH(int, owner);
    QFETCH(bool, readable);
    QFETCH(bool, writable);
    QFETCH(bool, executable);
    UDSEntry entry = entryNamed(QStringLiteral("f"), S_IFREG, access);
    const qint64 me = ::getuid();
    // For UnknownIds both fields stay absent. A group member must not be the owner as well, so
    // only Me gets the real user id.
    if (owner != UnknownIds) {
        entry.fastInsert(UDSEntry::UDS_LOCAL_USER_ID, owner == Me ? me : me + 4242);
        // The primary group is one of the user's; 4243 is none of them.
        entry.fastInsert(UDSEntry::UDS_LOCAL_GROUP_ID, owner == MyGroup ? qint64(::getgid()) : qint64(4243));
    }
    // A remote item whose protocol is unknown: a fallback would answer "readable", "not writable".
    const VFileItem item(entry, QUrl(QStringLiteral("nosuchproto://h/d")), false, true);
    QCOMPARE(item.isReadable(), readable);
    QCOMPARE(item.isWritable(), writable);
    QCOMPARE(item.isExecutable(), executable);
}

void VFileItemTest::accessFallsBackToLocalFile()
{
    // The super user passes every file access check, so the fallback would tell nothing about the
    // bits.
    if (::getuid() == 0) {
        QSKIP("the super user may write anything");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mine"));
    QVERIFY(VexaTest::writeFile(path, "x"));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    // The ids say "somebody else's, not my group": the bits 0600 do not decide, the file does.
    UDSEntry entry = entryNamed(QStringLiteral("mine"), S_IFREG, 0600);
    entry.fastInsert(UDSEntry::UDS_LOCAL_USER_ID, qint64(::getuid()) + 4242);
    entry.fastInsert(UDSEntry::UDS_LOCAL_GROUP_ID, 4243);
    // The folder URL is local and the name matches the file just written, so the fallback finds a
    // file that really belongs to the user.
    const VFileItem item(entry, QUrl::fromLocalFile(dir.path()), false, true);
    QVERIFY(item.isWritable());
    QVERIFY(item.isReadable());
    // Nobody has an x bit in 0600, so neither the entry nor the file can make this true.
    QVERIFY(!item.isExecutable());
}

// Here the ids come from the file itself, not from an entry. The user running the test owns it and
// probably belongs to its group too, which makes mode 0070 a check that ownership is considered
// before membership.
void VFileItemTest::groupMembershipFromAccountDatabase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g"));
    QVERIFY(VexaTest::writeFile(path, "x"));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0070) == 0);
    const VFileItem item(QUrl::fromLocalFile(path));
    // A file of mine with only group bits: the owner bits decide.
    QVERIFY(!item.isExecutable());
    QCOMPARE(item.permissionsString(), QStringLiteral("----rwx---"));
    QCOMPARE(item.userId(), uint(::getuid()));
    // An item read from disk has only the group's number, so a non-empty name means that it was
    // looked up in the account database.
    QVERIFY(!item.group().isEmpty());
}

// Each kind has its own form: a file shows type and size, a folder only its type, and a link shows
// its target in place of the size.
void VFileItemTest::statusBarInfo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("link") << QStringLiteral("link");
}

void VFileItemTest::statusBarInfo()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("one.txt"));
    QVERIFY(VexaTest::writeFile(file, "x"));
    QString path = file;
    if (kind == QLatin1String("folder")) {
        path = dir.filePath(QStringLiteral("sub"));
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("link")) {
        path = dir.filePath(QStringLiteral("ln"));
        QVERIFY(QFile::link(file, path));
    }
    const VFileItem item(QUrl::fromLocalFile(path));
    // The type comment depends on language and installed data, so the expected text is built from
    // the item's own answer and only the layout is tested.
    const QString comment = item.mimeComment();
    QVERIFY(!comment.isEmpty());
    QString expected;
    if (kind == QLatin1String("file")) {
        expected = QStringLiteral("one.txt (%1, %2)").arg(comment, Vexa::convertSize(1));
    } else if (kind == QLatin1String("folder")) {
        expected = QStringLiteral("sub (%1)").arg(comment);
    } else {
        expected = QStringLiteral("ln (%1, Link to %2)").arg(comment, file);
    }
    QCOMPARE(item.getStatusBarInfo(), expected);
}

void VFileItemTest::linkTargetIsAPath()
{
    QTemporaryDir dir;
    // Each special character would change meaning if the target were parsed as a URL: "#" starts a
    // fragment, "?" a query, and "%41" would decode to "A". As a path they must all appear
    // unchanged.
    const QString target = dir.filePath(QStringLiteral("a#b?c%41"));
    QVERIFY(VexaTest::writeFile(target, "x"));
    const QString link = dir.filePath(QStringLiteral("ln"));
    QVERIFY(QFile::link(target, link));
    const VFileItem item(QUrl::fromLocalFile(link));
    QVERIFY2(item.getStatusBarInfo().endsWith(QStringLiteral("Link to %1)").arg(target)), qPrintable(item.getStatusBarInfo()));

    UDSEntry entry = entryNamed(QStringLiteral("home"), S_IFREG, 0777);
    // A target inside the home folder is shortened with "~" and loses its trailing slash, so home
    // plus "/x/" is shown as "~/x".
    entry.fastInsert(UDSEntry::UDS_LINK_DEST, QDir::homePath() + QStringLiteral("/x/"));
    const VFileItem homeLink(entry, QUrl::fromLocalFile(dir.path()), false, true);
    QVERIFY2(homeLink.getStatusBarInfo().endsWith(QLatin1String("Link to ~/x)")), qPrintable(homeLink.getStatusBarInfo()));
}

void VFileItemTest::iconName_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder with .directory icon") << QStringLiteral("dir-icon") << QStringLiteral("folder-red");
    // The temporary folder's path is not known when the rows are made, so "@" stands in for it and
    // is replaced before the comparison.
    QTest::newRow("folder with relative .directory icon") << QStringLiteral("dir-relative") << QStringLiteral("@/icon.png");
    // This folder does contain the .directory file itself, yet it counts as empty; otherwise
    // EmptyIcon could never apply.
    QTest::newRow("empty folder with EmptyIcon") << QStringLiteral("dir-empty") << QStringLiteral("folder-empty");
    QTest::newRow("full folder with EmptyIcon") << QStringLiteral("dir-full") << QStringLiteral("folder-full");
    QTest::newRow("desktop file") << QStringLiteral("desktop") << QStringLiteral("my-app-icon");
    // Nothing can be read through the link, so the icon follows from the link's own name,
    // gone.txt.
    QTest::newRow("dangling link") << QStringLiteral("dangling") << QStringLiteral("text-plain");
    QTest::newRow("entry icon wins") << QStringLiteral("entry") << QStringLiteral("from-entry");
}

void VFileItemTest::iconName()
{
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("item"));
    // All setups starting with "dir" share this branch: they make a real folder and differ in the
    // .directory file put into it.
    if (setup.startsWith(QLatin1String("dir"))) {
        QVERIFY(QDir().mkdir(path));
        QByteArray desktop = "[Desktop Entry]\n";
        if (setup == QLatin1String("dir-icon")) {
            desktop += "Icon=folder-red\n";
        } else if (setup == QLatin1String("dir-relative")) {
            desktop += "Icon=./icon.png\n";
        } else {
            desktop += "Icon=folder-full\nEmptyIcon=folder-empty\n";
        }
        QVERIFY(VexaTest::writeFile(path + QStringLiteral("/.directory"), desktop));
        // One ordinary file is enough for the folder to count as full, and Icon is then used in
        // place of EmptyIcon.
        if (setup == QLatin1String("dir-full")) {
            QVERIFY(VexaTest::writeFile(path + QStringLiteral("/content"), "x"));
        }
    } else if (setup == QLatin1String("desktop")) {
        path = dir.filePath(QStringLiteral("app.desktop"));
        QVERIFY(VexaTest::writeFile(path, "[Desktop Entry]\nType=Application\nName=App\nExec=true\nIcon=my-app-icon\n"));
    } else if (setup == QLatin1String("dangling")) {
        path = dir.filePath(QStringLiteral("gone.txt"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), path));
    }
    VFileItem item;
    if (setup == QLatin1String("entry")) {
        // The name x.txt would lead to the plain text icon, so "from-entry" can only come from the
        // icon field.
        UDSEntry entry = entryNamed(QStringLiteral("x.txt"));
        entry.fastInsert(UDSEntry::UDS_ICON_NAME, QStringLiteral("from-entry"));
        item = VFileItem(entry, QUrl::fromLocalFile(dir.path()), false, true);
    } else {
        item = VFileItem(QUrl::fromLocalFile(path));
    }
    expected.replace(QLatin1Char('@'), path);
    QCOMPARE(item.iconName(), expected);
    // The second call may be answered from a stored result and must not differ.
    QCOMPARE(item.iconName(), expected);
}

void VFileItemTest::trashLinkIcon_data()
{
    QTest::addColumn<QByteArray>("trashrc");
    QTest::addColumn<QString>("expected");
    // An empty byte array means that no file is written. A missing trashrc counts as an empty
    // trash.
    QTest::newRow("no trashrc") << QByteArray() << QStringLiteral("user-trash-empty");
    QTest::newRow("empty") << QByteArray("[Status]\nEmpty=true\n") << QStringLiteral("user-trash-empty");
    QTest::newRow("full") << QByteArray("[Status]\nEmpty=false\n") << QStringLiteral("user-trash-full");
}

void VFileItemTest::trashLinkIcon()
{
    QFETCH(QByteArray, trashrc);
    QFETCH(QString, expected);
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(QDir().mkpath(configDir));
    const QString rc = configDir + QStringLiteral("/trashrc");
    // A failing check leaves the function before the cleanup at its end, so a file from an earlier
    // row could still be here. The row without a trashrc depends on it being gone.
    QFile::remove(rc);
    if (!trashrc.isEmpty()) {
        QVERIFY(VexaTest::writeFile(rc, trashrc));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trash.desktop"));
    // A link file pointing to trash:/ takes the state from trashrc, not from the contents of a
    // folder, to choose between its Icon and EmptyIcon.
    QVERIFY(VexaTest::writeFile(path, "[Desktop Entry]\nType=Link\nName=Trash\nURL=trash:/\nIcon=user-trash-full\nEmptyIcon=user-trash-empty\n"));
    QCOMPARE(VFileItem(QUrl::fromLocalFile(path)).iconName(), expected);
    QFile::remove(rc);
}

// One item meets all conditions for an overlay: names given by the entry, a link target, no read
// permission and a leading dot. The entry's names come first, then link, lock and hidden mark, and
// the order matters to whoever draws them.
void VFileItemTest::overlaysInOrder()
{
    UDSEntry entry = entryNamed(QStringLiteral(".hidden"), S_IFREG, 0000);
    // The empty part between the two commas is dropped, so "a,,b" yields only "a" and "b".
    entry.fastInsert(UDSEntry::UDS_ICON_OVERLAY_NAMES, QStringLiteral("a,,b"));
    entry.fastInsert(UDSEntry::UDS_LINK_DEST, QStringLiteral("/x"));
    const VFileItem item(entry, QUrl(QStringLiteral("sftp://h/d")), false, true);
    const QStringList expected { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("emblem-symbolic-link"), QStringLiteral("emblem-locked"),
        QStringLiteral("hidden") };
    QCOMPARE(item.overlays(), expected);
    QVERIFY(VFileItem().overlays().isEmpty());
}

void VFileItemTest::suffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    // Only the part after the last dot counts, so "archive.tar.gz" gives "gz" and not "tar.gz".
    QTest::newRow("archive") << QStringLiteral("archive.tar.gz") << int(S_IFREG) << QStringLiteral("gz");
    // A leading dot marks a hidden file and does not begin a suffix. ".config.old" has a second
    // dot and therefore does have one.
    QTest::newRow("dot file") << QStringLiteral(".bashrc") << int(S_IFREG) << QString();
    QTest::newRow("no dot") << QStringLiteral("README") << int(S_IFREG) << QString();
    QTest::newRow("dot file with suffix") << QStringLiteral(".config.old") << int(S_IFREG) << QStringLiteral("old");
    // Folders have no suffix, whatever dots their names contain.
    QTest::newRow("folder") << QStringLiteral("dir.d") << int(S_IFDIR) << QString();
}

void VFileItemTest::suffix()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, expected);
    QCOMPARE(VFileItem(entryNamed(name, type), QUrl(QStringLiteral("sftp://h/d")), false, true).suffix(), expected);
}

void VFileItemTest::userAndGroup()
{
    UDSEntry entry = entryNamed(QStringLiteral("f"));
    entry.fastInsert(UDSEntry::UDS_USER, QString());
    entry.fastInsert(UDSEntry::UDS_GROUP, QStringLiteral("staff"));
    // This id does have a name in the account database. It must not be looked up, because the
    // entry already holds a user field.
    entry.fastInsert(UDSEntry::UDS_LOCAL_USER_ID, qint64(::getuid()));
    const VFileItem named(entry, QUrl(QStringLiteral("sftp://h/d")), false, true);
    // A name given by the entry wins even when empty.
    QCOMPARE(named.user(), QString());
    QCOMPARE(named.group(), QStringLiteral("staff"));

    UDSEntry ids = entryNamed(QStringLiteral("g"));
    ids.fastInsert(UDSEntry::UDS_LOCAL_USER_ID, qint64(::getuid()));
    // No system has a group with this id.
    ids.fastInsert(UDSEntry::UDS_LOCAL_GROUP_ID, qint64(3999999999));
    const VFileItem byId(ids, QUrl(QStringLiteral("sftp://h/d")), false, true);
    QVERIFY(!byId.user().isEmpty());
    QCOMPARE(byId.group(), QString());
    // A failed lookup has to give the same empty answer again, whether or not it was remembered.
    QCOMPARE(byId.group(), QString());
    // With neither a name nor an id there is nothing to look up, and the answer is empty rather
    // than a number.
    QCOMPARE(VFileItem(entryNamed(QStringLiteral("h")), QUrl(QStringLiteral("sftp://h/d")), false, true).user(), QString());
}

void VFileItemTest::timeString()
{
    UDSEntry entry = entryNamed(QStringLiteral("f"));
    entry.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, 1000000000);
    const VFileItem item(entry, QUrl(QStringLiteral("sftp://h/d")), false, true);
    // The expected text is formatted here with the same locale and format, because a fixed string
    // would hold in one language only.
    QCOMPARE(item.timeString(), QLocale::system().toString(item.time(VFileItem::ModificationTime), QLocale::LongFormat));
    QVERIFY(!item.timeString().isEmpty());
    // A time missing from the entry gives an empty string, not a formatted epoch.
    QCOMPARE(item.timeString(VFileItem::AccessTime), QString());
}

void VFileItemTest::nonUtf8NameStatsTheRightFile()
{
    QTemporaryDir dir;
    // The bytes FF and FE never occur in valid UTF-8, so decoding this name to a QString and
    // encoding it again would yield another file name. That is why the file is created with open()
    // on the raw bytes.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/bad\xff\xfe";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "12345", 5), ssize_t(5));
    ::close(fd);
    // The URL carries the two bytes as %FF%FE and so keeps them exact. The folder part is encoded
    // as well, except for its slashes, which must go on separating path segments.
    const QUrl url = QUrl::fromEncoded(QByteArray("file://") + QUrl::toPercentEncoding(dir.path(), "/") + "/bad%FF%FE");
    QVERIFY(url.isValid());
    const VFileItem item(url);
    // A size of 5 shows that the right file was found; a path with replaced characters would name
    // a file that does not exist.
    QCOMPARE(item.size(), Vexa::filesize_t(5));
    QVERIFY(item.exists());
    QVERIFY(item.isRegularFile());
    QCOMPARE(item.permissionsString(), QStringLiteral("-rw-------"));
    // The access checks have to reach the file by its raw name too, not just the call that reads
    // its size.
    QVERIFY(item.isReadable());
    QVERIFY(item.isWritable());
}

void VFileItemTest::displayTypeAndAcl()
{
    UDSEntry entry = entryNamed(QStringLiteral("f"), S_IFREG, 0640);
    // The display type replaces the comment that would otherwise come from the MIME type, and it
    // appears in the status line as well.
    entry.fastInsert(UDSEntry::UDS_DISPLAY_TYPE, QStringLiteral("Special"));
    const VFileItem item(entry, QUrl(QStringLiteral("sftp://h/d")), false, true);
    QCOMPARE(item.mimeComment(), QStringLiteral("Special"));
    QVERIFY(item.defaultACL().asString().isEmpty());
    // The entry has no size field, so the status line shows size 0 for this file instead of
    // leaving the size out.
    QCOMPARE(item.getStatusBarInfo(), QStringLiteral("f (Special, %1)").arg(Vexa::convertSize(0)));
}

QTEST_GUILESS_MAIN(VFileItemTest)
#include "vfileitemtest.moc"
