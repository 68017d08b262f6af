/*
    The "trash" worker end to end: items moved in from the "file" worker,
    listed, stated, read, deleted, restored and emptied through the jobs,
    with both workers running as processes of the launcher on real files in
    the test's XDG folders.
*/
#include "copyjob.h"
#include "deletejob.h"
#include "emptytrashjob.h"
#include "errorcode.h"
#include "filecopyjob.h"
#include "jobtesthelpers.h"
#include "listjob.h"
#include "recordingjob.h"
#include "restorejob.h"
#include "statjob.h"
#include "storedtransferjob.h"
#include "trashtesthelpers.h"
#include "udsentry.h"
#include "vfileitem.h"
#include "vprotocolinfo.h"
#include "vprotocolmanager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using Vexa::UDSEntry;
using namespace VexaTest;

namespace {
// Runs a listing of the URL to its end and hands back the entries by UDS_NAME, the "." entry of
// the folder itself included. The result code of the job goes to the error argument, which is
// written on success too, as 0. Names are keyed as text here, so two entries whose names read as
// the same text would end up as one; listTrashItems() keys by bytes for that case.
QMap<QString, UDSEntry> listTrash(const QUrl &url, int *error)
{
    // Filled by the lambda through a reference, over as many batches as the job sends. It is
    // declared before the job so that it is still there for as long as the job is.
    QMap<QString, UDSEntry> found;
    auto job = owned(Vexa::listDir(url, Vexa::HideProgress));
    QObject::connect(job.get(), &Vexa::ListJob::entries, [&found](Vexa::Job *, const Vexa::UDSEntryList &list) {
        for (const UDSEntry &entry : list) {
            found.insert(entry.stringValue(UDSEntry::UDS_NAME), entry);
        }
    });
    *error = runToEnd(job.get());
    return found;
}

// The items of a listing by the bytes of their URLs' paths, the URLs made
// the way views make them.
QMap<QByteArray, VFileItem> listTrashItems(const QUrl &url, int *error)
{
    // Same collecting scheme as in listTrash(), but the URL is captured by value as well, since
    // each item is built from its entry together with the URL of the listed folder.
    QMap<QByteArray, VFileItem> found;
    auto job = owned(Vexa::listDir(url, Vexa::HideProgress));
    QObject::connect(job.get(), &Vexa::ListJob::entries, [&found, url](Vexa::Job *, const Vexa::UDSEntryList &list) {
        for (const UDSEntry &entry : list) {
            // The entry of the listed folder itself is no item. Left in, it would add a key that
            // the comparisons of keys and sizes in the tests do not expect.
            if (entry.stringValue(UDSEntry::UDS_NAME) != QLatin1String(".")) {
                const VFileItem item(entry, url, false, true);
                // The key is the whole path with its leading slash, such as "/plain" for an item
                // at the top or "/folder/name" one level down.
                found.insert(pathBytesOf(item.url()), item);
            }
        }
    });
    *error = runToEnd(job.get());
    return found;
}

// Names that are no text next to the text their bytes would be read as.
const QList<QByteArray> &hostileNames()
{
    // Read as UTF-8, "\xff\xfe" becomes two replacement characters, and the second name is exactly
    // the UTF-8 form of those two. "\xff" and "\xfe" likewise both become a single one. Any step
    // that takes a name through text and back therefore makes two of these items collide or miss
    // their file. "plain" is the ordinary case beside them.
    static const QList<QByteArray> names = { "\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd", "\xff", "\xfe", "plain" };
    return names;
}

// Gives the value of the first "Path=" line in the info file of a trashed item, still
// percent-encoded as it was stored: "Path=/tmp/a%20b" yields "/tmp/a%20b". The result is empty
// when no line starts that way, so a check with endsWith() fails instead of passing by chance.
QByteArray infoPathLine(const QString &name)
{
    const QList<QByteArray> lines = readFile(trashInfoFile(name)).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("Path=")) {
            // 5 is the length of "Path=".
            return line.mid(5);
        }
    }
    return QByteArray();
}
} // namespace

// Each private slot is a test of its own, run between init() and cleanup(). Sources are made in
// the folder held by m_dir, moved into the trash by jobs, and then checked twice: through trash:/
// URLs as a client sees them, and directly in the "files" and "info" folders on disk. The trash
// and its status file are shared by all tests, so every test relies on init() having cleared them.
class TrashWorkerTest : public QObject
{
    Q_OBJECT

private:
    // Holds the sources and most restore targets of the running test. It is filled by init() and
    // reset by cleanup(), so it must not be used outside a test.
    std::unique_ptr<VexaTest::TestFolder> m_dir;

    // Moves @p source into the trash the way a single-file move does.
    int moveToTrash(const QString &source)
    {
        // Returns the result code of the job, 0 on success. The name in the target URL is what is
        // asked for, not what the item is sure to get: with "same" already trashed, the next one
        // is stored as "same.2". Tests that need the real place use trash() instead.
        const QUrl src = QUrl::fromLocalFile(source);
        return runToEnd(Vexa::file_move(src, trashUrl(QFileInfo(source).fileName()), -1, Vexa::HideProgress));
    }

    // Trashes @p source with the copy job; @p where gets the new place the
    // trash worker reported.
    int trash(const QString &source, QUrl *where)
    {
        // The place is taken from the copyingDone signal whose source is this URL. If none
        // arrives, the caller's variable keeps its old value, which matters where a test uses one
        // variable for several calls: each of those compares it with a new expected name.
        const QUrl src = QUrl::fromLocalFile(source);
        auto job = owned(Vexa::trash(src, Vexa::HideProgress));
        connect(job.get(), &Vexa::CopyJob::copyingDone, this, [where, src](Vexa::Job *, const QUrl &from, const QUrl &to) {
            if (from == src) {
                *where = to;
            }
        });
        return runToEnd(job.get());
    }

private Q_SLOTS:
    // Called once, before the first init(), so the variable is in place before any job can start a
    // worker. Setting it in a single test would come too late for workers already running.
    void initTestCase()
    {
        // Read once, at the first worker of the process.
        qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    }

    // Gives each test an empty source folder and a cleared trash, so that names such as "a.txt"
    // are free and counts of trash entries start from zero. A check that fails here keeps the test
    // itself from running.
    void init()
    {
        m_dir = std::make_unique<VexaTest::TestFolder>();
        QVERIFY(m_dir->isValid());
        clearTrash();
    }

    void cleanup()
    {
        // The order matters: the scheduler is wound down first, so that no worker is still busy in
        // the folder while it is taken away. The tree is then removed by its raw bytes, because
        // several tests leave names that are no text, and only after that does the folder object
        // go.
        QVERIFY(resetSchedulerAndWait());
        removeTreeNative(QFile::encodeName(m_dir->path()));
        m_dir.reset();
    }

