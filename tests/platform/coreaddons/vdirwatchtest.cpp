/*
 * Exercises a folder and file watcher on a real temporary directory, by changing entries and
 * checking which created, deleted and dirty notices arrive. Each test builds its own Fixture, adds
 * paths to a watch, acts on the disk and lets the event loop turn, because notices are delivered
 * only then. Absence is proved by a barrier: a marker file is written in a second watched folder,
 * and once its creation is reported, earlier changes must have been reported too. Spies or a
 * Recorder have to be attached before the change they are to see. Later tests cover counted
 * additions, pauses with held notices, other threads and a process without free descriptors.
 */
#include <QSignalSpy>
#include <QTest>

#include "testfolder.h"
#include "vdirwatch.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Milliseconds, and an upper limit only: the waits return as soon as their condition holds, so a
// generous value costs time just when a test fails.
constexpr int s_timeout = 20000;

// A target that exists is replaced in one step, so a reader sees the old or the new file but never
// none. Both paths must lie on the same file system, otherwise rename fails and the result is
// false.
bool renamePath(const QString &from, const QString &to)
{
    // QFile::rename refuses to replace an existing file; an atomic save does exactly that.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool changeMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Takes the first argument of each recorded emission, so the spied signal must carry the path
// first. The list is a snapshot in order of delivery, duplicates included; a later turn of the
// event loop can add to the spy but not to a list already returned.
QStringList pathsOf(const QSignalSpy &spy)
{
    QStringList paths;
    for (const QList<QVariant> &arguments : spy) {
        paths.append(arguments.at(0).toString());
    }
    return paths;
}

/// Every notice of a watch in the order given, as "created:<path>", "deleted:<path>", "dirty:<path>".
class Recorder
{
public:
    // One list fed by three signals keeps the order between kinds of notice, which three separate
    // spies would lose. The lambdas capture this, so the connections are tied to the context
    // member and end with the recorder.
    explicit Recorder(VDirWatch *watch)
    {
        QObject::connect(watch, &VDirWatch::created, &context, [this](const QString &path) { notices.append(QStringLiteral("created:") + path); });
        QObject::connect(watch, &VDirWatch::deleted, &context, [this](const QString &path) { notices.append(QStringLiteral("deleted:") + path); });
        QObject::connect(watch, &VDirWatch::dirty, &context, [this](const QString &path) { notices.append(QStringLiteral("dirty:") + path); });
    }

    QStringList notices;

private:
    // Declared after the notices, hence destroyed before them: no connection is left that could
    // append to a list already gone.
    QObject context;
};

/// A folder of a temporary directory watched by a watch of its own, with a second
/// watched folder whose new entries tell that every earlier notice was delivered.
class Fixture
{
public:
    // Leaves valid at false when any step of the setup fails, which each test checks first. Only
    // the sentinel is watched here; a test adds the folder itself, so that it can prepare files
    // beforehand without causing notices.
    Fixture()
    {
        if (!dir.isValid()) {
            return;
        }
        // The watch reports resolved paths. If the temporary directory were reached through a
        // symbolic link, comparisons with the unresolved spelling would fail.
        base = QFileInfo(dir.path()).canonicalFilePath();
        folder = base + QStringLiteral("/folder");
        sentinel = base + QStringLiteral("/sentinel");
        valid = QDir().mkpath(folder) && QDir().mkpath(sentinel);
        watch.addDir(sentinel);
    }

    QString path(const QString &name) const
    {
        return folder + QLatin1Char('/') + name;
    }

    /// Whether the watch delivered all it had to say about what happened before.
    bool settled()
    {
        // A new number for each call, since only a file that did not exist before yields a
        // creation. The spy on the next line has to exist before the write.
        const QString marker = sentinel + QStringLiteral("/marker") + QString::number(++markers);
        QSignalSpy created(&watch, &VDirWatch::created);
        if (!VexaTest::writeFile(marker, "data")) {
            return false;
        }
        // Waiting turns the event loop, which is what lets the watch read at all. The kernel
        // queues the events of one inotify instance in order, so when the marker is reported,
        // changes made before it have been read. Notices held back by a pause stay held: settling
        // does not release them.
        return QTest::qWaitFor([&] { return pathsOf(created).contains(marker); }, s_timeout);
    }

    QTemporaryDir dir;
    QString base;
    QString folder;
    QString sentinel;
    VDirWatch watch;
    bool valid = false;
    int markers = 0;
};
} // namespace

