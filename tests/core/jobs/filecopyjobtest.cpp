/*
    The file copy job end to end: the "file" worker (in a thread, or as a
    launcher process when VEXA_ENABLE_WORKER_THREADS=0) and the loop-back
    "http" worker, whose log shows what reached it.
*/
#include "filecopyjob.h"
#include "askuseractioninterface.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"
#include "simplejob_p.h"
#include "testfolder.h"
#include "transferjob.h"
#include "vprotocolmanager.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using VexaTest::readFile;
using VexaTest::writeFile;

namespace {
// In milliseconds, as the Qt waits below expect: one minute for a whole job, so only a job that
// hangs should reach it.
constexpr int s_timeout = 60000;

// Repeatable pseudo-random bytes from a 32-bit xorshift: the low byte of each state is kept. The
// same seed gives the same stream, so pattern(100000) equals the first 100000 bytes of
// pattern(300000); a test that needs different content must pass another seed. The seed must not
// be 0, since xorshift then stays at 0 and every byte would be 0.
QByteArray pattern(qsizetype size, quint32 seed = 2463534242u)
{
    // Left uninitialized because the loop writes each byte; a size of 0 gives an empty array.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

// Returns the job's error code, with 0 for success, so callers compare it directly with 0 or a
// Vexa::ERR_ value.
int runToEnd(VJob *job)
{
    return VexaTest::runToEnd(job, s_timeout);
}

// Sets the access time to the same value, as utime() takes both. Whole seconds only, which is why
// the tests build their times from seconds and compare in seconds. Returns false if the file can't
// be changed.
bool setModified(const QString &path, const QDateTime &time)
{
    struct utimbuf times;
    times.actime = time_t(time.toSecsSinceEpoch());
    times.modtime = times.actime;
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

/// A partial upload of @p path as the file worker may find it: under the name itself or with ".part" added.
bool writePartial(const QString &path, const QByteArray &content)
{
    // The ".part" file is only tried once the first write has succeeded, so true means that both
    // exist.
    return writeFile(path, content) && writeFile(path + QStringLiteral(".part"), content);
}

// Follows symbolic links, as stat() does, so a link reports the file it points to.
struct stat statOf(const QString &path)
{
    // Zeroed first because the result of stat() is not checked: a missing file then gives mode 0
    // and inode 0, which fail the comparisons below, instead of random stack content.
    struct stat sb = {};
    ::stat(QFile::encodeName(path).constData(), &sb);
    return sb;
}

/// Records the rename questions and answers each, on the next event-loop turn, with the answer set.
class RecordingAskUser : public Vexa::AskUserActionInterface
{
public:
    using Vexa::AskUserActionInterface::AskUserActionInterface;

    // The arguments of one question as the job passed them. The four dates of askUserRename() are
    // not kept, so no test can check them here.
    struct Question
    {
        // Kept only to compare the pointer with the job under test; it is not dereferenced here.
        VJob *job;
        QString title;
        QUrl src;
        QUrl dest;
        Vexa::RenameDialog_Options options;
        Vexa::filesize_t sizeSrc;
        Vexa::filesize_t sizeDest;
    };
    QList<Question> questions;
    // Read when the timer fires, not when the question comes in, so a test may set it at any time
    // before then.
    Vexa::RenameDialog_Result answer = Vexa::AnswerCancel;

    void askUserRename(VJob *job, const QString &title, const QUrl &src, const QUrl &dest, Vexa::RenameDialog_Options options, Vexa::filesize_t sizeSrc,
        Vexa::filesize_t sizeDest, const QDateTime &, const QDateTime &, const QDateTime &, const QDateTime &) override
    {
        // Recorded at once, before the answer is sent, so the count is right even if the job never
        // takes the answer.
        questions.append({ job, title, src, dest, options, sizeSrc, sizeDest });
        // Answering later lets askUserRename() return before the job gets the signal, as with a
        // real dialog. With this object as context, the timer does nothing if the recorder is
        // destroyed first.
        QTimer::singleShot(0, this, [this, job]() {
            // An answer for another job first: it must be ignored.
            Q_EMIT askUserRenameResult(Vexa::AnswerOverwrite, QUrl(), nullptr);
            Q_EMIT askUserRenameResult(answer, QUrl(), job);
        });
    }
    // Adds nothing to the list and sends no answer, like the other overrides below, so a check
    // that no question was asked covers rename questions only.
    void askUserSkip(VJob *, Vexa::SkipDialog_Options, const QString &) override
    {
    }
    void askUserDelete(const QList<QUrl> &, DeletionType, ConfirmationType, QWidget *) override
    {
    }
    void requestUserMessageBox(MessageDialogType, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &,
        const QString &, const QString &, QWidget *) override
    {
    }
    void askIgnoreSslErrors(const QVariantMap &, QWidget *) override
    {
    }
};

/// Gives @p job a UI delegate with a RecordingAskUser.
RecordingAskUser *askUserFor(VJob *job, Vexa::RenameDialog_Result answer)
{
    auto *delegate = new VJobUiDelegate;
    job->setUiDelegate(delegate);
    // The recorder is tied to the delegate, and the tests read its questions after the job has
    // ended. The job and its delegate must therefore still exist when runToEnd() returns.
    auto *askUser = new RecordingAskUser(delegate);
    askUser->answer = answer;
    return askUser;
}
} // namespace

// Each test puts its files in a folder of its own, or under a name of its own in the HTTP root,
// runs one job to its end, then checks the error code, the files on disk and the request log. The
// rows share the temporary folder, the HTTP root and the counter; init() and cleanup() separate
// their logs and workers.
class FileCopyJobTest : public QObject
{
    Q_OBJECT

private:
    VexaTest::TestFolder m_dir;
    // Local folder behind the loop-back "http" worker. Tests write sources and partial files
    // straight into it and read results back from it, without going through a job.
    QString m_httpRoot;
    // Makes names unique across all tests and rows, for folders and HTTP files alike. Anything
    // that needs a new name must raise it, directly or through freshDir().
    int m_counter = 0;

    /// A fresh local folder for one test row.
    QString freshDir()
    {
        // The number is raised before use, so a test that calls freshDir() first can reuse
        // m_counter for its HTTP name: folder "t7" goes with "pump7".
        const QString path = m_dir.path(QStringLiteral("t%1").arg(++m_counter));
        QDir().mkpath(path);
        return path;
    }
    // Where the file addressed by httpUrl(name) lies on disk. Both must be given the same name; a
    // query is part of the URL only.
    QString httpPath(const QString &name) const
    {
        return m_httpRoot + QLatin1Char('/') + name;
    }
    // The query carries switches for the loop-back worker, such as "norename=1". The host matters
    // when source and destination need a worker each.
    static QUrl httpUrl(const QString &name, const QString &query = QString(), const QString &host = QStringLiteral("loopback"))
    {
        QUrl url(QStringLiteral("http://") + host + QStringLiteral("/") + name);
        if (!query.isEmpty()) {
            url.setQuery(query);
        }
        return url;
    }
    QStringList httpLog() const
    {
        const QByteArray log = readFile(m_httpRoot + QStringLiteral("/.http-log"));
        // Skipping empty parts drops the piece after the last newline and turns an empty log into
        // an empty list. Tests that expect no request at all compare with QStringList() and rely
        // on this.
        return QString::fromUtf8(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    /// The log lines with their first word, the request.
    QStringList httpRequests() const
    {
        QStringList requests;
        for (const QString &line : httpLog()) {
            // "GET /resume3 range-start=100000" becomes "GET".
            requests.append(line.section(QLatin1Char(' '), 0, 0));
        }
        return requests;
    }
    // Replaces or removes the whole settings file, then has it read again. The QVERIFY lines leave
    // only this function when they fail: the calling test goes on, though it is already marked as
    // failed.
    void setAutoResume(bool on)
    {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(QDir().mkpath(dir));
        const QString rc = dir + QStringLiteral("/vexaslaverc");
        if (on) {
            QVERIFY(writeFile(rc, "AutoResume=true\n"));
        } else {
            QFile::remove(rc);
        }
        // Without this the running process could go on using the old value; the comparison after
        // it proves that the change took effect.
        VProtocolManager::reparseConfiguration();
        QCOMPARE(VProtocolManager::autoResume(), on);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_httpRoot = m_dir.path(QStringLiteral("http"));
        QVERIFY(QDir().mkpath(m_httpRoot));
        // Set before the first job starts: a worker process gets its environment when it is
        // launched, and a later change would not reach it.
        qputenv("VEXA_TEST_HTTP_ROOT", QFile::encodeName(m_httpRoot));
        // Only the exact value "0" means a process; an unset variable or another value counts as a
        // thread.
        qInfo() << "file worker" << (qgetenv("VEXA_ENABLE_WORKER_THREADS") == "0" ? "as a process" : "in a thread");
    }

    // The tests compare the complete log, so lines left by an earlier row would make them fail.
    void init()
    {
        QFile::remove(m_httpRoot + QStringLiteral("/.http-log"));
    }

    // Runs after each row, failed ones included, so that no worker of one row is still busy or
    // reused in the next.
    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void copyLocalFile_data()
    {
        // -1 asks for no particular permissions; the test then leaves the mode of the copy
        // unchecked.
        QTest::addColumn<int>("permissions");
        QTest::addColumn<bool>("setTime");

        QTest::newRow("plain") << -1 << false;
        QTest::newRow("permissions") << 0640 << false;
        QTest::newRow("modification time given") << -1 << true;
    }

    void copyLocalFile()
    {
        QFETCH(int, permissions);
        QFETCH(bool, setTime);

        const QString dir = freshDir();
        const QString src = dir + QStringLiteral("/src");
        const QString dest = dir + QStringLiteral("/dest");
        // One mebibyte plus 17 bytes: the copy has to loop over several blocks and end with an
        // incomplete one.
        const QByteArray content = pattern(1024 * 1024 + 17);
        QVERIFY(writeFile(src, content));
        const QDateTime sourceTime = QDateTime::fromSecsSinceEpoch(1500000000);
        // A time far in the past, so a destination that merely got the current time can't pass.
        // The copy must show 1500000000, or 1600000000 when the job was given a time of its own.
        QVERIFY(setModified(src, sourceTime));
        const QDateTime given = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);

        Vexa::FileCopyJob *job = Vexa::file_copy(QUrl::fromLocalFile(src), QUrl::fromLocalFile(dest), permissions, Vexa::HideProgress);
        if (setTime) {
            job->setModificationTime(given);
        }
        QSignalSpy mimeTypes(job, &Vexa::FileCopyJob::mimeTypeFound);
        QCOMPARE(runToEnd(job), 0);
        QCOMPARE(readFile(dest), content);
        QCOMPARE(readFile(src), content);
        if (permissions != -1) {
            // The mask drops the file type bits of st_mode: a regular file with 0100640 gives
            // 0640.
            QCOMPARE(int(statOf(dest).st_mode & 07777), permissions);
        }
        QCOMPARE(QFileInfo(dest).lastModified().toSecsSinceEpoch(), (setTime ? given : sourceTime).toSecsSinceEpoch());
        // One worker copied it: no download, so no MIME type.
        QCOMPARE(mimeTypes.count(), 0);
    }

    void moveLocalFileRenames()
    {
        const QString dir = freshDir();
        const QString src = dir + QStringLiteral("/src");
        const QString dest = dir + QStringLiteral("/dest");
        QVERIFY(writeFile(src, "moved"));
        // Starts from 0600, so the 0604 checked at the end can only come from the permissions
        // passed to the move.
        QVERIFY(QFile::setPermissions(src, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Taken before the move, while the source still exists. The same inode at the destination
        // proves a rename; a copy followed by a delete would have made a new file.
        const ino_t inode = statOf(src).st_ino;

        QCOMPARE(runToEnd(Vexa::file_move(QUrl::fromLocalFile(src), QUrl::fromLocalFile(dest), 0604, Vexa::HideProgress)), 0);
        QVERIFY(!QFileInfo::exists(src));
        QCOMPARE(readFile(dest), QByteArray("moved"));
        QCOMPARE(statOf(dest).st_ino, inode);
        // The rename carries no permissions: the chmod after it does.
        QCOMPARE(int(statOf(dest).st_mode & 07777), 0604);
    }

    void moveAcrossFileSystems()
    {
        QTemporaryDir other(QStringLiteral("/dev/shm/vexa-filecopy-XXXXXX"));
        // Needs two different devices, as a rename within one file system would succeed and the
        // fallback would not run.
        if (!other.isValid() || statOf(other.path()).st_dev == statOf(m_dir.path()).st_dev) {
            QSKIP("no second file system to move across");
        }
        const QString src = other.filePath(QStringLiteral("src"));
        const QString dest = freshDir() + QStringLiteral("/dest");
        const QByteArray content = pattern(300000);
        QVERIFY(writeFile(src, content));
        const QDateTime sourceTime = QDateTime::fromSecsSinceEpoch(1400000000);
        // A rename would keep the time by itself; here the copy has to carry it over, which the
        // last check confirms.
        QVERIFY(setModified(src, sourceTime));

        // The rename fails with 108; the copy and the delete follow, then the chmod the rename asked for.
        QCOMPARE(runToEnd(Vexa::file_move(QUrl::fromLocalFile(src), QUrl::fromLocalFile(dest), 0640, Vexa::HideProgress)), 0);
        QVERIFY(!QFileInfo::exists(src));
        QCOMPARE(readFile(dest), content);
        QCOMPARE(int(statOf(dest).st_mode & 07777), 0640);
        QCOMPARE(QFileInfo(dest).lastModified().toSecsSinceEpoch(), sourceTime.toSecsSinceEpoch());
    }

    void identicalFilesAreRefused_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("via");
        QTest::addColumn<int>("flags");

        // Two operations, three ways to name the same file and four flag sets give 24 rows. The
        // flag value is part of the row name to keep the names distinct.
        for (const bool move : { false, true }) {
            for (const char *via : { "same path", "hard link", "symlinked folder" }) {
                for (const int flags :
                    { 0, int(Vexa::OverwriteDestination), int(Vexa::OverwriteDestination | Vexa::ResumeTransfer), int(Vexa::ResumeTransfer) }) {
                    QTest::addRow("%s, %s, flags %d", move ? "move" : "copy", via, flags) << move << QString::fromLatin1(via) << flags;
                }
            }
        }
    }

    void identicalFilesAreRefused()
    {
        QFETCH(bool, move);
        QFETCH(QString, via);
        QFETCH(int, flags);

        const QString dir = freshDir();
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/real")));
        const QString src = dir + QStringLiteral("/real/file");
        const QByteArray content = pattern(200000);
        QVERIFY(writeFile(src, content));
        // Stays equal to the source for "same path". A hard link is another name with the same
        // inode, and the symlinked folder gives another path that leads to the same file, so
        // comparing path strings would catch only the first case.
        QString dest = src;
        if (via == QLatin1String("hard link")) {
            dest = dir + QStringLiteral("/link");
            QCOMPARE(::link(QFile::encodeName(src).constData(), QFile::encodeName(dest).constData()), 0);
        } else if (via == QLatin1String("symlinked folder")) {
            QVERIFY(QFile::link(dir + QStringLiteral("/real"), dir + QStringLiteral("/alias")));
            dest = dir + QStringLiteral("/alias/file");
        }

        const QUrl srcUrl = QUrl::fromLocalFile(src);
        const QUrl destUrl = QUrl::fromLocalFile(dest);
        const Vexa::JobFlags jobFlags = Vexa::JobFlags(flags) | Vexa::HideProgress;
        Vexa::FileCopyJob *job = move ? Vexa::file_move(srcUrl, destUrl, 0600, jobFlags) : Vexa::file_copy(srcUrl, destUrl, 0600, jobFlags);
        // Would answer "overwrite" if asked. The job must refuse before any question, even when
        // the flags allow overwriting.
        RecordingAskUser *askUser = askUserFor(job, Vexa::AnswerOverwrite);
        QCOMPARE(runToEnd(job), int(Vexa::ERR_IDENTICAL_FILES));
        QCOMPARE(askUser->questions.size(), 0);
        // Source and destination are one file, so a job that opened the destination for writing
        // too early would have emptied the source as well.
        QCOMPARE(readFile(src), content);
        QCOMPARE(readFile(dest), content);
    }

    void downloadIntoUpload_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<qsizetype>("size");

        // 3 MiB and 5 bytes, enough for many rounds between download and upload, so the sampler
        // below can see both workers at once.
        QTest::newRow("file to http") << true << qsizetype(3 * 1024 * 1024 + 5);
        QTest::newRow("http to file") << false << qsizetype(3 * 1024 * 1024 + 5);
        QTest::newRow("http to file, empty") << false << qsizetype(0);
    }

    void downloadIntoUpload()
    {
        QFETCH(bool, upload);
        QFETCH(qsizetype, size);

        const QString dir = freshDir();
        // freshDir() has just raised the counter, so it is not raised again here.
        const QString name = QStringLiteral("pump%1").arg(m_counter);
        const QString srcPath = upload ? dir + QStringLiteral("/src") : httpPath(name);
        const QString destPath = upload ? httpPath(name + QStringLiteral("-copy")) : dir + QStringLiteral("/dest");
        const QUrl src = upload ? QUrl::fromLocalFile(srcPath) : httpUrl(name);
        const QUrl dest = upload ? httpUrl(name + QStringLiteral("-copy")) : QUrl::fromLocalFile(destPath);
        const QByteArray content = pattern(size);
        QVERIFY(writeFile(srcPath, content));
        const QDateTime given = QDateTime::fromSecsSinceEpoch(1300000000, Qt::UTC);

        Vexa::FileCopyJob *job = Vexa::file_copy(src, dest, 0640, Vexa::HideProgress);
        job->setModificationTime(given);
        QSignalSpy mimeTypes(job, &Vexa::FileCopyJob::mimeTypeFound);

        // At every turn of the event loop at most one half of the pump may run.
        int samplesWithBoth = 0;
        bool bothRan = false;
        // An interval of 0 makes this timer fire on each pass of the event loop while the job
        // runs.
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&]() {
            QList<Vexa::Worker *> workers;
            for (Vexa::TransferJob *sub : job->findChildren<Vexa::TransferJob *>(QString(), Qt::FindDirectChildrenOnly)) {
                // A sub-job has no worker until one is assigned to it, and such sub-jobs are
                // skipped.
                if (Vexa::Worker *worker = Vexa::SimpleJobPrivate::get(sub)->m_worker) {
                    workers.append(worker);
                }
            }
            if (workers.size() == 2) {
                ++samplesWithBoth;
                // Kept once true, so a single moment with both halves running fails the test, even
                // if all later samples are fine.
                bothRan = bothRan || (!workers.at(0)->suspended() && !workers.at(1)->suspended());
            }
        });
        sampler.start(0);
        QCOMPARE(runToEnd(job), 0);
        // The lambda uses the job and local variables by reference, so it must not fire once the
        // job is done.
        sampler.stop();
        QVERIFY(!bothRan);
        // Proves that the check above had something to look at: without a sample showing both
        // workers, bothRan would stay false for no reason. An empty file may finish too quickly to
        // be caught, so it is exempt.
        if (size > 0) {
            QVERIFY(samplesWithBoth > 0);
        }

        // Sizes are compared first because a mismatch prints two numbers; the content check only
        // says true or false and does not dump megabytes.
        QCOMPARE(readFile(destPath).size(), content.size());
        QVERIFY(readFile(destPath) == content);
        QCOMPARE(int(statOf(destPath).st_mode & 07777), 0640);
        QCOMPARE(QFileInfo(destPath).lastModified().toSecsSinceEpoch(), given.toSecsSinceEpoch());
        // Exactly one, passed on from the download half; a copy done by one worker reports none,
        // as copyLocalFile() checks.
        QCOMPARE(mimeTypes.count(), 1);
        QVERIFY(QFileInfo::exists(srcPath));
    }

    void resumeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("rangeStart");

        QTest::newRow("resume") << int(Vexa::AnswerResume) << 0 << QStringLiteral("100000");
        QTest::newRow("overwrite") << int(Vexa::AnswerOverwrite) << 0 << QString();
        // "none" is never compared: with an error the test returns before it looks at the GET
        // line.
        QTest::newRow("cancel") << int(Vexa::AnswerCancel) << int(Vexa::ERR_USER_CANCELED) << QStringLiteral("none");
    }

