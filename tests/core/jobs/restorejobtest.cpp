/*
    The restore job against the real "trash" worker: one restore command per
    item, strictly one after another, stopping at the first failure.
*/
#include "restorejob.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"
#include "trashtesthelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace VexaTest;

// Each test plants items in the trash whose original paths lie in a fresh folder, restores them
// with one job and then checks both sides: the files back in the folder and the entries left in
// the trash. Each item contains its own name, so a file's content tells which item it came from.
class RestoreJobTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VexaTest::TestFolder> m_dir;

    // An item trashed from @p name below the test folder, as another program leaves it.
    bool plant(const QString &name)
    {
        // The path is percent-encoded except for its slashes, so "/a b/one" is written as
        // "/a%20b/one".
        const QByteArray info = "[Trash Info]\nPath=" + QFile::encodeName(m_dir->path(name)).toPercentEncoding("/") + "\nDeletionDate=2024-05-01T10:00:00\n";
        return plantTrashItem(name, info, name.toUtf8());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the first job, so that it is in place when the first worker is made.
        qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    }

    void init()
    {
        m_dir = std::make_unique<VexaTest::TestFolder>();
        QVERIFY(m_dir->isValid());
        // The trash outlives a test, and leftovers would show up in the entry lists compared
        // below.
        clearTrash();
    }

    void cleanup()
    {
        QVERIFY(resetSchedulerAndWait());
        // The folder goes only after the scheduler has been reset, so no worker is still busy in
        // it.
        m_dir.reset();
    }

    void restoresEachInTurn()
    {
        const QStringList names = { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") };
        QList<QUrl> urls;
        for (const QString &name : names) {
            QVERIFY(plant(name));
            urls.append(trashUrl(name));
        }
        auto job = owned(Vexa::restoreFromTrash(urls, Vexa::HideProgress));
        QList<qulonglong> processed;
        QList<int> running;
        connect(job.get(), &VJob::processedAmountChanged, this, [&](VJob *, VJob::Unit unit, qulonglong amount) {
            if (unit == VJob::Files) {
                processed.append(amount);
                // Taken at the moment of each report, as the number of subjobs afterwards would
                // say nothing about how many ran together.
                running.append(int(job->subjobs().size()));
            }
        });
        QSignalSpy percent(job.get(), &VJob::percentChanged);
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(job->totalAmount(VJob::Files), 3ULL);
        QCOMPARE(processed, QList<qulonglong>({ 1, 2, 3 }));
        // No two restores overlap. The third 1 is the last restore itself, still registered while
        // its completion is counted.
        QCOMPARE(running, QList<int>({ 1, 1, 1 }));
        QCOMPARE(percent.last().at(1).toULongLong(), 100ULL);
        for (const QString &name : names) {
            QCOMPARE(readFile(m_dir->path(name)), name.toUtf8());
        }
        QVERIFY(trashEntries(QStringLiteral("files")).isEmpty());
    }

    void stopsAtTheFirstFailure()
    {
        QVERIFY(plant(QStringLiteral("one")));
        QVERIFY(plant(QStringLiteral("two")));
        QVERIFY(plant(QStringLiteral("three")));
        // Something already stands where the second one goes back to.
        QVERIFY(writeFile(m_dir->path(QStringLiteral("two")), "in the way"));

        const QList<QUrl> urls = { trashUrl(QStringLiteral("one")), trashUrl(QStringLiteral("two")), trashUrl(QStringLiteral("three")) };
        auto job = owned(Vexa::restoreFromTrash(urls, Vexa::HideProgress));
        QCOMPARE(runToEnd(job.get()), int(Vexa::ERR_FILE_ALREADY_EXISTS));
        QVERIFY(job->errorText().contains(m_dir->path(QStringLiteral("two"))));
        // The failed item counts as processed too: one restored plus one failed gives 2, and the
        // third is not reached.
        QCOMPARE(job->processedAmount(VJob::Files), 2ULL);
        QCOMPARE(readFile(m_dir->path(QStringLiteral("one"))), QByteArray("one"));
        QCOMPARE(readFile(m_dir->path(QStringLiteral("two"))), QByteArray("in the way"));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("three"))));
        // The failed item stays in the trash next to the untried one, both with their info files.
        // The expected names are in alphabetical order.
        QCOMPARE(trashEntries(QStringLiteral("files")), QStringList({ QStringLiteral("three"), QStringLiteral("two") }));
        QCOMPARE(trashEntries(QStringLiteral("info")), QStringList({ QStringLiteral("three.trashinfo"), QStringLiteral("two.trashinfo") }));
    }

    void emptyListEndsAtOnce()
    {
        auto job = owned(Vexa::restoreFromTrash({}, Vexa::HideProgress));
        QCOMPARE(runToEnd(job.get()), 0);
        // With no item there is nothing to start, yet the job still has to finish, without error
        // and with a total of zero.
        QCOMPARE(job->totalAmount(VJob::Files), 0ULL);
    }
};

QTEST_GUILESS_MAIN(RestoreJobTest)

#include "restorejobtest.moc"