// Qt Test calls a slot ending in _data before its namesake and then runs the namesake once for
// each row, so the column names there must match the names given to QFETCH.
class VDirWatchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entryChanges_data();
    void entryChanges();
    void folderAttributesChanged();
    void folderGone_data();
    void folderGone();
    void referenceCounting();
    void twoSpellingsShareOneWatch();
    void removeAfterFolderIsGone();
    void fileReplacedByRename();
    void fileAlsoWatchedThroughItsFolder();
    void lostNoticesMakeEverythingDirty();
    void pauseReplaysCollapsed_data();
    void pauseReplaysCollapsed();
    void pausesNest();
    void pauseIsBounded_data();
    void pauseIsBounded();
    void pauseUnderAnotherSpelling();
    void selfDeliversToAnotherThread();
    void withoutInotifyPathsStayCounted();
};

// The lists hold names relative to the watched folder. An empty list is an expectation too: the
// test then demands that no such notice came. A rename within the folder counts as one deletion of
// the old name plus one creation of the new one, not as a change of either.
void VDirWatchTest::entryChanges_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("dirty");

    const QString existing = QStringLiteral("existing");
    QTest::newRow("create file") << QStringLiteral("create") << QStringList { QStringLiteral("new") } << QStringList() << QStringList();
    QTest::newRow("mkdir") << QStringLiteral("mkdir") << QStringList { QStringLiteral("sub") } << QStringList() << QStringList();
    QTest::newRow("write") << QStringLiteral("write") << QStringList() << QStringList() << QStringList { existing };
    QTest::newRow("chmod") << QStringLiteral("chmod") << QStringList() << QStringList() << QStringList { existing };
    QTest::newRow("rm") << QStringLiteral("rm") << QStringList() << QStringList { existing } << QStringList();
    QTest::newRow("rename inside the folder") << QStringLiteral("rename") << QStringList { QStringLiteral("renamed") } << QStringList { existing }
                                              << QStringList();
    QTest::newRow("move out") << QStringLiteral("move out") << QStringList() << QStringList { existing } << QStringList();
    QTest::newRow("move in") << QStringLiteral("move in") << QStringList { QStringLiteral("incoming") } << QStringList() << QStringList();
}

void VDirWatchTest::entryChanges()
{
    QFETCH(QString, action);
    QFETCH(QStringList, created);
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, dirty);

    Fixture f;
    QVERIFY(f.valid);
    // Written before the folder is added, so its own creation is not among the notices compared
    // below.
    QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("existing")), "data"));
    // A sibling of the watched folder under the same base: unwatched, yet on the same file system,
    // as a rename between the two requires.
    const QString outside = f.base + QStringLiteral("/outside");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(VexaTest::writeFile(outside + QStringLiteral("/incoming"), "data"));
    f.watch.addDir(f.folder);
    QVERIFY(f.watch.contains(f.folder));
    QSignalSpy createdSpy(&f.watch, &VDirWatch::created);
    QSignalSpy deletedSpy(&f.watch, &VDirWatch::deleted);
    QSignalSpy dirtySpy(&f.watch, &VDirWatch::dirty);

    if (action == QLatin1String("create")) {
        QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("new")), "data"));
    } else if (action == QLatin1String("mkdir")) {
        QVERIFY(QDir().mkdir(f.path(QStringLiteral("sub"))));
    } else if (action == QLatin1String("write")) {
        QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("existing")), QByteArrayLiteral("other data")));
    } else if (action == QLatin1String("chmod")) {
        QVERIFY(changeMode(f.path(QStringLiteral("existing")), 0600));
    } else if (action == QLatin1String("rm")) {
        QVERIFY(QFile::remove(f.path(QStringLiteral("existing"))));
    } else if (action == QLatin1String("rename")) {
        QVERIFY(renamePath(f.path(QStringLiteral("existing")), f.path(QStringLiteral("renamed"))));
    } else if (action == QLatin1String("move out")) {
        QVERIFY(renamePath(f.path(QStringLiteral("existing")), outside + QStringLiteral("/existing")));
    } else if (action == QLatin1String("move in")) {
        QVERIFY(renamePath(outside + QStringLiteral("/incoming"), f.path(QStringLiteral("incoming"))));
    }

    const auto inFolder = [&f](const QStringList &names) {
        QStringList paths;
        for (const QString &name : names) {
            paths.append(f.path(name));
        }
        return paths;
    };
    // Asks for presence, not for a count. For the rows without dirty names the loop does nothing
    // and the barrier below does the waiting.
    for (const QString &path : inFolder(dirty)) {
        QTRY_VERIFY_WITH_TIMEOUT(pathsOf(dirtySpy).contains(path), s_timeout);
    }
    QVERIFY(f.settled());
    // The barrier's marker is a creation as well and has to be taken out. For "mkdir" the spy
    // holds folder/sub and sentinel/marker1, and only folder/sub remains for the exact comparison.
    QStringList createdPaths = pathsOf(createdSpy);
    createdPaths.removeIf([&f](const QString &path) { return path.startsWith(f.sentinel); });
    QCOMPARE(createdPaths, inFolder(created));
    // Needs no filter, because the markers are never removed during the test. The comparison is
    // exact in number and order, so a deletion reported twice would fail.
    QCOMPARE(pathsOf(deletedSpy), inFolder(deleted));
    // A write may come as several notices; a new entry may be dirty after its creation was read.
    const QStringList allowedDirty = inFolder(dirty + created);
    for (const QString &path : pathsOf(dirtySpy)) {
        QVERIFY2(allowedDirty.contains(path), qPrintable(path));
    }
    // Above all never the folder itself: a reader would list the whole folder again.
    QVERIFY(!pathsOf(dirtySpy).contains(f.folder));
    f.watch.removeDir(f.folder);
}