    void resumeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(int, error);
        QFETCH(QString, rangeStart);

        // Raised here for the name and again by freshDir(), so the file number and the folder
        // number differ by one.
        const QString name = QStringLiteral("resume%1").arg(++m_counter);
        const QByteArray content = pattern(300000);
        QVERIFY(writeFile(httpPath(name), content));
        const QString dest = freshDir() + QStringLiteral("/dest");
        // A true beginning of the source: resuming at 100000 has to add the missing 200000 bytes
        // for the result to match.
        const QByteArray partial = content.left(100000);
        QVERIFY(writePartial(dest, partial));

        Vexa::FileCopyJob *job = Vexa::file_copy(httpUrl(name), QUrl::fromLocalFile(dest), -1, Vexa::ResumeTransfer | Vexa::HideProgress);
        // The size later expected in the question. The test sets it itself, before the job starts.
        job->setSourceSize(Vexa::filesize_t(content.size()));
        RecordingAskUser *askUser = askUserFor(job, Vexa::RenameDialog_Result(answer));
        QCOMPARE(runToEnd(job), error);

        QCOMPARE(askUser->questions.size(), 1);
        const RecordingAskUser::Question &question = askUser->questions.first();
        QCOMPARE(question.job, job);
        QCOMPARE(question.title, QStringLiteral("File Already Exists"));
        QCOMPARE(question.src, httpUrl(name));
        QCOMPARE(question.dest, QUrl::fromLocalFile(dest));
        QCOMPARE(int(question.options), 81);
        QCOMPARE(question.sizeSrc, Vexa::filesize_t(content.size()));
        QCOMPARE(question.sizeDest, Vexa::filesize_t(partial.size()));

