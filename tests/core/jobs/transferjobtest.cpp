/*
    Transfer jobs end to end: downloads and uploads through the "file" worker,
    failures and data requests through the steerable "vexatest" worker.
*/
#include "transferjob.h"
#include "commands_p.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"
#include "specialjob.h"
#include "transferjob_p.h"
#include "worker.h"
#include "workerthread.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace {
using VexaTest::owned;
using VexaTest::pattern;
using VexaTest::readFile;
using VexaTest::runToEnd;
using VexaTest::writeFile;

/// Answers each data request with the next of @p blocks, then with nothing (the end).
void feed(Vexa::TransferJob *job, QList<QByteArray> blocks)
{
    // The lambda owns its copy of the list, and mutable lets takeFirst() shorten it from one
    // request to the next. With the list used up, data is left as it came, and that empty answer
    // ends the upload. The job is also the context object, so the connection goes with it.
    QObject::connect(job, &Vexa::TransferJob::dataReq, job, [blocks](Vexa::Job *, QByteArray &data) mutable {
        if (!blocks.isEmpty()) {
            data = blocks.takeFirst();
        }
    });
}

/// Whether the process @p pid has ended (a zombie has).
bool processEnded(qint64 pid)
{
    // The state letter follows the process name, which stands in parentheses and may itself
    // contain some, so the last ')' is searched for. In "123 (cat) Z 1" it is at index 8, and the
    // letter two further on, at index 10. A file that can't be opened or has no ')' counts as a
    // process that is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}
} // namespace

class TransferJobTest : public QObject
{
    Q_OBJECT

private:
    VexaTest::TestFolder m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    // Qt Test calls this after each data row too, so every row starts with a scheduler that has
    // been reset.
    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    // The job hands the file over in pieces through data(), and appending them in the order of
    // arrival must give the file again.
    void getReturnsTheSameBytes()
    {
        const QByteArray content = pattern(5 * 1024 * 1024 + 123);
        QVERIFY(writeFile(m_dir.path(QStringLiteral("big")), content));
        const auto job = owned(Vexa::get(QUrl::fromLocalFile(m_dir.path(QStringLiteral("big"))), Vexa::NoReload, Vexa::HideProgress));
        QByteArray received;
        connect(job.get(), &Vexa::TransferJob::data, this, [&received](Vexa::Job *, const QByteArray &data) { received += data; });
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(received.size(), content.size());
        QVERIFY(received == content);
    }

    void getMissingFileFails()
    {
        QCOMPARE(
            runToEnd(Vexa::get(QUrl::fromLocalFile(m_dir.path(QStringLiteral("none"))), Vexa::NoReload, Vexa::HideProgress)), int(Vexa::ERR_DOES_NOT_EXIST));
    }

    // A refused upload and an allowed one differ only in the flag; the error column also decides
    // which content the target must hold in the end.
    void putWritesTheBytes_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<int>("error");