// The counterpart of the check that entry changes leave the folder clean: a change of the folder's
// own mode is reported as dirty under the path of the folder itself.
void VDirWatchTest::folderAttributesChanged()
{
    Fixture f;
    QVERIFY(f.valid);
    f.watch.addDir(f.folder);
    QSignalSpy dirty(&f.watch, &VDirWatch::dirty);
    QVERIFY(changeMode(f.folder, 0700));
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(dirty).contains(f.folder), s_timeout);
    f.watch.removeDir(f.folder);
}

void VDirWatchTest::folderGone_data()
{
    // Both rows end with the name gone, but a moved directory keeps its inode, and an inotify
    // watch is bound to the inode rather than the name. Only the second row can therefore show
    // notices still coming from the new place.
    QTest::addColumn<bool>("moved");
    QTest::newRow("removed") << false;
    QTest::newRow("moved away") << true;
}

void VDirWatchTest::folderGone()
{
    QFETCH(bool, moved);
    Fixture f;
    QVERIFY(f.valid);
    f.watch.addDir(f.folder);
    QSignalSpy deleted(&f.watch, &VDirWatch::deleted);
    if (moved) {
        // The base directory is not watched, so nothing may be reported for the new name.
        QVERIFY(renamePath(f.folder, f.base + QStringLiteral("/elsewhere")));
    } else {
        QVERIFY(QDir().rmdir(f.folder));
    }
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(deleted).contains(f.folder), s_timeout);
    // The addition still waits for its removal.
    QVERIFY(f.watch.contains(f.folder));

    // A moved folder is no longer followed under its new name.
    QSignalSpy created(&f.watch, &VDirWatch::created);
    if (moved) {
        QVERIFY(VexaTest::writeFile(f.base + QStringLiteral("/elsewhere/inside"), "data"));
    }
    QVERIFY(f.settled());
    // Compared as a whole list after the barrier: one deletion, for the folder, however many
    // kernel events its disappearance caused.
    QCOMPARE(pathsOf(deleted), QStringList { f.folder });
    QVERIFY(!pathsOf(created).contains(f.base + QStringLiteral("/elsewhere/inside")));
    // Catches a watch that still follows the moved inode but reports its entries under the old
    // folder name.
    QVERIFY(!pathsOf(created).contains(f.path(QStringLiteral("inside"))));
    f.watch.removeDir(f.folder);
    QVERIFY(!f.watch.contains(f.folder));
}

// Traces the count of one path: two additions give 2, the first removal leaves 1 and notices go
// on, the second leaves 0 and they stop. A further removal must not push it below zero, or the
// next addition would not start the watch again.
void VDirWatchTest::referenceCounting()
{
    Fixture f;
    QVERIFY(f.valid);
    f.watch.addDir(f.folder);
    f.watch.addDir(f.folder);
    f.watch.removeDir(f.folder);
    QVERIFY(f.watch.contains(f.folder));
    QSignalSpy created(&f.watch, &VDirWatch::created);
    QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("one")), "data"));
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(created).contains(f.path(QStringLiteral("one"))), s_timeout);

    f.watch.removeDir(f.folder);
    QVERIFY(!f.watch.contains(f.folder));
    // A removal too many changes nothing.
    f.watch.removeDir(f.folder);
    QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("two")), "data"));
    // The wait makes the following check meaningful: without it, the absence of a notice for "two"
    // could merely mean that nothing had been read yet.
    QVERIFY(f.settled());
    QVERIFY(!pathsOf(created).contains(f.path(QStringLiteral("two"))));

    // A trailing slash is no other spelling.
    f.watch.addDir(f.folder + QLatin1Char('/'));
    // Added with the slash and then asked for, and removed, without it: all three have to come
    // down to the same key.
    QVERIFY(f.watch.contains(f.folder));
    f.watch.removeDir(f.folder);
    QVERIFY(!f.watch.contains(f.folder));
    QVERIFY(!f.watch.contains(f.folder + QLatin1Char('/')));
}