        // Cancelling leaves the partial file as it was, and the empty log shows that the question
        // came before anything was requested from the source.
        if (error) {
            QCOMPARE(readFile(dest), partial);
            QCOMPARE(httpRequests(), QStringList());
            return;
        }
        // The whole log is compared, so a second request would fail too. After "overwrite" the
        // value behind "range-start=" is empty: the download starts at the beginning.
        QCOMPARE(httpLog(), QStringList { QStringLiteral("GET /") + name + QStringLiteral(" range-start=") + rangeStart });
        QVERIFY(readFile(dest) == content);
    }

    void putOfferingNothingIsNotAsked()
    {
        const QString name = QStringLiteral("fresh%1").arg(++m_counter);
        const QByteArray content = pattern(70000);
        QVERIFY(writeFile(httpPath(name), content));
        const QString dest = freshDir() + QStringLiteral("/dest");

        Vexa::FileCopyJob *job = Vexa::file_copy(httpUrl(name), QUrl::fromLocalFile(dest), -1, Vexa::ResumeTransfer | Vexa::HideProgress);
        // If a question were asked after all, this answer would end the job with ERR_USER_CANCELED
        // instead of 0, so the run itself fails as well as the count.
        RecordingAskUser *askUser = askUserFor(job, Vexa::AnswerCancel);
        QCOMPARE(runToEnd(job), 0);
        QCOMPARE(askUser->questions.size(), 0);
        QCOMPARE(httpLog(), QStringList { QStringLiteral("GET /") + name + QStringLiteral(" range-start=") });
        QVERIFY(readFile(dest) == content);
    }

    void resumeWithoutAsking_data()
    {
        QTest::addColumn<bool>("autoResume");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("resumeFlag");
        QTest::addColumn<int>("partialKind");
        QTest::addColumn<QStringList>("log");

        // partialKind: 0 the beginning of the source, 1 another file shorter than the source, 2 another file longer than it.
        const QString get = QStringLiteral("GET /%1 range-start=");
        // Both ways not to be asked must behave alike: no interface at all, or one that is present
        // while the automatic resume setting is on.
        for (const bool autoResume : { false, true }) {
            const char *how = autoResume ? "automatic resume" : "no interface";
            QTest::addRow("%s, asked to resume, true beginning", how) << autoResume << false << true << 0 << QStringList { get + QStringLiteral("100000") };
            // The partial has 400000 bytes and the source 300000, so the first GET asks for a
            // start beyond the end. A second GET without a start then fetches the whole file,
            // hence two log lines.
            QTest::addRow("%s, asked to resume, longer partial", how)
                << autoResume << false << true << 2 << QStringList { get + QStringLiteral("400000"), get };
            // Without the resume flag the leftover is not used: the upload starts at offset 0,
            // even in the next row, where its content would have fitted.
            QTest::addRow("%s, partial left over", how) << autoResume << true << false << 1 << QStringList { QStringLiteral("PUT /%1 offset=0 flags=0") };
            QTest::addRow("%s, partial left over, true beginning", how)
                << autoResume << true << false << 0 << QStringList { QStringLiteral("PUT /%1 offset=0 flags=0") };
        }
    }

    void resumeWithoutAsking()
    {
        QFETCH(bool, autoResume);
        QFETCH(bool, upload);
        QFETCH(bool, resumeFlag);
        QFETCH(int, partialKind);
        QFETCH(QStringList, log);

        setAutoResume(autoResume);
        const QString name = QStringLiteral("silent%1").arg(++m_counter);
        const QByteArray content = pattern(300000);
        // Seed 7 gives other bytes than the default seed. With the default one, the 100000 bytes
        // would again be a true beginning, and a wrongly resumed file would go unnoticed.
        const QByteArray partial = partialKind == 0 ? content.left(100000) : pattern(partialKind == 1 ? 100000 : 400000, 7);
        const QString dir = freshDir();
        QString destPath;
        QUrl src;
        QUrl dest;
        if (upload) {
            // A worker that keeps partial files offers the one it finds, unasked.
            QVERIFY(writeFile(dir + QStringLiteral("/src"), content));
            destPath = httpPath(name);
            QVERIFY(writeFile(destPath + QStringLiteral(".part"), partial));
            src = QUrl::fromLocalFile(dir + QStringLiteral("/src"));
            dest = httpUrl(name);
        } else {
            QVERIFY(writeFile(httpPath(name), content));
            destPath = dir + QStringLiteral("/dest");
            QVERIFY(writePartial(destPath, partial));
            src = httpUrl(name);
            dest = QUrl::fromLocalFile(destPath);
        }

        const Vexa::JobFlags flags = resumeFlag ? Vexa::JobFlags(Vexa::ResumeTransfer | Vexa::HideProgress) : Vexa::JobFlags(Vexa::HideProgress);
        Vexa::FileCopyJob *job = Vexa::file_copy(src, dest, -1, flags);
        // The cancel answer turns an unwanted question into a failed job. Without automatic resume
        // there is no interface to ask.
        RecordingAskUser *askUser = autoResume ? askUserFor(job, Vexa::AnswerCancel) : nullptr;
        const int error = runToEnd(job);
        // Restored before the first check on the result, because a failing QCOMPARE leaves the
        // function at once and the setting would stay on for the following tests.
        setAutoResume(false);
        QCOMPARE(error, 0);
        if (askUser) {
            QCOMPARE(askUser->questions.size(), 0);
        }
        QStringList expected;
        for (const QString &line : std::as_const(log)) {
            // Fills the file name into "%1"; the name is only known here, not when the rows are
            // built.
            expected.append(line.arg(name));
        }
        QCOMPARE(httpLog(), expected);
        QCOMPARE(readFile(destPath).size(), content.size());
        QVERIFY(readFile(destPath) == content);
    }

    void sourceThatCannotResumeIsCopiedWhole()
    {
        // The test worker ignores "range-start" and never confirms it: the partial is written over.
        const int size = 200000;
        QByteArray content(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i) {
            // Has to match what the "vexatest" worker sends for this size: the letters a to z over
            // and over, so index 25 is 'z' and index 26 is 'a' again.
            content[i] = char('a' + i % 26);
        }
        const QString dest = freshDir() + QStringLiteral("/dest");
        // If the full data were added behind this partial, the file would have 270000 bytes
        // instead of 200000; the size check catches that.
        QVERIFY(writePartial(dest, content.left(70000)));
        Vexa::FileCopyJob *job = Vexa::file_copy(
            QUrl(QStringLiteral("vexatest:/source?size=%1").arg(size)), QUrl::fromLocalFile(dest), -1, Vexa::ResumeTransfer | Vexa::HideProgress);
        QCOMPARE(runToEnd(job), 0);
        QCOMPARE(readFile(dest).size(), content.size());
        QVERIFY(readFile(dest) == content);
    }

    // Source and destination are both "http" on one host, so a single COPY request does the work
    // and the resume point shows up as its offset. The rows without an interface carry an answer
    // of 0 that is not used.
    void directCopyResume_data()
    {
        QTest::addColumn<bool>("withInterface");
        QTest::addColumn<bool>("resumeFlag");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("offset");

        QTest::newRow("asked, resume") << true << false << int(Vexa::AnswerResume) << 0 << QStringLiteral("50000");
        QTest::newRow("asked, overwrite") << true << false << int(Vexa::AnswerOverwrite) << 0 << QStringLiteral("0");
        QTest::newRow("asked, cancel") << true << false << int(Vexa::AnswerCancel) << int(Vexa::ERR_USER_CANCELED) << QString();
        QTest::newRow("silent, asked to resume") << false << true << 0 << 0 << QStringLiteral("50000");
        QTest::newRow("silent, partial left over") << false << false << 0 << 0 << QStringLiteral("0");
    }

    void directCopyResume()
    {
        QFETCH(bool, withInterface);
        QFETCH(bool, resumeFlag);
        QFETCH(int, answer);
        QFETCH(int, error);
        QFETCH(QString, offset);

        const QString name = QStringLiteral("direct%1").arg(++m_counter);
        const QByteArray content = pattern(120000);
        QVERIFY(writeFile(httpPath(name), content));
        // Only the ".part" file exists, not the destination itself, so a cancelled job can be
        // checked by the destination still being absent.
        QVERIFY(writeFile(httpPath(name + QStringLiteral("-copy.part")), content.left(50000)));

        const Vexa::JobFlags flags = resumeFlag ? Vexa::JobFlags(Vexa::ResumeTransfer | Vexa::HideProgress) : Vexa::JobFlags(Vexa::HideProgress);
        Vexa::FileCopyJob *job = Vexa::file_copy(httpUrl(name), httpUrl(name + QStringLiteral("-copy")), -1, flags);
        RecordingAskUser *askUser = withInterface ? askUserFor(job, Vexa::RenameDialog_Result(answer)) : nullptr;
        QCOMPARE(runToEnd(job), error);
        if (askUser) {
            QCOMPARE(askUser->questions.size(), 1);
            QCOMPARE(int(askUser->questions.first().options), 81);
            QCOMPARE(askUser->questions.first().sizeDest, Vexa::filesize_t(50000));
        }
        if (error) {
            QVERIFY(!QFileInfo::exists(httpPath(name + QStringLiteral("-copy"))));
            return;
        }
        // arg() fills both "%1" before the offset is added: "COPY /direct9 /direct9-copy
        // offset=50000".
        QCOMPARE(httpLog(), QStringList { QStringLiteral("COPY /%1 /%1-copy offset=").arg(name) + offset });
        QVERIFY(readFile(httpPath(name + QStringLiteral("-copy"))) == content);
    }

    void moveFallsBack_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("requests");

        // Each row turns off one more operation through the source URL, which makes the move go
        // from a rename to copy and delete, then to download, upload and delete.
        QTest::newRow("rename") << QString() << QStringList { QStringLiteral("RENAME") };
        QTest::newRow("no rename: copy, delete") << QStringLiteral("norename=1") << QStringList { QStringLiteral("COPY"), QStringLiteral("DELETE") };
        QTest::newRow("no rename, no copy: get, put, delete")
            << QStringLiteral("norename=1&nocopy=1") << QStringList { QStringLiteral("PUT"), QStringLiteral("GET"), QStringLiteral("DELETE") };
    }

    void moveFallsBack()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, requests);

        const QString name = QStringLiteral("move%1").arg(++m_counter);
        const QByteArray content = pattern(200000);
        QVERIFY(writeFile(httpPath(name), content));

        QCOMPARE(runToEnd(Vexa::file_move(httpUrl(name, query), httpUrl(name + QStringLiteral("-moved")), -1, Vexa::HideProgress)), 0);
        // The two halves of a pump log in either order.
        QStringList logged = httpRequests();
        logged.sort();
        // Both lists are sorted, so the test checks which requests came and how often, not their
        // order.
        requests.sort();
        QCOMPARE(logged, requests);
        QVERIFY(!QFileInfo::exists(httpPath(name)));
        QVERIFY(readFile(httpPath(name + QStringLiteral("-moved"))) == content);
    }

    // In the first two rows the data arrives but the delete is refused. In the last one the
    // download reports its error only after sending all its data, so a complete copy alone must
    // not lead to a delete.
    void moveKeepsAnUndeletableSource_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("error");

        QTest::newRow("source cannot be deleted, after a copy") << QStringLiteral("norename=1&nodelete=1") << int(Vexa::ERR_CANNOT_DELETE);
        QTest::newRow("source cannot be deleted, after a pump") << QStringLiteral("norename=1&nocopy=1&nodelete=1") << int(Vexa::ERR_CANNOT_DELETE);
        QTest::newRow("download fails after its data")
            << QStringLiteral("norename=1&nocopy=1&error-after-data=%1").arg(int(Vexa::ERR_CANNOT_READ)) << int(Vexa::ERR_CANNOT_READ);
    }

    void moveKeepsAnUndeletableSource()
    {
        QFETCH(QString, query);
        QFETCH(int, error);

        const QString name = QStringLiteral("keep%1").arg(++m_counter);
        const QByteArray content = pattern(150000);
        QVERIFY(writeFile(httpPath(name), content));
        // Another host: the two halves of a pump have a worker each.
        Vexa::FileCopyJob *job
            = Vexa::file_move(httpUrl(name, query), httpUrl(name + QStringLiteral("-moved"), QString(), QStringLiteral("other")), -1, Vexa::HideProgress);
        QCOMPARE(runToEnd(job), error);
        QVERIFY(!job->errorText().isEmpty());
        QCOMPARE(readFile(httpPath(name)), content);
        // Only the failed download must not ask for a delete at all; in the other rows the refused
        // delete is the very error expected.
        if (error == int(Vexa::ERR_CANNOT_READ)) {
            QVERIFY(!httpRequests().contains(QStringLiteral("DELETE")));
        }
    }

    void suspendedJobStartsItsSubJobsSuspended()
    {
        const QString dir = freshDir();
        const QByteArray content = pattern(2 * 1024 * 1024);
        QVERIFY(writeFile(dir + QStringLiteral("/src"), content));
        const QString name = QStringLiteral("suspended%1").arg(m_counter);

        Vexa::FileCopyJob *job = Vexa::file_copy(QUrl::fromLocalFile(dir + QStringLiteral("/src")), httpUrl(name), -1, Vexa::HideProgress);
        QSignalSpy result(job, &VJob::result);
        // Suspended before the event loop gets a turn; the sub-job that turns up during the wait
        // below must take over this state when it is created.
        QVERIFY(job->suspend());
        QTRY_VERIFY_WITH_TIMEOUT(!job->findChildren<Vexa::TransferJob *>().isEmpty(), s_timeout);
        Vexa::TransferJob *putJob = job->findChildren<Vexa::TransferJob *>().first();
        QVERIFY(putJob->isSuspended());
        // The job must not have finished while suspended, or the rest of the test would prove
        // nothing.
        QCOMPARE(result.count(), 0);
        QVERIFY(job->resume());
        // Checked straight after resume(), with no event loop turn between, so the job has to pass
        // the call on to its sub-job directly.
        QVERIFY(!putJob->isSuspended());
        QVERIFY(result.wait(s_timeout));
        QCOMPARE(job->error(), 0);
        QVERIFY(readFile(httpPath(name)) == content);
    }
};

// Runs with a QCoreApplication, so no display is needed, while timers and signals still have an
// event loop.
QTEST_GUILESS_MAIN(FileCopyJobTest)
#include "filecopyjobtest.moc"