    // Looks only at the protocol's description and runs no job. Writing is expected to be
    // unsupported although files do get in: they arrive by rename from the "file" worker, which is
    // what canRenameFromFile() announces.
    void describesTheProtocol()
    {
        const QUrl root(QStringLiteral("trash:/"));
        QVERIFY(VProtocolInfo::isKnownProtocol(QStringLiteral("trash")));
        QCOMPARE(VProtocolInfo::protocolClass(QStringLiteral("trash")), QStringLiteral(":local"));
        QVERIFY(VProtocolInfo::maxWorkers(QStringLiteral("trash")) > 1);
        QVERIFY(VProtocolManager::canRenameFromFile(root));
        QVERIFY(VProtocolManager::supportsListing(root));
        QVERIFY(VProtocolManager::supportsReading(root));
        QVERIFY(VProtocolManager::supportsDeleting(root));
        QVERIFY(!VProtocolManager::supportsWriting(root));
        // The order of these fields is part of the contract. The first belongs to UDS_EXTRA, the
        // original path, and the second to UDS_EXTRA + 1, the deletion date, which is how
        // trashFolderAndListWithOriginalPaths() reads them from a listing.
        const VProtocolInfo::ExtraFieldList extra = VProtocolInfo::extraFields(root);
        QCOMPARE(extra.size(), 2);
        QCOMPARE(extra.at(0).name, QStringLiteral("Original Path"));
        QCOMPARE(extra.at(1).type, int(QMetaType::QDateTime));
    }

    // Checks the on-disk format line by line, since other programs read the same folders. The
    // space and the percent sign in the name are there to show where encoding applies: the stored
    // file keeps the plain name, while the URL and the Path line carry the escaped one.
    void trashFileKeepsTheSharedLayout()
    {
        const QString source = m_dir->path(QStringLiteral("notes 100%.txt"));
        QVERIFY(writeFile(source, "some notes"));
        // The stored date has whole seconds only. An item trashed at 10:00:00.900 reads back as
        // 10:00:00, which would lie before a start time taken at 10:00:00.800, so one second is
        // allowed.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QUrl where;
        QCOMPARE(trash(source, &where), 0);
        // trashUrl() is given the name in URL form here, with "%25" for the percent sign, whereas
        // trashFile() and trashInfoFile() take the name as it is on disk.
        QCOMPARE(where, trashUrl(QStringLiteral("notes 100%25.txt")));
        QVERIFY(!QFileInfo::exists(source));
        QCOMPARE(readFile(trashFile(QStringLiteral("notes 100%.txt"))), QByteArray("some notes"));

        const QByteArray info = readFile(trashInfoFile(QStringLiteral("notes 100%.txt")));
        const QList<QByteArray> lines = info.split('\n');
        QCOMPARE(lines.value(0), QByteArray("[Trash Info]"));
        // The slash is excluded from the encoding, so the path keeps its separators and only the
        // names between them are escaped.
        QCOMPARE(lines.value(1), QByteArray("Path=") + QFile::encodeName(source).toPercentEncoding("/"));
        QVERIFY(lines.value(1).contains("notes%20100%25.txt"));
        QVERIFY(lines.value(2).startsWith("DeletionDate="));
        // 13 is the length of "DeletionDate=".
        const QString date = QString::fromLatin1(lines.value(2).mid(13));
        // Local time without a zone.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")).match(date).hasMatch());
        const QDateTime when = QDateTime::fromString(date, Qt::ISODate);
        QVERIFY(when >= before && when <= QDateTime::currentDateTime().addSecs(1));
        QCOMPARE(trashStatusEmpty(), QStringLiteral("false"));
    }