// Adds one folder as a symbolic link and as a path with a detour and a trailing slash, neither
// being the resolved spelling. Both have to end in a single entry with a count of 2, known by
// either name.
void VDirWatchTest::twoSpellingsShareOneWatch()
{
    Fixture f;
    QVERIFY(f.valid);
    const QString link = f.base + QStringLiteral("/link");
    QVERIFY(QFile::link(f.folder, link));
    const QString dotted = f.base + QStringLiteral("/sentinel/../folder/");

    f.watch.addDir(link);
    f.watch.addDir(dotted);
    QVERIFY(f.watch.contains(f.folder));
    QVERIFY(f.watch.contains(link));
    QSignalSpy created(&f.watch, &VDirWatch::created);
    QVERIFY(VexaTest::writeFile(link + QStringLiteral("/one"), "data"));
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(created).contains(f.path(QStringLiteral("one"))), s_timeout);
    // Without settling, a second notice for the same file could still be on its way when the count
    // is taken.
    QVERIFY(f.settled());
    // Once, and under the resolved path.
    QCOMPARE(pathsOf(created).count(f.path(QStringLiteral("one"))), 1);
    QVERIFY(!pathsOf(created).contains(link + QStringLiteral("/one")));

    // One count for both spellings: one removal leaves the folder watched.
    f.watch.removeDir(dotted);
    QVERIFY(f.watch.contains(f.folder));
    created.clear();
    QVERIFY(VexaTest::writeFile(f.folder + QStringLiteral("/two"), "data"));
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(created).contains(f.path(QStringLiteral("two"))), s_timeout);
    f.watch.removeDir(link);
    QVERIFY(!f.watch.contains(f.folder));
    QVERIFY(!f.watch.contains(link));
}

// The folder is added under the link alone, so the removal by that same spelling is the only way
// to end the watch. Resolving the link at removal time cannot work any more, which means the
// resolution made at the addition has to be remembered.
void VDirWatchTest::removeAfterFolderIsGone()
{
    Fixture f;
    QVERIFY(f.valid);
    const QString link = f.base + QStringLiteral("/link");
    QVERIFY(QFile::link(f.folder, link));
    f.watch.addDir(link);
    QSignalSpy deleted(&f.watch, &VDirWatch::deleted);
    QVERIFY(QDir().rmdir(f.folder));
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(deleted).contains(f.folder), s_timeout);
    // The link now resolves to nothing: the removal must still find the folder it stood for.
    f.watch.removeDir(link);
    QVERIFY(!f.watch.contains(link));
    QVERIFY(!f.watch.contains(f.folder));

    // Nothing of the old count is left over for a new folder of that name.
    QVERIFY(QDir().mkdir(f.folder));
    f.watch.addDir(f.folder);
    QSignalSpy created(&f.watch, &VDirWatch::created);
    QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("new")), "data"));
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(created).contains(f.path(QStringLiteral("new"))), s_timeout);
    // One removal must suffice after one addition. A count left over from the earlier folder would
    // stand at 2 here, and the path would still be contained afterwards.
    f.watch.removeDir(f.folder);
    QVERIFY(!f.watch.contains(f.folder));
}