        QTest::newRow("new") << false << false << 0;
        QTest::newRow("existing, no overwrite") << true << false << int(Vexa::ERR_FILE_ALREADY_EXISTS);
        QTest::newRow("existing, overwrite") << true << true << 0;
    }

    // The content goes in two uneven answers, 1,000,000 and 2,145,735 bytes, followed by the empty
    // one from feed(). When the upload is refused, the old content must still be there untouched.
    void putWritesTheBytes()
    {
        QFETCH(bool, exists);
        QFETCH(bool, overwrite);
        QFETCH(int, error);

        const QString target = m_dir.path(QStringLiteral("put-") + QString::fromLatin1(QTest::currentDataTag()));
        const QByteArray old = QByteArrayLiteral("old content");
        if (exists) {
            QVERIFY(writeFile(target, old));
        }
        const QByteArray content = pattern(3 * 1024 * 1024 + 7);
        const Vexa::JobFlags flags = overwrite ? Vexa::JobFlags(Vexa::HideProgress | Vexa::OverwriteDestination) : Vexa::JobFlags(Vexa::HideProgress);
        Vexa::TransferJob *job = Vexa::put(QUrl::fromLocalFile(target), 0644, flags);
        feed(job, { content.left(1000000), content.mid(1000000) });
        QCOMPARE(runToEnd(job), error);
        QVERIFY(readFile(target) == (error ? old : content));
    }

    void oversizedBlockIsSplit()
    {
        // One answer of 20 MiB: the worker gets it in frames of at most 14 MiB, without a second question.
        const QByteArray content = pattern(20 * 1024 * 1024);
        const QString target = m_dir.path(QStringLiteral("huge"));
        Vexa::TransferJob *job = Vexa::put(QUrl::fromLocalFile(target), -1, Vexa::HideProgress);
        int asked = 0;
        connect(job, &Vexa::TransferJob::dataReq, this, [&asked, &content](Vexa::Job *, QByteArray &data) {
            // The first request gets the whole content. The second leaves data empty, which is the
            // end, so exactly two requests are expected however many frames the content took.
            if (asked++ == 0) {
                data = content;
            }
        });
        QCOMPARE(runToEnd(job), 0);
        QCOMPARE(asked, 2);
        QVERIFY(readFile(target) == content);
    }

    void oversizedBodyIsSentWithoutCopies_data()
    {
        QTest::addColumn<bool>("initialData");
        // Several blocks, the last one short.
        QTest::newRow("one answer to the first request") << false;
        QTest::newRow("data given to the job") << true;
    }

    void oversizedBodyIsSentWithoutCopies()
    {
        // The worker gets every byte of a body of several blocks, and each
        // rest still waiting is a view of the one buffer it came in: the rest
        // is never copied again block by block.
        QFETCH(bool, initialData);
        const QByteArray content = pattern(40 * 1024 * 1024 + 5);
        // The job is built through the private class because the test needs a PUT that may carry
        // its data from the start and whose remaining data it can look at.
        Vexa::Payload::Put args;
        args.url = QUrl(QStringLiteral("vexatest:/upload"));
        const auto job
            = owned(Vexa::TransferJobPrivate::newJob(args.url, Vexa::CMD_PUT, args.encode(), initialData ? content : QByteArray(), Vexa::HideProgress));
        int asked = 0;
        // With initial data the job has nothing to ask for but the end, so the handler leaves data
        // empty at once. The count is kept in both cases and compared at the end: 1 with initial
        // data, 2 without.
        connect(job.get(), &Vexa::TransferJob::dataReq, this, [&asked, &content, initialData](Vexa::Job *, QByteArray &data) {
            if (!initialData && asked == 0) {
                data = content;
            }
            ++asked;
        });
        // The bounds of the one buffer. content stays alive and unchanged for the whole test, so
        // these pointers remain valid, and a rest that lies between them is a view and not a copy.
        const char *begin = content.constData();
        const char *end = begin + content.size();
        QList<qsizetype> restSizes;
        bool restsInPlace = true;
        connect(job.get(), &VJob::processedAmountChanged, this, [&](VJob *, VJob::Unit, qulonglong) {
            const QByteArray &rest = Vexa::TransferJobPrivate::get(job.get())->m_staticData;
            restSizes.append(rest.size());
            if (!rest.isEmpty()) {
                const char *at = rest.constData();
                // A copied rest would lie in another buffer, and the built-in < says nothing
                // dependable about pointers into different arrays; std::less orders them in any
                // case. The rest passes if it starts no earlier than begin and ends no later than
                // end.
                restsInPlace = restsInPlace && !std::less<const char *>()(at, begin) && !std::less<const char *>()(end, at + rest.size());
            }
        });
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-size")), QString::number(content.size()));
        QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-sha1")),
            QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex()));
        const qsizetype block = Vexa::TransferJobPrivate::s_maxBlockSize;
        // Three steps are expected: two full blocks and a shorter one. What waits after them is
        // the size less one block, then less two, then nothing.
        QCOMPARE(restSizes, (QList<qsizetype> { content.size() - block, content.size() - 2 * block, 0 }));
        QVERIFY(restsInPlace);
        // Asked only for the end of the data.
        QCOMPARE(asked, initialData ? 1 : 2);
    }

    void putFromDevice_data()
    {
        QTest::addColumn<bool>("async");
        QTest::addColumn<bool>("endedBeforeStart");
        QTest::newRow("on request") << false << false;
        // The job sends what is left, then the end.
        QTest::newRow("asynchronous, read channel finished before the start") << true << true;
        // Nothing but the job's own reading moves a seekable device on: it reads to the end.
        QTest::newRow("asynchronous, seekable") << true << false;
    }

    // The buffer starts with the seven letters of "skipped" and is moved past them, so the target
    // matches only if the job reads from the current position and doesn't rewind.
    void putFromDevice()
    {
        QFETCH(bool, async);
        QFETCH(bool, endedBeforeStart);
        const QByteArray content = pattern(300000);
        QBuffer buffer;
        buffer.setData(QByteArrayLiteral("skipped") + content);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(buffer.seek(7));
        const QString target = m_dir.path(QStringLiteral("device-%1").arg(QLatin1String(QTest::currentDataTag())));
        Vexa::Payload::Put args;
        args.url = QUrl::fromLocalFile(target);
        Vexa::TransferJob *job = Vexa::TransferJobPrivate::newJob(args.url, Vexa::CMD_PUT, args.encode(), &buffer, Vexa::HideProgress);
        job->setAsyncDataEnabled(async);
        if (endedBeforeStart) {
            // Emitted by hand after the job was made but before it runs. The job has to remember
            // the end of the channel and still send the 300,000 bytes that can be read.
            Q_EMIT buffer.readChannelFinished();
        }
        QCOMPARE(runToEnd(job), 0);
        QVERIFY(readFile(target) == content);
    }

    // cat without arguments waits on its input, which stays open here, so the device is neither
    // readable nor at its end. That makes the job turn to dataReq. The second request is left
    // empty, and the upload ends although the process is still running.
    void oversizedAnswerBesideADevice()
    {
        // A device with nothing to give lets the application answer; an answer
        // larger than one block is sent whole before the device is asked again.
        QProcess source;
        source.start(QStringLiteral("cat"), QStringList());
        QVERIFY(source.waitForStarted());
        // Five bytes more than one block, so the answer takes two blocks, the second of five
        // bytes. If the device were asked between them, the rest could get lost or out of order.
        const QByteArray content = pattern(Vexa::TransferJobPrivate::s_maxBlockSize + 5);
        Vexa::Payload::Put args;
        args.url = QUrl(QStringLiteral("vexatest:/upload"));
        const auto job = owned(Vexa::TransferJobPrivate::newJob(args.url, Vexa::CMD_PUT, args.encode(), &source, Vexa::HideProgress));
        bool given = false;
        connect(job.get(), &Vexa::TransferJob::dataReq, this, [&given, &content](Vexa::Job *, QByteArray &data) {
            if (!given) {
                data = content;
                given = true;
            }
        });
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-size")), QString::number(content.size()));
        QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-sha1")),
            QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex()));
        // The end of its input lets cat finish by itself. It is awaited because a QProcess that is
        // destroyed while running kills its process.
        source.closeWriteChannel();
        QTRY_COMPARE(source.state(), QProcess::NotRunning);
    }

    void putFromDeviceDeliveringOverTime_data()
    {
        QTest::addColumn<QString>("worker");
        QTest::addColumn<int>("piece");
        // Pieces smaller than one read, and one burst of many reads while the device stays open.
        QTest::newRow("vexatest, pieces") << QStringLiteral("vexatest") << 30000;
        QTest::newRow("vexatest, burst") << QStringLiteral("vexatest") << 300000;
        QTest::newRow("file, pieces") << QStringLiteral("file") << 30000;
        QTest::newRow("file, burst") << QStringLiteral("file") << 300000;
    }

    // The job isn't started by runToEnd() here: it gets going from the event loop while the
    // progress is being awaited, and the feeder's timer runs in the same loop.
    void putFromDeviceDeliveringOverTime()
    {
        // A sequential device whose bytes arrive while the upload runs: the job must
        // read them as they come, all of them, and end at the device's end.
        QFETCH(QString, worker);
        QFETCH(int, piece);
        const QByteArray content = pattern(300000);
        QProcess source;
        source.start(QStringLiteral("cat"), QStringList());
        QVERIFY(source.waitForStarted());

        const QString target = m_dir.path(QStringLiteral("piecewise-%1-%2").arg(worker).arg(piece));
        Vexa::Payload::Put args;
        args.url = worker == QLatin1String("file") ? QUrl::fromLocalFile(target) : QUrl(QStringLiteral("vexatest:/upload"));
        const auto job = owned(Vexa::TransferJobPrivate::newJob(args.url, Vexa::CMD_PUT, args.encode(), &source, Vexa::HideProgress));
        job->setAsyncDataEnabled(true);

        qsizetype written = 0;
        QTimer feeder;
        feeder.setInterval(5);
        // A piece of 30,000 bytes takes ten ticks, one of 300,000 a single tick. mid() cuts a last
        // piece that would reach past the end, and the timer stops once everything has been handed
        // to the process.
        connect(&feeder, &QTimer::timeout, this, [&]() {
            source.write(content.mid(written, piece));
            written += piece;
            if (written >= content.size()) {
                feeder.stop();
            }
        });
        feeder.start();
        // Everything is sent before the device ends.
        QTRY_COMPARE_WITH_TIMEOUT(job->processedAmount(VJob::Bytes), qulonglong(content.size()), VexaTest::s_jobTimeout);
        // Closed only after the job has counted all bytes, which proves they were read while the
        // device was open. cat then sees the end of its input, and its own end is what lets the
        // job finish.
        source.closeWriteChannel();

        QCOMPARE(runToEnd(job.get()), 0);
        if (worker == QLatin1String("file")) {
            QCOMPARE(readFile(target).size(), content.size());
            QVERIFY(readFile(target) == content);
        } else {
            QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-size")), QString::number(content.size()));
            QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-sha1")),
                QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex()));
        }
        QCOMPARE(job->processedAmount(VJob::Bytes), qulonglong(content.size()));
        QTRY_COMPARE(source.state(), QProcess::NotRunning);
    }

    void resumeWithoutAReceiver_data()
    {
        QTest::addColumn<bool>("partial");
        // The worker offers the size of what is there; nobody listens to canResume, so the job accepts.
        QTest::newRow("onto the destination") << false;
        QTest::newRow("onto its partial file") << true;
    }

    // The old bytes are binary and the rest is base64 text, 93,336 characters from 70,000 bytes,
    // so a rest written over the old bytes or in the wrong order would show. feed() gives the rest
    // alone: the job must not expect what is already there. In both rows the whole ends up under
    // the destination's name, with no partial file beside it.
    void resumeWithoutAReceiver()
    {
        QFETCH(bool, partial);
        const QString target = m_dir.path(QStringLiteral("resumed-%1").arg(partial));
        const QByteArray old = pattern(100000);
        const QByteArray rest = pattern(70000).toBase64();
        QVERIFY(writeFile(partial ? target + QStringLiteral(".part") : target, old));
        Vexa::TransferJob *job = Vexa::put(QUrl::fromLocalFile(target), -1, Vexa::ResumeTransfer | Vexa::HideProgress);
        feed(job, { rest });
        QCOMPARE(runToEnd(job, 15000), 0);
        QVERIFY(readFile(target) == old + rest);
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

    // The worker reports the answer to its offer as an info message, and the text "0" stands for a
    // refusal. The job itself still ends without error.
    void resumeOfferToAnotherJobIsRefused()
    {
        // Only an upload made with ResumeTransfer takes up an offer nobody listens to.
        auto *job = new Vexa::SpecialJob(QUrl(QStringLiteral("vexatest:/x")), QByteArrayLiteral("resume=100"));
        QSignalSpy info(job, &VJob::infoMessage);
        QCOMPARE(runToEnd(job, 15000), 0);
        QCOMPARE(info.count(), 1);
        QCOMPARE(info.at(0).at(1).toString(), QStringLiteral("0"));
    }

    void killDuringResumeQuestionKeepsThePartial()
    {
        // The job goes while its worker waits for the answer: the worker stops
        // where it is, and neither the partial file nor the destination is touched.
        const QString target = m_dir.path(QStringLiteral("killed-resume"));
        const QString partial = target + QStringLiteral(".part");
        const QByteArray old = pattern(100000);
        QVERIFY(writeFile(partial, old));
        Vexa::TransferJob *job = Vexa::put(QUrl::fromLocalFile(target), -1, Vexa::ResumeTransfer | Vexa::HideProgress);
        bool asked = false;
        Vexa::filesize_t offered = 0;
        // A QPointer, because the thread object may be deleted while the test waits; null then
        // counts as ended.
        QPointer<QThread> thread;
        qint64 pid = 0;
        connect(job, &Vexa::TransferJob::canResume, this, [&](Vexa::Job *job, Vexa::filesize_t offset) {
            asked = true;
            offered = offset;
            // Worker, thread and process id are taken while the job is still waiting with its
            // worker; after the kill it may have none to ask.
            Vexa::Worker *worker = Vexa::TransferJobPrivate::get(static_cast<Vexa::TransferJob *>(job))->m_worker;
            thread = worker->workerThread();
            pid = worker->workerPid();
            // Queued, so that the job is killed after its own signal has returned and not in the
            // middle of emitting it.
            QMetaObject::invokeMethod(
                job, [job]() { job->kill(); }, Qt::QueuedConnection);
        });
        QTRY_VERIFY_WITH_TIMEOUT(asked, VexaTest::s_jobTimeout);
        QCOMPARE(offered, Vexa::filesize_t(old.size()));
        // A process id means the worker is a process of its own; otherwise it runs in a thread.
        // The files are looked at only after it has ended, since a worker still running could
        // change them after the check.
        if (pid > 0) {
            QTRY_VERIFY_WITH_TIMEOUT(processEnded(pid), VexaTest::s_jobTimeout);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(thread.isNull() || thread->isFinished(), VexaTest::s_jobTimeout);
        }
        QVERIFY(readFile(partial) == old);
        QVERIFY(!QFile::exists(target));
    }

    // The 13 bytes sent before the worker has asked must not count: the worker has to report
    // 100,000 bytes, not 100,013, and the checksum and the progress must agree.
    void asyncDataWithoutRequestIsDropped()
    {
        const QByteArray content = pattern(100000);
        Vexa::TransferJob *job = Vexa::put(QUrl(QStringLiteral("vexatest:/upload")), -1, Vexa::HideProgress);
        job->setAsyncDataEnabled(true);
        job->sendAsyncData(QByteArrayLiteral("not asked for"));
        int asked = 0;
        // The slot leaves its data parameter alone and answers through sendAsyncData() from the
        // event loop, after the signal has returned. The first request brings the content, the
        // next an empty block, which ends the upload.
        connect(job, &Vexa::TransferJob::dataReq, this, [&asked, &content](Vexa::Job *job, QByteArray &) {
            const QByteArray block = asked++ == 0 ? content : QByteArray();
            QMetaObject::invokeMethod(
                job, [job, block]() { static_cast<Vexa::TransferJob *>(job)->sendAsyncData(block); }, Qt::QueuedConnection);
        });
        // The job has to survive its end because its metadata and progress are read afterwards.
        // Without automatic deletion, the unique_ptr is its sole owner.
        job->setAutoDelete(false);
        const std::unique_ptr<Vexa::TransferJob> keep(job);
        QCOMPARE(runToEnd(job), 0);
        QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-size")), QString::number(content.size()));
        QCOMPARE(job->queryMetaData(QStringLiteral("vexatest-received-sha1")),
            QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex()));
        QCOMPARE(job->processedAmount(VJob::Bytes), qulonglong(content.size()));
    }

    void failureMidTransferIsAnError_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("error after data") << QStringLiteral("size=300000&block=10000&error=128");
        QTest::newRow("worker vanishes after data") << QStringLiteral("size=300000&block=10000&die=1");
    }

    // Both rows announce 300,000 bytes in blocks of 10,000 and break off. Any positive error code
    // will do, but some data must have come first, otherwise the failure wasn't in the middle of
    // the transfer.
    void failureMidTransferIsAnError()
    {
        QFETCH(QString, query);
        Vexa::TransferJob *job = Vexa::get(QUrl(QStringLiteral("vexatest:/x?") + query), Vexa::NoReload, Vexa::HideProgress);
        qint64 received = 0;
        connect(job, &Vexa::TransferJob::data, this, [&received](Vexa::Job *, const QByteArray &data) { received += data.size(); });
        const int error = runToEnd(job);
        QVERIFY2(error > 0, qPrintable(QString::number(error)));
        QVERIFY(received > 0);
    }

    void reloadAsksForIt()
    {
        const auto job = owned(Vexa::get(QUrl(QStringLiteral("vexatest:/x?data=abc")), Vexa::Reload, Vexa::HideProgress));
        // Read before the job runs: the flag given to get() must already have become metadata for
        // the worker.
        QCOMPARE(Vexa::TransferJobPrivate::get(job.get())->m_outgoingMetaData.value(QStringLiteral("cache")), QStringLiteral("reload"));
        QCOMPARE(runToEnd(job.get()), 0);
    }
};

QTEST_GUILESS_MAIN(TransferJobTest)

#include "transferjobtest.moc"