    // The first item turns the status to not empty and so has to write it. The next two leave it
    // as it is, and the file must then stay untouched; emptying changes it again and must write.
    void aTrashThatStaysFullIsNotWrittenAgain()
    {
        QVERIFY(writeFile(m_dir->path(QStringLiteral("first")), "1"));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("second")), "2"));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("third")), "3"));
        QUrl where;
        QCOMPARE(trash(m_dir->path(QStringLiteral("first")), &where), 0);
        QCOMPARE(trashStatusEmpty(), QStringLiteral("false"));
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(trashrcPath()).constData(), &before), 0);
        // The status is written through a new file renamed over the old one: a write shows as another inode.
        const QList<QUrl> more = { QUrl::fromLocalFile(m_dir->path(QStringLiteral("second"))), QUrl::fromLocalFile(m_dir->path(QStringLiteral("third"))) };
        QCOMPARE(runToEnd(owned(Vexa::trash(more, Vexa::HideProgress)).get()), 0);
        QVERIFY(QFileInfo::exists(trashFile(QStringLiteral("third"))));
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(trashrcPath()).constData(), &after), 0);
        // The same inode means that neither of the two later items had the status file replaced.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(trashStatusEmpty(), QStringLiteral("false"));
        // A change is still written.
        QCOMPARE(runToEnd(Vexa::emptyTrash()), 0);
        QCOMPARE(trashStatusEmpty(), QStringLiteral("true"));
    }

    // A taken name gets a number behind the whole name, extension included, starting at 2:
    // "a.txt", "a.txt.2", "a.txt.3". Each file contains the name of its folder, so the content
    // shows which source ended up under which number.
    void sameNamesGetNumbers()
    {
        for (const char *folder : { "one", "two", "three" }) {
            QVERIFY(QDir().mkpath(m_dir->path(QLatin1String(folder))));
            QVERIFY(writeFile(m_dir->path(QLatin1String(folder) + QStringLiteral("/a.txt")), folder));
        }
        QUrl where;
        QCOMPARE(trash(m_dir->path(QStringLiteral("one/a.txt")), &where), 0);
        QCOMPARE(where, trashUrl(QStringLiteral("a.txt")));
        QCOMPARE(trash(m_dir->path(QStringLiteral("two/a.txt")), &where), 0);
        QCOMPARE(where, trashUrl(QStringLiteral("a.txt.2")));
        QCOMPARE(trash(m_dir->path(QStringLiteral("three/a.txt")), &where), 0);
        QCOMPARE(where, trashUrl(QStringLiteral("a.txt.3")));
        QCOMPARE(readFile(trashFile(QStringLiteral("a.txt.2"))), QByteArray("two"));
        QVERIFY(infoPathLine(QStringLiteral("a.txt.3")).endsWith("/three/a.txt"));
    }

    // A name counts as taken when either half of it exists, the info file or the item. Both halves
    // are tried here, and in both cases the newcomer moves on to ".2" while what was there stays
    // byte for byte the same.
    void aReservedInfoFileIsNeverOverwritten()
    {
        // Another trashing holds the name through its info file, its item not yet moved.
        const QByteArray theirs = "[Trash Info]\nPath=/elsewhere/b\nDeletionDate=2020-01-01T00:00:00\n";
        QVERIFY(QDir().mkpath(trashDir() + QStringLiteral("/info")));
        QVERIFY(writeFile(trashInfoFile(QStringLiteral("b")), theirs));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("b")), "mine"));
        QUrl where;
        QCOMPARE(trash(m_dir->path(QStringLiteral("b")), &where), 0);
        QCOMPARE(where, trashUrl(QStringLiteral("b.2")));
        QCOMPARE(readFile(trashInfoFile(QStringLiteral("b"))), theirs);
        // The foreign reservation must not be completed with our item either: "files/b" stays free
        // for whoever holds the info file.
        QVERIFY(!QFileInfo::exists(trashFile(QStringLiteral("b"))));
        QCOMPARE(readFile(trashFile(QStringLiteral("b.2"))), QByteArray("mine"));

        // An item left without info file keeps its name too.
        QVERIFY(writeFile(trashFile(QStringLiteral("c")), "orphan"));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("c")), "mine"));
        QCOMPARE(trash(m_dir->path(QStringLiteral("c")), &where), 0);
        QCOMPARE(where, trashUrl(QStringLiteral("c.2")));
        QCOMPARE(readFile(trashFile(QStringLiteral("c"))), QByteArray("orphan"));
        // No info file may appear for the item that had none, as it would give that item an
        // original path that is not its own.
        QVERIFY(!QFileInfo::exists(trashInfoFile(QStringLiteral("c"))));
    }

    // Follows one folder and one file through the reading side of the worker: the root listing
    // with its extra fields, a listing two levels down, stat of an item and of the root, and
    // finally the content of a nested file.
    void trashFolderAndListWithOriginalPaths()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("folder/inner"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("folder/inner/deep.txt")), "deep"));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("file.txt")), "file"));
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("folder"))), 0);
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("file.txt"))), 0);
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("folder"))));

        int error = -1;
        const QMap<QString, UDSEntry> top = listTrash(QUrl(QStringLiteral("trash:/")), &error);
        QCOMPARE(error, 0);
        // QMap returns its keys sorted, so this compares the complete set whatever order the
        // worker sent the entries in. The "." is the root's own entry.
        QCOMPARE(top.keys(), QStringList({ QStringLiteral("."), QStringLiteral("file.txt"), QStringLiteral("folder") }));
        QCOMPARE(top.value(QStringLiteral("folder")).stringValue(UDSEntry::UDS_EXTRA), m_dir->path(QStringLiteral("folder")));
        QCOMPARE(top.value(QStringLiteral("file.txt")).stringValue(UDSEntry::UDS_EXTRA), m_dir->path(QStringLiteral("file.txt")));
        QVERIFY(top.value(QStringLiteral("folder")).isDir());
        // 4 is the length of the content "file".
        QCOMPARE(top.value(QStringLiteral("file.txt")).numberValue(UDSEntry::UDS_SIZE), 4);
        QCOMPARE(top.value(QStringLiteral("file.txt")).stringValue(UDSEntry::UDS_DISPLAY_NAME), QStringLiteral("file.txt"));
        // The second extra field, the deletion date, arrives as ISO text and has to parse as a
        // date.
        QVERIFY(QDateTime::fromString(top.value(QStringLiteral("file.txt")).stringValue(UDSEntry::UDS_EXTRA + 1), Qt::ISODate).isValid());

        const QMap<QString, UDSEntry> inner = listTrash(QUrl(QStringLiteral("trash:/folder/inner")), &error);
        QCOMPARE(error, 0);
        QVERIFY(inner.contains(QStringLiteral("deep.txt")));
        QVERIFY(!inner.contains(QStringLiteral("..")));

        auto stat = owned(Vexa::stat(QUrl(QStringLiteral("trash:/folder")), Vexa::HideProgress));
        QCOMPARE(runToEnd(stat.get()), 0);
        QCOMPARE(stat->statResult().stringValue(UDSEntry::UDS_EXTRA), m_dir->path(QStringLiteral("folder")));
        auto root = owned(Vexa::stat(QUrl(QStringLiteral("trash:/")), Vexa::HideProgress));
        QCOMPARE(runToEnd(root.get()), 0);
        QVERIFY(root->statResult().isDir());

        auto get = owned(Vexa::storedGet(QUrl(QStringLiteral("trash:/folder/inner/deep.txt")), Vexa::NoReload, Vexa::HideProgress));
        QCOMPARE(runToEnd(get.get()), 0);
        QCOMPARE(get->data(), QByteArray("deep"));
    }

    void urlsLeadingOutOfTheTrashAreRefused_data()
    {
        // Both rows name the same place, once with plain and once with percent-encoded dots. Taken
        // literally below the "files" folder, "x/../../outside" goes from files/x up to files,
        // then up to the trash folder itself, and ends at the file "outside" that the test puts
        // there.
        QTest::addColumn<QString>("url");
        QTest::newRow("parent") << QStringLiteral("trash:/x/../../outside");
        QTest::newRow("encoded parent") << QStringLiteral("trash:/x/%2E%2E/%2E%2E/outside");
    }

    void urlsLeadingOutOfTheTrashAreRefused()
    {
        QFETCH(QString, url);
        // The folder "x" and the file "outside" must really exist. Without them the read would
        // fail simply because nothing is there, and the test would pass without showing a refusal.
        QVERIFY(QDir().mkpath(trashDir() + QStringLiteral("/files/x")));
        QVERIFY(writeFile(trashDir() + QStringLiteral("/outside"), "keep"));
        auto job = owned(Vexa::storedGet(QUrl(url, QUrl::StrictMode), Vexa::NoReload, Vexa::HideProgress));
        QVERIFY(runToEnd(job.get()) > 0);
        // An error alone is not enough; no byte of the file may have been delivered before it.
        QVERIFY(job->data().isEmpty());
    }

    // A trashed folder can contain a link to a place outside the trash. Paths that lead through
    // such a link are treated as not there, for reading as well as for deleting, so that nothing
    // outside is reached by a trash:/ URL.
    void aLinkInsideATrashedFolderIsNeverGoneThrough()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("precious"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("precious/keep.txt")), "keep"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("holder"))));
        QVERIFY(QFile::link(m_dir->path(QStringLiteral("precious")), m_dir->path(QStringLiteral("holder/link"))));
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("holder"))), 0);

        const QUrl inner = trashUrl(QStringLiteral("holder/link/keep.txt"));
        auto get = owned(Vexa::storedGet(inner, Vexa::NoReload, Vexa::HideProgress));
        QCOMPARE(runToEnd(get.get()), int(Vexa::ERR_DOES_NOT_EXIST));
        QVERIFY(runToEnd(Vexa::del(inner, Vexa::HideProgress)) > 0);
        QCOMPARE(readFile(m_dir->path(QStringLiteral("precious/keep.txt"))), QByteArray("keep"));
        // The link itself is an item of the trashed folder like any other.
        QCOMPARE(runToEnd(Vexa::del(trashUrl(QStringLiteral("holder/link")), Vexa::HideProgress)), 0);
        // isSymLink() asks about the link itself and does not depend on its target, which still
        // exists.
        QVERIFY(!QFileInfo(trashFile(QStringLiteral("holder/link"))).isSymLink());
        QCOMPARE(readFile(m_dir->path(QStringLiteral("precious/keep.txt"))), QByteArray("keep"));
    }

    // The link is moved as a link: the folder it points to stays where it is, with its content.
    void trashSymlinkToFolderTrashesTheLink()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("target"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("target/kept.txt")), "kept"));
        QVERIFY(QFile::link(m_dir->path(QStringLiteral("target")), m_dir->path(QStringLiteral("link"))));
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("link"))), 0);
        QVERIFY(QFileInfo(trashFile(QStringLiteral("link"))).isSymLink());
        // exists() follows links, and the target is still there, so a false result can only mean
        // that the link itself has left its place.
        QVERIFY(!QFileInfo(m_dir->path(QStringLiteral("link"))).exists());
        QCOMPARE(readFile(m_dir->path(QStringLiteral("target/kept.txt"))), QByteArray("kept"));
    }

    // Several sources in one job, one of them a folder with content. Since "one/same" was trashed
    // before, the second "same" must be reported and stored as "same.2", while "dir" keeps its
    // name and is reported under its own source URL.
    void trashThroughTheCopyJob()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("one"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("dir/sub"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("one/same")), "first"));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("same")), "second"));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("dir/sub/f")), "f"));
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("one/same"))), 0);

        const QList<QUrl> sources = { QUrl::fromLocalFile(m_dir->path(QStringLiteral("same"))), QUrl::fromLocalFile(m_dir->path(QStringLiteral("dir"))) };
        auto job = owned(Vexa::trash(sources, Vexa::HideProgress));
        QMap<QUrl, QUrl> done;
        connect(job.get(), &Vexa::CopyJob::copyingDone, this, [&done](Vexa::Job *, const QUrl &from, const QUrl &to) { done.insert(from, to); });
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(done.value(sources.at(0)), trashUrl(QStringLiteral("same.2")));
        QCOMPARE(done.value(sources.at(1)), trashUrl(QStringLiteral("dir")));
        QCOMPARE(readFile(trashFile(QStringLiteral("same.2"))), QByteArray("second"));
        QCOMPARE(readFile(trashFile(QStringLiteral("dir/sub/f"))), QByteArray("f"));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("dir"))));
    }

    void trashFromAnotherFileSystemCopiesThenDeletes()
    {
        // /dev/shm is usually a file system of its own in memory. Where it is missing or shares
        // the device of the trash, the test is skipped, as a rename would then do the whole work
        // and the copying would not be tried.
        QTemporaryDir other(QStringLiteral("/dev/shm/vexatrash-XXXXXX"));
        struct stat a;
        struct stat b;
        // The trash folder may not exist yet, so its parent is asked for the device: section()
        // with 0 to -2 drops the last part of the path, "/x/share/Trash" becoming "/x/share". The
        // conditions stop at the first failure, so the two device numbers are compared only when
        // both stat calls have filled them.
        if (!other.isValid() || ::stat(other.path().toLocal8Bit().constData(), &a) != 0
            || ::stat(trashDir().section(QLatin1Char('/'), 0, -2).toLocal8Bit().constData(), &b) != 0 || a.st_dev == b.st_dev) {
            QSKIP("no second file system to trash from");
        }
        const QString folder = other.filePath(QStringLiteral("moved"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        // 3 MiB and 7 bytes, 3145735 in all: large enough to need more than one block in a copy
        // with usual buffer sizes, and the odd 7 bytes leave a last block that is not full.
        QVERIFY(writeFile(folder + QStringLiteral("/sub/data"), pattern(3 * 1024 * 1024 + 7)));
        QVERIFY(QFile::link(QStringLiteral("sub/data"), folder + QStringLiteral("/link")));
        QCOMPARE(moveToTrash(folder), 0);
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(readFile(trashFile(QStringLiteral("moved/sub/data"))), pattern(3 * 1024 * 1024 + 7));
        // The link was made with the relative target "sub/data". symLinkTarget() resolves that
        // against the folder of the link, so it leads to the trashed copy only if the link was
        // copied as a link with its text unchanged.
        QCOMPARE(QFileInfo(trashFile(QStringLiteral("moved/link"))).symLinkTarget(), trashFile(QStringLiteral("moved/sub/data")));
        QVERIFY(infoPathLine(QStringLiteral("moved")).endsWith("/moved"));

        // A pipe cannot be copied: the move fails and takes its info file back.
        const QString pipe = other.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
        // After the failure the source must still be there, and neither half of a trash item may
        // remain, or the name "pipe" would stay taken by something that cannot be restored.
        QVERIFY(moveToTrash(pipe) > 0);
        QVERIFY(QFileInfo::exists(pipe));
        QVERIFY(!QFileInfo::exists(trashInfoFile(QStringLiteral("pipe"))));
        QVERIFY(!QFileInfo::exists(trashFile(QStringLiteral("pipe"))));
    }

    void trashAndRestoreKeepTheBytesOfNames_data()
    {
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("same file system") << false;
        QTest::newRow("another file system") << true;
    }

    // A full round trip, into the trash and back, for names that do not survive a conversion to
    // text. It runs once by rename and once by copying between file systems, because the two ways
    // handle names in different steps. Paths are kept as byte arrays throughout and checked with
    // the native helpers.
    void trashAndRestoreKeepTheBytesOfNames()
    {
        QFETCH(bool, otherFileSystem);
        std::unique_ptr<QTemporaryDir> other;
        if (otherFileSystem) {
            other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/vexatrash-XXXXXX"));
            struct stat a;
            struct stat b;
            // Same test for a second file system as in
            // trashFromAnotherFileSystemCopiesThenDeletes(): the parent of the trash folder stands
            // in for it, and equal device numbers skip the row.
            if (!other->isValid() || ::stat(other->path().toLocal8Bit().constData(), &a) != 0
                || ::stat(trashDir().section(QLatin1Char('/'), 0, -2).toLocal8Bit().constData(), &b) != 0 || a.st_dev == b.st_dev) {
                QSKIP("no second file system to trash from");
            }
        }
        // Before the folder goes: it cannot remove names that are no text.
        const auto removeOther = qScopeGuard([&other] {
            // The guard is declared after the folder object and so runs before it is destroyed,
            // also when a check or the skip above leaves the function early. In the first row
            // there is no other folder and nothing to do.
            if (other) {
                removeTreeNative(QFile::encodeName(other->path()));
            }
        });
        const QByteArray folder = QFile::encodeName(otherFileSystem ? other->path() : m_dir->path());
        QList<QUrl> sources;
        for (const QByteArray &name : hostileNames()) {
            QVERIFY(writeNative(folder + '/' + name, "content of " + name));
            // The URL is put together from percent-encoded bytes, "\xff" becoming "%FF".
            // QUrl::fromLocalFile() takes a QString, and the name would already be changed on the
            // way into it.
            sources.append(QUrl::fromEncoded("file://" + QByteArray(folder + '/' + name).toPercentEncoding("/")));
        }
        // A folder goes in whole, the names inside it too.
        const QByteArray sourceFolder = folder + "/d\xff";
        QVERIFY(::mkdir(sourceFolder.constData(), 0700) == 0);
        QVERIFY(writeNative(sourceFolder + "/\xfe", "inner"));
        sources.append(QUrl::fromEncoded("file://" + sourceFolder.toPercentEncoding("/")));
        auto job = owned(Vexa::trash(sources, Vexa::HideProgress));
        QMap<QUrl, QUrl> done;
        connect(job.get(), &Vexa::CopyJob::copyingDone, this, [&done](Vexa::Job *, const QUrl &from, const QUrl &to) { done.insert(from, to); });
        QCOMPARE(runToEnd(job.get()), 0);

        // This local name hides the trash() method of the class for the rest of the function.
        const QByteArray trash = trashDirNative();
        QCOMPARE(pathBytesOf(done.value(sources.last())), QByteArray("/d\xff"));
        QCOMPARE(readNative(trash + "/files/d\xff/\xfe"), QByteArray("inner"));
        // The folder comes first and the single names follow, an order that differs from the
        // sources. That does no harm, since each item finds its way back by its own info file.
        QList<QUrl> trashed = { done.value(sources.last()) };
        for (qsizetype i = 0; i < hostileNames().size(); ++i) {
            const QByteArray &name = hostileNames().at(i);
            const QByteArray source = folder + '/' + name;
            QVERIFY2(!existsNative(source), source.toHex().constData());
            const QUrl to = done.value(sources.at(i));
            QCOMPARE(pathBytesOf(to), '/' + name);
            QCOMPARE(readNative(trash + "/files/" + name), "content of " + name);
            // The Path line is the second line of the info file. It must hold the escaped original
            // bytes, as it is the only record of where the item came from.
            QCOMPARE(readNative(trash + "/info/" + name + ".trashinfo").split('\n').value(1), "Path=" + source.toPercentEncoding("/"));
            trashed.append(to);
        }

        QCOMPARE(runToEnd(Vexa::restoreFromTrash(trashed, Vexa::HideProgress)), 0);
        for (const QByteArray &name : hostileNames()) {
            QCOMPARE(readNative(folder + '/' + name), "content of " + name);
        }
        QCOMPARE(readNative(sourceFolder + "/\xfe"), QByteArray("inner"));
        // Restoring has to take away both halves of each item. A left-over info file would keep
        // its name taken.
        QVERIFY(trashEntries(QStringLiteral("files")).isEmpty());
        QVERIFY(trashEntries(QStringLiteral("info")).isEmpty());
    }

    void itemsOfOtherProgramsAreListedByTheirBytes()
    {
        // As another program leaves them: names and paths that are no text.
        const QByteArray trash = trashDirNative();
        QVERIFY(QDir().mkpath(trashDir() + QStringLiteral("/files")));
        QVERIFY(QDir().mkpath(trashDir() + QStringLiteral("/info")));
        const QByteArray folder = QFile::encodeName(m_dir->path());
        for (const QByteArray &name : hostileNames()) {
            // The original path differs from the stored name on purpose, "from plain" against
            // "plain". The restore at the end can therefore succeed only by reading the Path line,
            // not by reusing the name in the trash.
            QVERIFY(writeNative(trash + "/files/" + name, "content of " + name));
            QVERIFY(writeNative(trash + "/info/" + name + ".trashinfo", infoContentFor(folder + "/from " + name)));
        }
        const QByteArray trashedFolder = "d\xff";
        QVERIFY(::mkdir(QByteArray(trash + "/files/" + trashedFolder).constData(), 0700) == 0);
        for (const QByteArray &name : hostileNames()) {
            // Items inside a trashed folder have no info files of their own; the one for the
            // folder covers them all.
            QVERIFY(writeNative(trash + "/files/" + trashedFolder + '/' + name, "inner " + name));
        }
        QVERIFY(writeNative(trash + "/info/" + trashedFolder + ".trashinfo", infoContentFor(folder + '/' + trashedFolder)));

        int error = -1;
        const QMap<QByteArray, VFileItem> top = listTrashItems(QUrl(QStringLiteral("trash:/")), &error);
        QCOMPARE(error, 0);
        QList<QByteArray> expected;
        for (const QByteArray &name : hostileNames()) {
            expected.append('/' + name);
        }
        expected.append('/' + trashedFolder);
        // The map returns its keys in byte order, so the expected list is sorted the same way
        // before the two are compared.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(top.keys(), expected);
        QCOMPARE(top.value("/\xff").mimetype(), QStringLiteral("text/plain"));

        // Into the folder by its listed URL, and each item in it read by its own.
        const QUrl folderUrl = top.value('/' + trashedFolder).url();
        const QMap<QByteArray, VFileItem> inner = listTrashItems(folderUrl, &error);
        QCOMPARE(error, 0);
        QCOMPARE(inner.size(), hostileNames().size());
        for (const QByteArray &name : hostileNames()) {
            const QByteArray key = '/' + trashedFolder + '/' + name;
            // The key is no printable text, so a failure shows it as hexadecimal digits.
            QVERIFY2(inner.contains(key), key.toHex().constData());
            auto get = owned(Vexa::storedGet(inner.value(key).url(), Vexa::NoReload, Vexa::HideProgress));
            QCOMPARE(runToEnd(get.get()), 0);
            QCOMPARE(get->data(), "inner " + name);
        }

        // Back by the listed URLs, under the bytes the info files name.
        QList<QUrl> urls;
        for (const VFileItem &item : top) {
            urls.append(item.url());
        }
        QCOMPARE(runToEnd(Vexa::restoreFromTrash(urls, Vexa::HideProgress)), 0);
        // The single items come back under "from ..." as their info files say, and the folder
        // under its own name, with the names inside it unchanged.
        for (const QByteArray &name : hostileNames()) {
            QCOMPARE(readNative(folder + "/from " + name), "content of " + name);
            QCOMPARE(readNative(folder + '/' + trashedFolder + '/' + name), "inner " + name);
        }
        QVERIFY(trashEntries(QStringLiteral("files")).isEmpty());
        QVERIFY(trashEntries(QStringLiteral("info")).isEmpty());
    }

    void longNamesAreTrashedUnderShorterOnes_data()
    {
        // File names are commonly limited to 255 bytes, and ".trashinfo" takes 10 of them, which
        // leaves 245 for the item. The first two rows lie on either side of that limit: 241 + 4 =
        // 245 fits, 242 + 4 = 246 does not. An empty type means that the type is not checked.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("mimeType");
        QTest::newRow("245 bytes, fits") << QByteArray(241, 'a') + ".txt" << QStringLiteral("text/plain");
        QTest::newRow("246 bytes") << QByteArray(242, 'b') + ".txt" << QStringLiteral("text/plain");
        QTest::newRow("255 bytes") << QByteArray(251, 'c') + ".txt" << QStringLiteral("text/plain");
        QTest::newRow("255 bytes, no extension") << QByteArray(255, 'd') << QString();
        // Two-byte characters: a shortened name never ends in half of one.
        QTest::newRow("255 bytes of characters") << QString(125, QChar(0xE9)).toUtf8() + "x.txt" << QStringLiteral("text/plain");
        QTest::newRow("not text") << QByteArray(250, '\xff') + ".txt" << QStringLiteral("text/plain");
    }

    // A source name can be valid while its info file name would be too long. The item is then
    // stored under a shorter name, and the test checks that the full name is still what is shown,
    // recorded and restored.
    void longNamesAreTrashedUnderShorterOnes()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, mimeType);
        const QByteArray folder = QFile::encodeName(m_dir->path());
        const QByteArray source = folder + '/' + name;
        QVERIFY(writeNative(source, "long " + name));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("after")), "after"));
        // The URL of the long name is made from its bytes because one row is no text. "after"
        // stands behind it in the list to show that the long name does not stop the job.
        const QList<QUrl> sources = { QUrl::fromEncoded("file://" + source.toPercentEncoding("/")), QUrl::fromLocalFile(m_dir->path(QStringLiteral("after"))) };

        // The rest of the list goes into the trash as well.
        auto job = owned(Vexa::trash(sources, Vexa::HideProgress));
        QMap<QUrl, QUrl> done;
        connect(job.get(), &Vexa::CopyJob::copyingDone, this, [&done](Vexa::Job *, const QUrl &from, const QUrl &to) { done.insert(from, to); });
        QCOMPARE(runToEnd(job.get()), 0);
        QVERIFY(!existsNative(source));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("after"))));
        QCOMPARE(done.value(sources.at(1)), trashUrl(QStringLiteral("after")));

        const QUrl where = done.value(sources.at(0));
        const QByteArray stored = pathBytesOf(where).mid(1);
        QVERIFY(!stored.isEmpty() && !stored.contains('/'));
        // 10 is the length of ".trashinfo", so this is the length of the info file's name.
        QVERIFY(stored.size() + 10 <= 255);
        if (name.size() <= 245) {
            QCOMPARE(stored, name);
        }
        // Converting to text and back leaves only valid UTF-8 unchanged. So the stored name must
        // be valid, unless the original name was not valid itself. A cut through the middle of a
        // two-byte character would fail here.
        QVERIFY(QString::fromUtf8(stored).toUtf8() == stored || QString::fromUtf8(name).toUtf8() != name);
        const QByteArray trash = trashDirNative();
        QCOMPARE(readNative(trash + "/files/" + stored), "long " + name);
        QCOMPARE(readNative(trash + "/info/" + stored + ".trashinfo").split('\n').value(1), "Path=" + source.toPercentEncoding("/"));

        int error = -1;
        const QMap<QByteArray, VFileItem> top = listTrashItems(QUrl(QStringLiteral("trash:/")), &error);
        QCOMPARE(error, 0);
        QCOMPARE(top.size(), 2);
        const VFileItem item = top.value('/' + stored);
        QCOMPARE(item.url(), where);
        // The view shows the original name in full, although the URL of the item contains the
        // stored, possibly shortened one.
        QCOMPARE(item.text(), QFile::decodeName(name));
        QCOMPARE(item.entry().stringValue(UDSEntry::UDS_EXTRA), QFile::decodeName(source));
        if (!mimeType.isEmpty()) {
            // A shortened name must still lead to the type of the original, so the extension may
            // not get lost with the cut.
            QCOMPARE(item.mimetype(), mimeType);
        }

        QCOMPARE(runToEnd(Vexa::restoreFromTrash({ where }, Vexa::HideProgress)), 0);
        // The file returns under its full long name, which can only come from the Path line, as
        // the stored name no longer contains all of it.
        QCOMPARE(readNative(source), "long " + name);
        QVERIFY(!existsNative(trash + "/files/" + stored));
        QVERIFY(!existsNative(trash + "/info/" + stored + ".trashinfo"));
    }

    void longNamesAlikeGetItemsOfTheirOwn()
    {
        // The same first 250 bytes, and one of them trashed twice.
        const QByteArray folder = QFile::encodeName(m_dir->path());
        // All three are 255 bytes long and differ at most in the digit behind the first 250, which
        // is the part that shortening can drop. The third equals the first; its source can be
        // written again because the first has been moved away by then.
        const QList<QByteArray> names = { QByteArray(250, 'n') + "1.txt", QByteArray(250, 'n') + "2.txt", QByteArray(250, 'n') + "1.txt" };
        QSet<QByteArray> stored;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QByteArray source = folder + '/' + names.at(i);
            QVERIFY(writeNative(source, QByteArray::number(i)));
            QUrl where;
            QCOMPARE(trash(QFile::decodeName(source), &where), 0);
            const QByteArray name = pathBytesOf(where).mid(1);
            QVERIFY(!stored.contains(name));
            stored.insert(name);
            // The content is the index of the round, so it shows that this item is the one just
            // trashed and not an earlier one under the same name.
            QCOMPARE(readNative(trashDirNative() + "/files/" + name), QByteArray::number(i));
        }
        QCOMPARE(trashEntries(QStringLiteral("files")).size(), 3);
        QCOMPARE(trashEntries(QStringLiteral("info")).size(), 3);
    }

    // Deleting an item at the top of the trash removes the folder with its content and the info
    // file too. As it was the only item, the status must turn to empty without emptyTrash() being
    // called.
    void deleteForGood()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("gone/sub"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("gone/sub/x")), "x"));
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("gone"))), 0);
        QCOMPARE(runToEnd(Vexa::del(trashUrl(QStringLiteral("gone")), Vexa::HideProgress)), 0);
        QVERIFY(trashEntries(QStringLiteral("files")).isEmpty());
        QVERIFY(trashEntries(QStringLiteral("info")).isEmpty());
        QCOMPARE(trashStatusEmpty(), QStringLiteral("true"));
    }

    // One job restores a folder and a file. Both must be back with their content, both halves of
    // each item gone, and the status must say empty once the last one has left.
    void restoreToTheOriginalPlace()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("folder/sub"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("folder/sub/f")), "f"));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("file")), "file"));
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("folder"))), 0);
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("file"))), 0);

        QCOMPARE(runToEnd(Vexa::restoreFromTrash({ trashUrl(QStringLiteral("folder")), trashUrl(QStringLiteral("file")) }, Vexa::HideProgress)), 0);
        QCOMPARE(readFile(m_dir->path(QStringLiteral("folder/sub/f"))), QByteArray("f"));
        QCOMPARE(readFile(m_dir->path(QStringLiteral("file"))), QByteArray("file"));
        QVERIFY(trashEntries(QStringLiteral("files")).isEmpty());
        QVERIFY(trashEntries(QStringLiteral("info")).isEmpty());
        QCOMPARE(trashStatusEmpty(), QStringLiteral("true"));
    }

    void restoreRecreatesTheMissingFolder()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a/b"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("a/b/c")), "c"));
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("a/b/c"))), 0);
        // Two levels are missing after this, "a" and "a/b", so restoring "c" has to create the
        // whole chain of parent folders.
        QVERIFY(QDir(m_dir->path(QStringLiteral("a"))).removeRecursively());
        QCOMPARE(runToEnd(Vexa::restoreFromTrash({ trashUrl(QStringLiteral("c")) }, Vexa::HideProgress)), 0);
        QCOMPARE(readFile(m_dir->path(QStringLiteral("a/b/c"))), QByteArray("c"));
    }

    // Restoring does not replace what now stands at the original place. The job fails, the newer
    // file keeps its content, and the item stays in the trash complete with its info file, so that
    // it can still be restored later.
    void restoreOntoSomethingThereChangesNothing()
    {
        QVERIFY(writeFile(m_dir->path(QStringLiteral("f")), "trashed"));
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("f"))), 0);
        QVERIFY(writeFile(m_dir->path(QStringLiteral("f")), "new one"));
        auto job = owned(Vexa::restoreFromTrash({ trashUrl(QStringLiteral("f")) }, Vexa::HideProgress));
        QCOMPARE(runToEnd(job.get()), int(Vexa::ERR_FILE_ALREADY_EXISTS));
        QCOMPARE(readFile(m_dir->path(QStringLiteral("f"))), QByteArray("new one"));
        QCOMPARE(readFile(trashFile(QStringLiteral("f"))), QByteArray("trashed"));
        QVERIFY(QFileInfo::exists(trashInfoFile(QStringLiteral("f"))));
    }

    // Moving a trashed item to a place of one's choice is one rename that
    // also drops its trash information; what stands there is kept unless
    // overwriting was asked for.
    void moveOutOfTheTrash_data()
    {
        // "occupied" puts something of the same kind at the target beforehand. The expected error
        // differs by kind, so a folder in the way is reported as a folder and not as a file.
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("occupied");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<int>("error");
        QTest::newRow("folder") << true << false << false << 0;
        QTest::newRow("file") << false << false << false << 0;
        QTest::newRow("onto a file") << false << true << false << int(Vexa::ERR_FILE_ALREADY_EXISTS);
        QTest::newRow("onto a folder") << true << true << false << int(Vexa::ERR_FOLDER_ALREADY_EXISTS);
        QTest::newRow("over a file") << false << true << true << 0;
    }

    void moveOutOfTheTrash()
    {
        QFETCH(bool, folder);
        QFETCH(bool, occupied);
        QFETCH(bool, overwrite);
        QFETCH(int, error);
        if (folder) {
            QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("item/sub"))));
            QVERIFY(writeFile(m_dir->path(QStringLiteral("item/sub/f")), "inside"));
        } else {
            QVERIFY(writeFile(m_dir->path(QStringLiteral("item")), "inside"));
        }
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("item"))), 0);
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("elsewhere"))));
        const QString target = m_dir->path(QStringLiteral("elsewhere/moved"));
        if (occupied) {
            if (folder) {
                // The folder in the way has a "sub" but no "f" in it. If the move merged the two
                // folders instead of refusing, "f" would show up there.
                QVERIFY(QDir().mkpath(target + QStringLiteral("/sub")));
            } else {
                QVERIFY(writeFile(target, "there"));
            }
        }
        const Vexa::JobFlags flags = overwrite ? Vexa::JobFlags(Vexa::HideProgress | Vexa::OverwriteDestination) : Vexa::HideProgress;
        QCOMPARE(runToEnd(Vexa::file_move(trashUrl(QStringLiteral("item")), QUrl::fromLocalFile(target), -1, flags)), error);
        // The file that tells the outcome: for a folder it is the one two levels down, so a
        // success also shows that the content came along.
        const QString inside = folder ? target + QStringLiteral("/sub/f") : target;
        if (error == 0) {
            QCOMPARE(readFile(inside), QByteArray("inside"));
            QVERIFY(trashEntries(QStringLiteral("files")).isEmpty());
            QVERIFY(trashEntries(QStringLiteral("info")).isEmpty());
            QCOMPARE(trashStatusEmpty(), QStringLiteral("true"));
        } else {
            // For a refused folder the result is empty, because "sub/f" must not have appeared;
            // for a refused file the old content "there" must remain. The item keeps both of its
            // halves in the trash.
            QCOMPARE(readFile(inside), folder ? QByteArray() : QByteArray("there"));
            QVERIFY(QFileInfo::exists(trashFile(QStringLiteral("item"))));
            QVERIFY(QFileInfo::exists(trashInfoFile(QStringLiteral("item"))));
        }
    }

    // Two ways of not being there give the same error: a name the trash has never held, and a name
    // for which only the info file is left.
    void restoreOfAnItemGoneFails()
    {
        QCOMPARE(runToEnd(Vexa::restoreFromTrash({ trashUrl(QStringLiteral("never")) }, Vexa::HideProgress)), int(Vexa::ERR_DOES_NOT_EXIST));
        // An info file without its item is no item either.
        QVERIFY(plantTrashItem(QStringLiteral("half"), "[Trash Info]\nPath=" + QFile::encodeName(m_dir->path(QStringLiteral("half"))) + "\n"));
        // plantTrashItem() sets up both halves, and taking away the item leaves an info file whose
        // Path is perfectly usable. The error must come from the missing item.
        QVERIFY(QFile::remove(trashFile(QStringLiteral("half"))));
        QCOMPARE(runToEnd(Vexa::restoreFromTrash({ trashUrl(QStringLiteral("half")) }, Vexa::HideProgress)), int(Vexa::ERR_DOES_NOT_EXIST));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("half"))));
    }

    void restoreRefusesAnOriginalPathThatIsNotOne_data()
    {
        // "@" stands for the encoded path of the test folder, which is known only when the test
        // runs. The second column is the file that would appear if the value were accepted after
        // all: "@/sub/../escaped" would tidy up to "escaped", and "@/escaped%00x" would end at the
        // zero byte as a C string. It is empty where there is no such name to look for.
        QTest::addColumn<QByteArray>("pathValue");
        QTest::addColumn<QString>("mustNotExist"); // below the test folder

        QTest::newRow("relative") << QByteArray("escaped") << QStringLiteral("escaped");
        QTest::newRow("dot dot") << QByteArray("@/sub/../escaped") << QStringLiteral("escaped");
        QTest::newRow("encoded dot dot") << QByteArray("@/sub/%2E%2E/escaped") << QStringLiteral("escaped");
        QTest::newRow("dot") << QByteArray("@/./escaped") << QStringLiteral("escaped");
        QTest::newRow("bad escape") << QByteArray("@/escaped%zz") << QStringLiteral("escaped%zz");
        QTest::newRow("cut escape") << QByteArray("@/escaped%4") << QStringLiteral("escaped%4");
        QTest::newRow("nul") << QByteArray("@/escaped%00x") << QStringLiteral("escaped");
        QTest::newRow("folder") << QByteArray("@/") << QString();
        QTest::newRow("no path") << QByteArray() << QString();
    }

    // The info file can come from any program, so its Path is checked before it is used. A value
    // that is relative, has "." or ".." parts, is wrongly escaped, contains a zero byte, names no
    // file or is missing makes the restore fail, with the item left in the trash.
    void restoreRefusesAnOriginalPathThatIsNotOne()
    {
        QFETCH(QByteArray, pathValue);
        QFETCH(QString, mustNotExist);
        pathValue.replace('@', QFile::encodeName(m_dir->path()).toPercentEncoding("/"));
        // An empty value leaves out the whole Path line instead of writing one without a value.
        const QByteArray info = "[Trash Info]\n" + (pathValue.isEmpty() ? QByteArray() : "Path=" + pathValue + "\n") + "DeletionDate=2024-05-01T10:00:00\n";
        QVERIFY(plantTrashItem(QStringLiteral("planted"), info));

        auto job = owned(Vexa::restoreFromTrash({ trashUrl(QStringLiteral("planted")) }, Vexa::HideProgress));
        QCOMPARE(runToEnd(job.get()), int(Vexa::ERR_WORKER_DEFINED));
        QCOMPARE(readFile(trashFile(QStringLiteral("planted"))), QByteArray("planted"));
        if (!mustNotExist.isEmpty()) {
            QVERIFY(!QFileInfo::exists(m_dir->path(mustNotExist)));
            // The folder "sub" must not have been created either: the refusal has to come before
            // missing parent folders are made, as they would be for a valid path.
            QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("sub"))));
        }
        // A relative value could also be taken as relative to the trash folder or to its "files"
        // folder, so both places are checked as well.
        QVERIFY(!QFileInfo::exists(trashDir() + QStringLiteral("/escaped")));
        QVERIFY(!QFileInfo::exists(trashDir() + QStringLiteral("/files/escaped")));
    }

    void emptyTheTrash()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("folder/sub"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("folder/sub/f")), "f"));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("file")), "file"));
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("folder"))), 0);
        QCOMPARE(moveToTrash(m_dir->path(QStringLiteral("file"))), 0);
        QCOMPARE(trashStatusEmpty(), QStringLiteral("false"));

        QCOMPARE(runToEnd(Vexa::emptyTrash()), 0);
        // Only the content goes. The "files" folder itself stays, ready for the next item.
        QVERIFY(QFileInfo(trashDir() + QStringLiteral("/files")).isDir());
        QVERIFY(trashEntries(QStringLiteral("files")).isEmpty());
        QVERIFY(trashEntries(QStringLiteral("info")).isEmpty());
        QCOMPARE(trashStatusEmpty(), QStringLiteral("true"));
    }

    void emptyingNeverFollowsALink_data()
    {
        QTest::addColumn<bool>("top");
        QTest::newRow("trashed link") << true;
        QTest::newRow("link inside a trashed folder") << false;
    }

    // The link to "precious" is either the trashed item itself or lies inside a trashed folder.
    // The two rows reach the link at different depths of the removal, and in both the link must go
    // while the tree behind it stays whole.
    void emptyingNeverFollowsALink()
    {
        QFETCH(bool, top);
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("precious/deeper"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("precious/deeper/keep.txt")), "keep"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("holder"))));
        const QString link = top ? m_dir->path(QStringLiteral("link")) : m_dir->path(QStringLiteral("holder/link"));
        QVERIFY(QFile::link(m_dir->path(QStringLiteral("precious")), link));
        // In the second row the folder around the link is trashed, not the link.
        QCOMPARE(moveToTrash(top ? link : m_dir->path(QStringLiteral("holder"))), 0);

        QCOMPARE(runToEnd(Vexa::emptyTrash()), 0);
        QVERIFY(trashEntries(QStringLiteral("files")).isEmpty());
        QCOMPARE(readFile(m_dir->path(QStringLiteral("precious/deeper/keep.txt"))), QByteArray("keep"));
    }

    // Nothing to delete is no error. The job ends with 0, and the status reads as empty
    // afterwards.
    void emptyAnEmptyTrash()
    {
        QCOMPARE(runToEnd(Vexa::emptyTrash()), 0);
        QCOMPARE(trashStatusEmpty(), QStringLiteral("true"));
    }
};

// Supplies a main() with a QCoreApplication, so the test needs no display. The class is defined in
// this source file, which is why the moc output is included below it.
QTEST_GUILESS_MAIN(TrashWorkerTest)

#include "trashworkertest.moc"