// Plays the atomic save: write a temporary file beside the target, then rename it over the target.
// Each save gives the name a new inode, so a file has to be followed by name for the notices to
// continue.
void VDirWatchTest::fileReplacedByRename()
{
    Fixture f;
    QVERIFY(f.valid);
    const QString file = f.path(QStringLiteral("settings"));
    const QString temporary = f.path(QStringLiteral("settings.new"));
    QVERIFY(VexaTest::writeFile(file, "data"));
    f.watch.addFile(file);
    QVERIFY(f.watch.contains(file));
    QSignalSpy dirty(&f.watch, &VDirWatch::dirty);
    QSignalSpy created(&f.watch, &VDirWatch::created);
    QSignalSpy deleted(&f.watch, &VDirWatch::deleted);

    // The second round is the telling one. A watch clinging to the inode of the first file might
    // report its replacement once and then hear nothing further.
    for (int round = 1; round <= 2; ++round) {
        dirty.clear();
        QVERIFY(VexaTest::writeFile(temporary, QByteArray::number(round)));
        // Flushes what writing the temporary file caused, so that after the clearing only the
        // rename can account for the dirty notice.
        QVERIFY(f.settled());
        dirty.clear();
        QVERIFY(renamePath(temporary, file));
        QTRY_VERIFY_WITH_TIMEOUT(pathsOf(dirty).contains(file), s_timeout);
    }
    // Removing the file ends neither the watch nor the count; the rewrite further down is still
    // reported without another addition.
    QVERIFY(QFile::remove(file));
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(deleted).contains(file), s_timeout);
    QVERIFY(f.settled());
    // The folder itself is not watched: no notice of its other entries.
    for (const QString &path : pathsOf(dirty) + pathsOf(deleted) + pathsOf(created)) {
        QVERIFY2(path == file || path.startsWith(f.sentinel), qPrintable(path));
    }
    // Written anew, it is still followed.
    dirty.clear();
    QVERIFY(VexaTest::writeFile(file, "data"));
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(dirty).contains(file), s_timeout);

    f.watch.removeFile(file);
    QVERIFY(!f.watch.contains(file));
    dirty.clear();
    QVERIFY(VexaTest::writeFile(file, QByteArrayLiteral("again")));
    QVERIFY(f.settled());
    QVERIFY(!pathsOf(dirty).contains(file));
}

// Covers a file and its parent folder watched at the same time, dropping first one and then the
// other. What remains has to go on delivering, and what was dropped has to fall silent.
void VDirWatchTest::fileAlsoWatchedThroughItsFolder()
{
    Fixture f;
    QVERIFY(f.valid);
    const QString file = f.path(QStringLiteral("settings"));
    QVERIFY(VexaTest::writeFile(file, "data"));
    f.watch.addFile(file);
    f.watch.addDir(f.folder);
    QSignalSpy dirty(&f.watch, &VDirWatch::dirty);
    QSignalSpy created(&f.watch, &VDirWatch::created);
    QVERIFY(VexaTest::writeFile(file, QByteArrayLiteral("changed")));
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(dirty).contains(file), s_timeout);

    // Both share the kernel's watch of the folder: dropping the file keeps the folder's.
    f.watch.removeFile(file);
    QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("other")), "data"));
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(created).contains(f.path(QStringLiteral("other"))), s_timeout);

    // And the other way round.
    f.watch.addFile(file);
    f.watch.removeDir(f.folder);
    dirty.clear();
    created.clear();
    // Written before the watched file is changed, so its creation would be queued ahead of the
    // change awaited next. The barrier then confirms that it was not reported.
    QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("third")), "data"));
    QVERIFY(VexaTest::writeFile(file, QByteArrayLiteral("changed again")));
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(dirty).contains(file), s_timeout);
    QVERIFY(f.settled());
    QVERIFY(!pathsOf(created).contains(f.path(QStringLiteral("third"))));
    f.watch.removeFile(file);
    QVERIFY(!f.watch.contains(file));
    QVERIFY(!f.watch.contains(f.folder));
}

// Overflows the kernel's event queue on purpose. Which changes were lost cannot be known
// afterwards, so the watch has to report each watched path as dirty and leave it to the receivers
// to look again.
void VDirWatchTest::lostNoticesMakeEverythingDirty()
{
    Fixture f;
    QVERIFY(f.valid);
    QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    QVERIFY(limitFile.open(QIODevice::ReadOnly));
    // The test depends on the limit of the running system, so it is read rather than assumed. Text
    // that is no number becomes 0 and fails the check below.
    const int limit = limitFile.readAll().trimmed().toInt();
    QVERIFY(limit > 0);
    const QString first = f.path(QStringLiteral("first"));
    const QString second = f.path(QStringLiteral("second"));
    // Lies in the sentinel folder, which the fixture already watches. The overflow thus has three
    // paths to report: the folder, the sentinel and this file, added on its own.
    const QString file = f.base + QStringLiteral("/sentinel/watched-file");
    QVERIFY(VexaTest::writeFile(first, "data") && VexaTest::writeFile(second, "data") && VexaTest::writeFile(file, "data"));
    // Empties the queue before the flood and leaves the creations of these files behind.
    QVERIFY(f.settled());
    f.watch.addDir(f.folder);
    f.watch.addFile(file);
    QSignalSpy dirty(&f.watch, &VDirWatch::dirty);

    // Without a turn of the event loop nothing is read: alternating changes fill the queue past its limit.
    for (int i = 0; i <= limit / 2 + 16; ++i) {
        // The kernel merges an event with an identical one just before it. Changing two files in
        // turn keeps neighbours different, so each call takes a place of its own. With a limit of
        // 16384 the loop runs 8209 times and makes 16418 changes, 34 more than fit.
        QVERIFY(changeMode(first, (i % 2) ? 0600 : 0644));
        QVERIFY(changeMode(second, (i % 2) ? 0600 : 0644));
    }
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(dirty).contains(f.folder), s_timeout);
    // Not waited for separately: by the time the folder has been reported, the file and the
    // sentinel must have been reported too.
    QVERIFY(pathsOf(dirty).contains(file));
    QVERIFY(pathsOf(dirty).contains(f.sentinel));
    f.watch.removeFile(file);
    f.watch.removeDir(f.folder);
}

