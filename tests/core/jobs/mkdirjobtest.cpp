/*
    The make-directory, free space and empty-trash jobs end to end through
    the "file" worker and the steerable "vexatest" worker.
*/
#include "mkdirjob.h"
#include "commands_p.h"
#include "emptytrashjob.h"
#include "errorcode.h"
#include "filesystemfreespacejob.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"
#include "simplejob_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using VexaTest::owned;
using VexaTest::runToEnd;

// Covers three small jobs that each send one request to a worker. The "file" worker shows the real
// effect on disk, and the "vexatest" worker gives sizes and errors that a real file system would
// not deliver on demand. Jobs that are inspected before or after the run are held through owned(),
// the others go straight into runToEnd().
class MkdirJobTest : public QObject
{
    Q_OBJECT

private:
    VexaTest::TestFolder m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void mkdirCreatesOnceWithPermissions()
    {
        const QUrl url = QUrl::fromLocalFile(m_dir.path(QStringLiteral("made")));
        QCOMPARE(runToEnd(Vexa::mkdir(url, 0700)), 0);
        const QFileInfo info(url.toLocalFile());
        QVERIFY(info.isDir());
        // Only five bits are compared: the three of the owner must be set, and reading by group
        // and others must be off. With a usual umask such as 022 a folder made with default
        // permissions would be readable by both, so an ignored 0700 shows up here.
        QCOMPARE(int(info.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ReadGroup)),
            int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // The same path again: an existing folder is an error for this job, unlike for mkpath,
        // which carries on.
        QCOMPARE(runToEnd(Vexa::mkdir(url)), int(Vexa::ERR_FOLDER_ALREADY_EXISTS));
    }

    void mkdirWithoutParentFails()
    {
        // Neither "no" nor "such" exists, and this job must not create missing parents on the way.
        const QUrl url = QUrl::fromLocalFile(m_dir.path(QStringLiteral("no/such/parent")));
        const int error = runToEnd(Vexa::mkdir(url));
        QVERIFY(error > 0);
        QVERIFY(!QFileInfo::exists(url.toLocalFile()));
    }

    void freeSpaceOfLocalFileSystem()
    {
        const auto job = owned(Vexa::fileSystemFreeSpace(QUrl::fromLocalFile(m_dir.path())));
        // Until an answer arrives both sizes hold the largest possible value, so an unasked job
        // cannot be mistaken for a full disk. After a failure they are 0 instead, as the tests
        // below expect.
        QCOMPARE(job->size(), std::numeric_limits<Vexa::filesize_t>::max());
        QCOMPARE(job->availableSize(), std::numeric_limits<Vexa::filesize_t>::max());
        QCOMPARE(runToEnd(job.get()), 0);
        QVERIFY(job->size() > 0);
        // Also catches an available size left at its starting value next to a real total.
        QVERIFY(job->availableSize() <= job->size());
    }

    void freeSpaceFromWorker_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("error");
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<qulonglong>("available");

        // The total does not fit into 32 bits: cut down to them, 9000000000 would arrive as
        // 410065408.
        QTest::newRow("both") << QStringLiteral("total=9000000000&available=123") << 0 << 9000000000ULL << 123ULL;
        // A failed worker's values never arrive: its error becomes the unsupported action.
        QTest::newRow("worker error") << QStringLiteral("error=113") << int(Vexa::ERR_UNSUPPORTED_ACTION) << 0ULL << 0ULL;
    }

    void freeSpaceFromWorker()
    {
        QFETCH(QString, query);
        QFETCH(int, error);
        QFETCH(qulonglong, size);
        QFETCH(qulonglong, available);

        const auto job = owned(Vexa::fileSystemFreeSpace(QUrl(QStringLiteral("vexatest:/fs?") + query)));
        QCOMPARE(runToEnd(job.get()), error);
        QCOMPARE(job->size(), size);
        QCOMPARE(job->availableSize(), available);
    }

    // The path does not exist below the test folder, so the real "file" worker fails here, where
    // the row above used an error made to order. Both sizes must drop from their starting value to
    // 0.
    void freeSpaceWithoutAnswerIsUnsupported()
    {
        // A failing worker sends no sizes: the job reports the action as unsupported.
        const auto job = owned(Vexa::fileSystemFreeSpace(QUrl::fromLocalFile(m_dir.path(QStringLiteral("missing/deeper")))));
        QCOMPARE(runToEnd(job.get()), int(Vexa::ERR_UNSUPPORTED_ACTION));
        QCOMPARE(job->size(), 0ULL);
        QCOMPARE(job->availableSize(), 0ULL);
    }

    void emptyTrashAsksTheTrashWorker()
    {
        const auto job = owned(Vexa::emptyTrash());
        // The request is examined before the job runs: a special command to the trash worker, with
        // a single encoded int of 1 as its arguments.
        const Vexa::SimpleJobPrivate *d = Vexa::SimpleJobPrivate::get(job.get());
        QCOMPARE(job->url(), QUrl(QStringLiteral("trash:/")));
        QCOMPARE(d->m_command, int(Vexa::CMD_SPECIAL));
        QCOMPARE(d->m_packedArgs, Vexa::Payload::encode(int(1)));
        QCOMPARE(runToEnd(job.get()), 0);
        // Proof that the request reached the worker. Opening read-only does not create a file, so
        // it succeeds only if the trash configuration is really there.
        const QString trashrc = QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/trashrc");
        QVERIFY(QFile(trashrc).open(QIODevice::ReadOnly));
    }
};

QTEST_GUILESS_MAIN(MkdirJobTest)

#include "mkdirjobtest.moc"
