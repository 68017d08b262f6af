/*
    The batch rename job through the real "file" worker: numbered names from
    one pattern, one move after the other, each file keeping its suffix.
*/
#include "batchrenamejob.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace VexaTest;

// Gives each test a fresh folder through init() and compares what the job reports, its signals,
// amounts and error code, with what is on disk.
class BatchRenameJobTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VexaTest::TestFolder> m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Set here because initTestCase() runs before the first job is started.
        qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    }

    void init()
    {
        m_dir = std::make_unique<VexaTest::TestFolder>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // The scheduler is reset while the folder still exists, so that no worker loses its files
        // from under it.
        QVERIFY(resetSchedulerAndWait());
        m_dir.reset();
    }

    void renames_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("padded run") << QStringList({ QStringLiteral("a.jpg"), QStringLiteral("b.png") }) << QStringLiteral("photo###") << 1
                                    << QStringList({ QStringLiteral("photo001.jpg"), QStringLiteral("photo002.png") });
        // The run of placeholders gives a minimum width, not a maximum: from 9 on, a single #
        // yields 9, 10 and 11.
        QTest::newRow("longer than the run") << QStringList({ QStringLiteral("x.txt"), QStringLiteral("y.txt"), QStringLiteral("z.txt") })
                                             << QStringLiteral("p#") << 9
                                             << QStringList({ QStringLiteral("p9.txt"), QStringLiteral("p10.txt"), QStringLiteral("p11.txt") });
        // With two separate runs no number is put in their place. The names are left as they are
        // when the suffixes alone keep them apart, as a#b#.png and a#b#.jpg do.
        QTest::newRow("two runs, suffixes differ") << QStringList({ QStringLiteral("x.png"), QStringLiteral("y.jpg") }) << QStringLiteral("a#b#") << 1
                                                   << QStringList({ QStringLiteral("a#b#.png"), QStringLiteral("a#b#.jpg") });
        // The same pattern with equal suffixes would give one name twice, so the number goes to
        // the end of the name: a#b#1.png and a#b#2.png.
        QTest::newRow("two runs, one suffix") << QStringList({ QStringLiteral("x.png"), QStringLiteral("y.png") }) << QStringLiteral("a#b#") << 1
                                              << QStringList({ QStringLiteral("a#b#1.png"), QStringLiteral("a#b#2.png") });
        // A slash would name another folder; it turns into the fraction slash U+2044, and the file
        // stays where it is.
        QTest::newRow("slash") << QStringList({ QStringLiteral("x.txt") }) << QStringLiteral("a/b#") << 4 << QStringList({ QStringLiteral("a\u2044b4.txt") });
        // 7 padded to the two placeholders gives 07, and nothing is appended as the source has no
        // suffix.
        QTest::newRow("no known suffix") << QStringList({ QStringLiteral("plain") }) << QStringLiteral("n##") << 7 << QStringList({ QStringLiteral("n07") });
    }

    void renames()
    {
        QFETCH(QStringList, sources);
        QFETCH(QString, pattern);
        QFETCH(int, index);
        QFETCH(QStringList, expected);

        QList<QUrl> urls;
        for (const QString &name : sources) {
            // Each file holds its own old name, so the content shows after the move which source
            // ended up under which new name.
            QVERIFY(writeFile(m_dir->path(name), name.toUtf8()));
            urls.append(QUrl::fromLocalFile(m_dir->path(name)));
        }
        auto job = owned(Vexa::batchRename(urls, pattern, index, QLatin1Char('#'), Vexa::HideProgress));
        QSignalSpy renamed(job.get(), &Vexa::BatchRenameJob::fileRenamed);
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(renamed.size(), sources.size());
        for (int i = 0; i < sources.size(); ++i) {
            // The signals come in the order of the sources, each with the old URL first and the
            // new one second.
            QCOMPARE(renamed.at(i).at(0).toUrl(), urls.at(i));
            QCOMPARE(renamed.at(i).at(1).toUrl().toLocalFile(), m_dir->path(expected.at(i)));
            QVERIFY(!QFileInfo::exists(m_dir->path(sources.at(i))));
            QCOMPARE(readFile(m_dir->path(expected.at(i))), sources.at(i).toUtf8());
        }
        QCOMPARE(job->totalAmount(VJob::Items), qulonglong(sources.size()));
        QCOMPARE(job->processedAmount(VJob::Items), qulonglong(sources.size()));
    }

    void aFailedMoveEndsTheJob()
    {
        // Without a placeholder both files aim at one name: the second move meets the first.
        QVERIFY(writeFile(m_dir->path(QStringLiteral("x.txt")), "x"));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("y.txt")), "y"));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("z.txt")), "z"));
        const QList<QUrl> urls = { QUrl::fromLocalFile(m_dir->path(QStringLiteral("x.txt"))), QUrl::fromLocalFile(m_dir->path(QStringLiteral("y.txt"))),
            QUrl::fromLocalFile(m_dir->path(QStringLiteral("z.txt"))) };
        auto job = owned(Vexa::batchRename(urls, QStringLiteral("same"), 1, QLatin1Char('#'), Vexa::HideProgress));
        QSignalSpy renamed(job.get(), &Vexa::BatchRenameJob::fileRenamed);
        QCOMPARE(runToEnd(job.get()), int(Vexa::ERR_FILE_ALREADY_EXISTS));
        // The first move stays done when the second fails, and z.txt, the third, is left under its
        // old name.
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(readFile(m_dir->path(QStringLiteral("same.txt"))), QByteArray("x"));
        QCOMPARE(readFile(m_dir->path(QStringLiteral("y.txt"))), QByteArray("y"));
        QCOMPARE(readFile(m_dir->path(QStringLiteral("z.txt"))), QByteArray("z"));
        // The failed item does not count as processed: one of three.
        QCOMPARE(job->processedAmount(VJob::Items), 1ULL);
    }

    void emptyListEndsAtOnce()
    {
        // With nothing to rename the job still has to finish with a result, not wait for a first
        // move.
        auto job = owned(Vexa::batchRename({}, QStringLiteral("p#"), 1, QLatin1Char('#'), Vexa::HideProgress));
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(job->totalAmount(VJob::Items), 0ULL);
    }
};

QTEST_GUILESS_MAIN(BatchRenameJobTest)

#include "batchrenamejobtest.moc"