// States how held notices of one path collapse into a single one. A creation or deletion outweighs
// a change before or after it, and of a creation and a deletion the later one wins. A receiver
// thus learns the final state, not the steps towards it.
void VDirWatchTest::pauseReplaysCollapsed_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("expected");

    // Actions: "create:<name>", "write:<name>", "rm:<name>", "chmod:" (the folder itself); "existing" is there.
    QTest::newRow("created then dirty") << QStringList { QStringLiteral("create:new"), QStringLiteral("write:new") }
                                        << QStringList { QStringLiteral("created:new") };
    // The deletion is kept although the file came and went within the pause, so the pair does not
    // cancel out to nothing.
    QTest::newRow("created then deleted") << QStringList { QStringLiteral("create:new"), QStringLiteral("rm:new") }
                                          << QStringList { QStringLiteral("deleted:new") };
    QTest::newRow("deleted then created") << QStringList { QStringLiteral("rm:existing"), QStringLiteral("create:existing") }
                                          << QStringList { QStringLiteral("created:existing") };
    QTest::newRow("dirty then deleted") << QStringList { QStringLiteral("write:existing"), QStringLiteral("rm:existing") }
                                        << QStringList { QStringLiteral("deleted:existing") };
    QTest::newRow("many writes") << QStringList { QStringLiteral("write:existing"), QStringLiteral("write:existing"), QStringLiteral("write:existing") }
                                 << QStringList { QStringLiteral("dirty:existing") };
    // Writing b again folds into its creation and leaves it in first place, ahead of a. The chmod
    // concerns the folder itself, written as an empty name, and comes last because it was seen
    // last.
    QTest::newRow("in the order first seen") << QStringList {
        QStringLiteral("create:b"), QStringLiteral("create:a"), QStringLiteral("write:existing"), QStringLiteral("write:b"), QStringLiteral("chmod:")
    } << QStringList { QStringLiteral("created:b"), QStringLiteral("created:a"), QStringLiteral("dirty:existing"), QStringLiteral("dirty:") };
}

// Pauses the folder, carries out the actions one by one, checks that nothing leaks out, then
// resumes and compares the replay with the expected list, order included.
void VDirWatchTest::pauseReplaysCollapsed()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, expected);
    Fixture f;
    QVERIFY(f.valid);
    QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("existing")), "data"));
    f.watch.addDir(f.folder);
    QVERIFY(f.watch.stopDirScan(f.folder));
    Recorder recorder(&f.watch);

    for (const QString &action : std::as_const(actions)) {
        const QString verb = action.section(QLatin1Char(':'), 0, 0);
        // Everything after the first colon; for "chmod:" this is empty, which stands for the
        // folder when the expected paths are built below.
        const QString name = action.section(QLatin1Char(':'), 1);
        if (verb == QLatin1String("create")) {
            QVERIFY(VexaTest::writeFile(f.path(name), "data"));
        } else if (verb == QLatin1String("write")) {
            QVERIFY(VexaTest::writeFile(f.path(name), action.toUtf8()));
        } else if (verb == QLatin1String("rm")) {
            QVERIFY(QFile::remove(f.path(name)));
        } else if (verb == QLatin1String("chmod")) {
            QVERIFY(changeMode(f.folder, 0750));
        }
        // Each step read by the watch on its own, so that collapsing happens in the held notices.
        QVERIFY(f.settled());
    }
    // The sentinel is not paused, so its markers are reported live throughout and have to be
    // dropped before the comparison.
    recorder.notices.removeIf([&f](const QString &notice) { return notice.contains(f.sentinel); });
    QCOMPARE(recorder.notices, QStringList());

    QVERIFY(f.watch.restartDirScan(f.folder));
    QStringList replayed;
    for (const QString &notice : std::as_const(expected)) {
        const QString name = notice.section(QLatin1Char(':'), 1);
        replayed.append(notice.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') + (name.isEmpty() ? f.folder : f.path(name)));
    }
    // Compared right after the restart with no turn of the event loop between: the replay is
    // delivered within the call itself.
    QCOMPARE(recorder.notices, replayed);
    // Once: nothing more follows.
    QVERIFY(f.settled());
    recorder.notices.removeIf([&f](const QString &notice) { return notice.contains(f.sentinel); });
    QCOMPARE(recorder.notices, replayed);
    f.watch.removeDir(f.folder);
}

