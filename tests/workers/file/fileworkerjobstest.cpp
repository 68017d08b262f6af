/*
    The "file" worker as applications reach it: through list, stat and
    transfer jobs, with the worker running as a process of the launcher.
*/
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "listjob.h"
#include "recordingjob.h"
#include "statjob.h"
#include "testfolder.h"
#include "transferjob.h"
#include "vfileitem.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Milliseconds. It bounds the wait for a worker that hangs; a passing run goes on as soon as the
// result arrives.
constexpr int s_timeout = 30000;

using VexaTest::owned;
using VexaTest::runToEnd;

// fillRange() writes whole 32-bit words, so size has to be a multiple of 4: of 10 bytes the last 2
// would stay unset. Both sizes used here, 10,000,000 and 3,145,728, are multiples.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Takes the path as bytes and calls the system directly, since a QString cannot carry a name such
// as "\xff". A short write counts as a failure, and close() stands first in the last condition so
// that it runs either way.
bool writeFileBytes(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}
} // namespace

class FileWorkerJobsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VexaTest::TestFolder> m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Read once, at the first worker of the process.
        qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    }

    void init()
    {
        m_dir = std::make_unique<VexaTest::TestFolder>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // Comes before the folder is deleted, so that no worker is still busy in it. If it fails,
        // QVERIFY returns and the folder stays until the next init() replaces it.
        QVERIFY(VexaTest::resetSchedulerAndWait());
        m_dir.reset();
    }

    void namesThatAreNoText()
    {
        // Read as UTF-8, the first two names both become two replacement characters, and "\xff"
        // and "\xfe" both become one. The contents all differ, so they tell which file was really
        // reached.
        const QList<QPair<QByteArray, QByteArray>> files { { "\xff\xfe", "first" }, { "\xef\xbf\xbd\xef\xbf\xbd", "second!" }, { "\xff", "ff" },
            { "\xfe", "fe-fe" }, { "plain", "plain text" } };
        const QByteArray base = QFile::encodeName(m_dir->path());
        for (const auto &[name, content] : files) {
            QVERIFY(writeFileBytes(base + '/' + name, content));
        }

        const QUrl folder = QUrl::fromLocalFile(m_dir->path());
        const auto list = owned(Vexa::listDir(folder, Vexa::HideProgress));
        VFileItemList items;
        // Folders are left out, which also drops "." and "..", so the count can be compared with
        // the files written above.
        connect(list.get(), &Vexa::ListJob::entries, this, [&items, folder](Vexa::Job *, const Vexa::UDSEntryList &entries) {
            for (const Vexa::UDSEntry &entry : entries) {
                if (!entry.isDir()) {
                    items.append(VFileItem(entry, folder, false, true));
                }
            }
        });
        QCOMPARE(runToEnd(list.get()), 0);
        QCOMPARE(items.size(), files.size());

        // Sets drop duplicates: if two items led to the same URL or the same file, fewer than five
        // entries would be left.
        QSet<QByteArray> contents;
        QSet<QUrl> urls;
        for (const VFileItem &item : std::as_const(items)) {
            const QUrl url = item.url();
            urls.insert(url);
            const auto stat = owned(Vexa::stat(url, Vexa::HideProgress));
            QCOMPARE(runToEnd(stat.get()), 0);
            const auto get = owned(Vexa::get(url, Vexa::NoReload, Vexa::HideProgress));
            QByteArray received;
            connect(get.get(), &Vexa::TransferJob::data, this, [&received](Vexa::Job *, const QByteArray &data) { received += data; });
            QCOMPARE(runToEnd(get.get()), 0);
            QCOMPARE(stat->statResult().numberValue(Vexa::UDSEntry::UDS_SIZE), qint64(received.size()));
            QCOMPARE(item.size(), Vexa::filesize_t(received.size()));
            contents.insert(received);
        }
        QCOMPARE(urls.size(), files.size());
        QSet<QByteArray> expected;
        for (const auto &file : files) {
            expected.insert(file.second);
        }
        QCOMPARE(contents, expected);
    }

    void cancelledPutKeepsTheOriginal_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("overwriting") << true;
        QTest::newRow("new file") << false;
    }

    void cancelledPutKeepsTheOriginal()
    {
        QFETCH(bool, exists);
        const QString path = m_dir->path(QStringLiteral("target"));
        // The original is longer than the 3,145,728 bytes sent later, so a destination written in
        // part would differ from it in length as well.
        const QByteArray original = randomBytes(10 * 1000 * 1000);
        if (exists) {
            QVERIFY(writeFileBytes(QFile::encodeName(path), original));
        }

        Vexa::TransferJob *job = Vexa::put(QUrl::fromLocalFile(path), -1, Vexa::HideProgress | (exists ? Vexa::OverwriteDestination : Vexa::DefaultFlags));
        QSignalSpy result(job, &VJob::result);
        int error = -1;
        // The error is copied while the job is still emitting; nothing touches the job once the
        // wait below is over.
        connect(job, &VJob::result, this, [&error](VJob *ended) { error = ended->error(); });
        // Answered from here, so that the second request is left open: an
        // empty answer would end the upload.
        job->setAsyncDataEnabled(true);
        int requests = 0;
        connect(job, &Vexa::TransferJob::dataReq, this, [&requests, job](Vexa::Job *, QByteArray &) {
            // The second request says that the first block was written.
            if (++requests == 1) {
                job->sendAsyncData(randomBytes(3 * 1024 * 1024));
            } else {
                // Killed from the event loop and not inside the signal that the job is still
                // emitting. With the job as context the call is dropped if the job goes first.
                // EmitResult is needed because the spy waits for the result signal.
                QTimer::singleShot(0, job, [job] { job->kill(VJob::EmitResult); });
            }
        });
        QVERIFY(result.wait(s_timeout));
        QCOMPARE(requests, 2);
        QCOMPARE(error, int(VJob::KilledJobError));
        // The worker is gone with its job.
        QVERIFY(VexaTest::resetSchedulerAndWait());

        if (exists) {
            QVERIFY(VexaTest::readFile(path) == original);
        } else {
            QVERIFY(!QFile::exists(path));
        }
    }
};

QTEST_GUILESS_MAIN(FileWorkerJobsTest)
#include "fileworkerjobstest.moc"