// Pauses are counted like additions. Two stops need two restarts; the first restart returns true
// but releases nothing, and the second delivers the held creation at once.
void VDirWatchTest::pausesNest()
{
    Fixture f;
    QVERIFY(f.valid);
    // A folder that is not watched can be neither paused nor resumed, and both calls say so by
    // returning false.
    QVERIFY(!f.watch.stopDirScan(f.folder));
    QVERIFY(!f.watch.restartDirScan(f.folder));
    f.watch.addDir(f.folder);
    QVERIFY(f.watch.stopDirScan(f.folder));
    QVERIFY(f.watch.stopDirScan(f.folder));
    QSignalSpy created(&f.watch, &VDirWatch::created);
    QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("new")), "data"));
    QVERIFY(f.settled());
    QVERIFY(f.watch.restartDirScan(f.folder));
    QVERIFY(!pathsOf(created).contains(f.path(QStringLiteral("new"))));
    QVERIFY(f.watch.restartDirScan(f.folder));
    QCOMPARE(pathsOf(created).count(f.path(QStringLiteral("new"))), 1);
    // No pause is left to end, so a restart too many is refused although the folder is still
    // watched.
    QVERIFY(!f.watch.restartDirScan(f.folder));

    // Watching goes on live.
    QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("later")), "data"));
    QTRY_VERIFY_WITH_TIMEOUT(pathsOf(created).contains(f.path(QStringLiteral("later"))), s_timeout);
    f.watch.removeDir(f.folder);
}

void VDirWatchTest::pauseIsBounded_data()
{
    // One row on each side of the edge: 1000 held paths are still replayed one by one, 1001 are
    // not.
    QTest::addColumn<int>("files");
    QTest::newRow("at the bound") << 1000;
    QTest::newRow("past the bound") << 1001;
}

void VDirWatchTest::pauseIsBounded()
{
    QFETCH(int, files);
    Fixture f;
    QVERIFY(f.valid);
    f.watch.addDir(f.folder);
    QVERIFY(f.watch.stopDirScan(f.folder));
    QStringList expected;
    for (int i = 0; i < files; ++i) {
        const QString path = f.path(QString::number(i));
        // Created with no content: one notice per file keeps the kernel's queue short.
        const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        expected.append(QStringLiteral("created:") + path);
        // Reads the queue after files 499 and 999, so that the kernel's own limit is not what
        // loses notices here. Only the bound of the pause is under test.
        if (i % 500 == 499) {
            QVERIFY(f.settled());
        }
    }
    QVERIFY(f.settled());
    // Attached after settling, so that no marker gets into the list; the replay below arrives
    // within the restart call.
    Recorder recorder(&f.watch);
    QVERIFY(f.watch.restartDirScan(f.folder));
    // Past the bound the single notices give way to one dirty notice for the folder, which tells a
    // receiver to list it again.
    if (files > 1000) {
        QCOMPARE(recorder.notices, QStringList { QStringLiteral("dirty:") + f.folder });
    } else {
        QCOMPARE(recorder.notices, expected);
    }
    f.watch.removeDir(f.folder);
}

// The folder is added by its own path but paused and resumed through a link. The pause has to land
// on the same entry, and ending it has to work even though the folder was removed meanwhile and
// the link no longer resolves.
void VDirWatchTest::pauseUnderAnotherSpelling()
{
    Fixture f;
    QVERIFY(f.valid);
    const QString link = f.base + QStringLiteral("/link");
    QVERIFY(QFile::link(f.folder, link));
    f.watch.addDir(f.folder);
    QVERIFY(f.watch.stopDirScan(link));
    Recorder recorder(&f.watch);
    QVERIFY(QDir().rmdir(f.folder));
    QVERIFY(f.settled());
    recorder.notices.removeIf([&f](const QString &notice) { return notice.contains(f.sentinel); });
    QCOMPARE(recorder.notices, QStringList());
    // The link leads nowhere now; its pause still ends.
    QVERIFY(f.watch.restartDirScan(link));
    // The held notice names the resolved folder, not the link by which it was paused.
    QCOMPARE(recorder.notices, QStringList { QStringLiteral("deleted:") + f.folder });
    f.watch.removeDir(f.folder);
    QVERIFY(!f.watch.contains(f.folder));
}

void VDirWatchTest::selfDeliversToAnotherThread()
{
    Fixture f;
    QVERIFY(f.valid);
    VDirWatch *watch = VDirWatch::self();
    QVERIFY(VDirWatch::exists());
    // The shared watch has to live on this thread; otherwise a delivery on the second thread would
    // not cross from one to the other.
    QCOMPARE(watch->thread(), QThread::currentThread());

    QThread thread;
    thread.start();
    auto receiver = std::make_unique<QObject>();
    receiver->moveToThread(&thread);
    QMutex mutex;
    QStringList seen;
    QThread *deliveredOn = nullptr;
    bool added = false;
    // The user on the other thread connects and adds the folder from there, as a lister cache of that thread does.
    QMetaObject::invokeMethod(
        receiver.get(),
        [&] {
            // The receiver lives on the other thread, so Qt queues the call there. The lambda uses
            // locals of this test by reference, which holds because the thread is finished before
            // they go.
            QObject::connect(watch, &VDirWatch::created, receiver.get(), [&](const QString &path) {
                const QMutexLocker lock(&mutex);
                seen.append(path);
                deliveredOn = QThread::currentThread();
            });
            // This thread is blocked until the lambda returns, so the addition has to complete
            // without help from the event loop over here; waiting for it would deadlock.
            watch->addDir(f.folder);
            const QMutexLocker lock(&mutex);
            added = true;
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(added);
    QVERIFY(watch->contains(f.folder));
    QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("new")), "data"));
    // The lambda is called anew at each try and locks only while it looks, since the list is
    // filled on the other thread. The wait also turns this thread's event loop.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QMutexLocker lock(&mutex);
            return seen.contains(f.path(QStringLiteral("new")));
        }(),
        s_timeout);
    {
        const QMutexLocker lock(&mutex);
        QCOMPARE(deliveredOn, &thread);
    }
    QMetaObject::invokeMethod(
        receiver.get(), [&] { watch->removeDir(f.folder); }, Qt::BlockingQueuedConnection);
    // The order matters: a QObject must not be deleted from outside while its thread may be
    // handling its events, so the thread is finished first and the receiver deleted afterwards.
    thread.quit();
    QVERIFY(thread.wait(s_timeout));
    receiver.reset();
    QVERIFY(!watch->contains(f.folder));
}

// Checks the bookkeeping of a watch that could not get its kernel instance: additions, removals
// and pauses still count and answer as usual, only no notices come.
void VDirWatchTest::withoutInotifyPathsStayCounted()
{
    Fixture f;
    QVERIFY(f.valid);
    // A debug stream used once beforehand: the sanitizer checks its first use with a pipe, which needs descriptors.
    {
        QString text;
        QDebug(&text) << "ready" << QString();
    }
    // No descriptor left for the process: the watch gets no inotify instance.
    rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Returns the lowest free descriptor, so all below it are in use. The limit is one above the
    // highest number allowed: if 0 to 6 are open, this yields 7, and a limit of 7 leaves none to
    // hand out.
    const int lowest = ::dup(0);
    QVERIFY(lowest >= 0);
    ::close(lowest);
    rlimit none = saved;
    none.rlim_cur = rlim_t(lowest);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const QRegularExpression warning(QStringLiteral("^Cannot watch files and folders for changes"));
    // Takes up one matching warning and fails the test if none comes; a second one meets the rule
    // below and fails the test.
    QTest::ignoreMessage(QtWarningMsg, warning);
    // Warned once only.
    QTest::failOnWarning(warning);
    auto blind = std::make_unique<VDirWatch>();
    auto second = std::make_unique<VDirWatch>();
    // Lifted before anything else is opened, as the writes and the barrier below need descriptors.
    // The watch made under the limit stays without notices even so.
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    second.reset();

    blind->addDir(f.folder);
    blind->addDir(f.folder);
    QVERIFY(blind->contains(f.folder));
    QVERIFY(blind->stopDirScan(f.folder));
    QVERIFY(blind->restartDirScan(f.folder));
    QSignalSpy created(blind.get(), &VDirWatch::created);
    QVERIFY(VexaTest::writeFile(f.path(QStringLiteral("new")), "data"));
    // The fixture's own watch was made before the limit and still works. Its marker shows that the
    // events were read and the loop turned while the blind watch remained silent.
    QVERIFY(f.settled());
    QCOMPARE(created.count(), 0);
    blind->removeDir(f.folder);
    QVERIFY(blind->contains(f.folder));
    blind->removeDir(f.folder);
    QVERIFY(!blind->contains(f.folder));
}

QTEST_GUILESS_MAIN(VDirWatchTest)
#include "vdirwatchtest.moc"
