/*
    The chmod job end to end through the "file" worker: masked changes of
    listed and top-level items, the special bits outside the mask, and the
    question when the ownership of a local file cannot be changed.
*/
#include "chmodjob.h"
#include "testfolder.h"

#include "askuseractioninterface.h"
#include "errorcode.h"
#include "jobtracker.h"
#include "recordingjob.h"
#include "statjob.h"
#include "subjobrecorder.h"
#include "vfileitem.h"
#include "vjobuidelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using VexaTest::finish;
using VexaTest::keep;
using VexaTest::RecordedJob;
using VexaTest::SubjobRecorder;

namespace {
// A raw mode, as the set-user-ID, set-group-ID and sticky cases need, which QFile::Permissions cannot carry.
bool writeFile(const QString &path, int mode)
{
    // chmod() comes after the write because it sets the mode exactly, whatever the umask took away
    // when the file was created; makeDir() does the same. False if either step fails.
    return VexaTest::writeFile(path, "data") && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

bool makeDir(const QString &path, int mode)
{
    return QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Uses lstat(), so a link reports its own mode and not that of its target. The mask 07777 keeps
// the special bits beside the permissions and drops the file type. A path that cannot be read
// gives -1, which equals no mode.
int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

/// The item as the file worker describes it.
VFileItem itemFor(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const auto job = keep(Vexa::stat(url, Vexa::StatJob::SourceSide, Vexa::StatDefaultDetails, Vexa::HideProgress));
    if (finish(job.get()) != 0) {
        return VFileItem();
    }
    return VFileItem(job->statResult(), url);
}

/// An item for a local file that is not there: changing its ownership fails.
VFileItem missingItem(const QString &path)
{
    Vexa::UDSEntry entry;
    entry.fastInsert(Vexa::UDSEntry::UDS_NAME, QFileInfo(path).fileName());
    // Octal 0100000 is the type of a regular file. The entry is put together by hand since a stat
    // of the path would fail.
    entry.fastInsert(Vexa::UDSEntry::UDS_FILE_TYPE, 0100000);
    entry.fastInsert(Vexa::UDSEntry::UDS_ACCESS, 0644);
    return VFileItem(entry, QUrl::fromLocalFile(path));
}

// Changing the owner of one's own file to oneself needs no privilege. The ownership tests use this
// name, so the change succeeds for a file that exists and fails for one that does not. Empty if
// the user has no entry in the password database.
QString currentUserName()
{
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

/// A folder of the "vexatest" worker, whose query steers its listing, with known permissions.
VFileItem testFolder(const QString &url)
{
    Vexa::UDSEntry entry;
    entry.fastInsert(Vexa::UDSEntry::UDS_NAME, QStringLiteral("tree"));
    entry.fastInsert(Vexa::UDSEntry::UDS_FILE_TYPE, 0040000);
    entry.fastInsert(Vexa::UDSEntry::UDS_ACCESS, 0755);
    return VFileItem(entry, QUrl(url));
}

QString urlWithQuery(const QString &url, const QString &option, const QString &value)
{
    QUrl result(url);
    QUrlQuery query(result);
    // The value may itself be a URL, so its reserved characters are encoded before it joins the
    // query: a colon goes in as %3A and a slash as %2F. A bare & or # in it would otherwise end
    // the value early.
    query.addQueryItem(option, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    result.setQuery(query);
    return result.toString();
}

/// The path and the permissions of each change, in the order made.
QList<QPair<QString, int>> changes(const SubjobRecorder &recorder)
{
    QList<QPair<QString, int>> result;
    for (const RecordedJob &job : recorder.withCommand(Vexa::CMD_CHMOD)) {
        QDataStream stream(job.packedArgs);
        QUrl url;
        int permissions = -1;
        // The arguments have to be read in the order they were packed, the URL before the
        // permissions. The URL read here just moves the stream on; the path comes from the
        // recorded job.
        stream >> url >> permissions;
        result.append({ job.url.path(), permissions });
    }
    return result;
}

// Local paths of the changes, in the order made. toLocalFile() is empty for other schemes, so the
// tests on the vexatest worker read url.path() instead.
QStringList chmodPaths(const SubjobRecorder &recorder)
{
    QStringList result;
    for (const RecordedJob &job : recorder.withCommand(Vexa::CMD_CHMOD)) {
        result << job.url.toLocalFile();
    }
    return result;
}

/// Answers skip questions from a script, after the event loop came round, as a dialog would.
class ScriptedAskUser : public Vexa::AskUserActionInterface
{
public:
    using Vexa::AskUserActionInterface::AskUserActionInterface;

    // Taken from the front, one for each question. Once the list is empty the answer is cancel, so
    // a question too many ends the job instead of leaving it waiting.
    QList<Vexa::SkipDialog_Result> answers;
    // What was asked, in order; entry n of this list and of askedTexts belong to the same
    // question.
    QList<Vexa::SkipDialog_Options> askedOptions;
    QStringList askedTexts;

    void askUserRename(VJob *, const QString &, const QUrl &, const QUrl &, Vexa::RenameDialog_Options, Vexa::filesize_t, Vexa::filesize_t, const QDateTime &,
        const QDateTime &, const QDateTime &, const QDateTime &) override
    {
    }
    void askUserSkip(VJob *job, Vexa::SkipDialog_Options options, const QString &errorText) override
    {
        askedOptions << options;
        askedTexts << errorText;
        const Vexa::SkipDialog_Result answer = answers.isEmpty() ? Vexa::AnswerCancel : answers.takeFirst();
        // The answer is taken from the script now but sent from the event loop, after this call
        // has returned to the job. With this as the context object the call is dropped if the
        // interface is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, job, answer] {
                // An answer for another job sharing this interface comes first; it must be ignored.
                Q_EMIT askUserSkipResult(Vexa::AnswerCancel, nullptr);
                Q_EMIT askUserSkipResult(answer, job);
            },
            Qt::QueuedConnection);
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
} // namespace

// The tests build their files in a fresh folder, run a job over them and check the modes on disk,
// the recorded chmod subjobs or both. The recorder is attached after the job is made and before
// finish() runs it, so that it sees the subjobs from the first one on.
class ChmodJobTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VexaTest::TestFolder> m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        qInfo("workers run %s", VexaTest::workersInProcesses() ? "as processes" : "in threads");
    }

    void init()
    {
        m_dir = std::make_unique<VexaTest::TestFolder>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
        m_dir.reset();
    }

    void maskedRecursiveChange()
    {
        QVERIFY(makeDir(m_dir->path(QStringLiteral("top")), 0755));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("top/plain")), 0644));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("top/script")), 0744));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("top/.hidden")), 0644));
        QVERIFY(makeDir(m_dir->path(QStringLiteral("top/sub")), 0755));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("top/sub/deep")), 0600));
        // A folder that lacks execute bits cannot be entered by an ordinary user, so it holds no
        // files here. It shows that a folder gets the bits even when it had none.
        QVERIFY(makeDir(m_dir->path(QStringLiteral("top/emptysub")), 0644));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("outside")), 0600));
        QVERIFY(QFile::link(m_dir->path(QStringLiteral("outside")), m_dir->path(QStringLiteral("top/link"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("toplevel")), 0644));

        const VFileItemList items { itemFor(m_dir->path(QStringLiteral("top"))), itemFor(m_dir->path(QStringLiteral("toplevel"))) };
        // Mask 0111 lets the job touch execute bits alone: the new mode is the masked part of
        // 0755, which is 0111, joined with the old mode outside the mask. For script, 0744 gives
        // 0644 | 0111 = 0755. For plain, 0644 would give the same, but a listed file without any
        // execute bit gets none and stays 0644.
        const auto job = keep(Vexa::chmod(items, 0755, 0111, QString(), QString(), true, Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        QCOMPARE(finish(job.get()), 0);

        // Listed files nobody could run get no execute bit; folders and top-level files do.
        QCOMPARE(modeOf(m_dir->path(QStringLiteral("top/plain"))), 0644);
        QCOMPARE(modeOf(m_dir->path(QStringLiteral("top/.hidden"))), 0644);
        QCOMPARE(modeOf(m_dir->path(QStringLiteral("top/sub/deep"))), 0600);
        QCOMPARE(modeOf(m_dir->path(QStringLiteral("top/script"))), 0755);
        QCOMPARE(modeOf(m_dir->path(QStringLiteral("top/emptysub"))), 0755);
        QCOMPARE(modeOf(m_dir->path(QStringLiteral("top/sub"))), 0755);
        QCOMPARE(modeOf(m_dir->path(QStringLiteral("top"))), 0755);
        QCOMPARE(modeOf(m_dir->path(QStringLiteral("toplevel"))), 0755);
        // A link is left alone, and so is what it names.
        QCOMPARE(modeOf(m_dir->path(QStringLiteral("outside"))), 0600);

        const QStringList changed = chmodPaths(recorder);
        QVERIFY(!changed.contains(m_dir->path(QStringLiteral("top/link"))));
        // The second top-level item first, the first one (after all it holds) last.
        QCOMPARE(changed.first(), m_dir->path(QStringLiteral("toplevel")));
        QCOMPARE(changed.last(), m_dir->path(QStringLiteral("top")));
        // Contents go before their folder: a change that takes away access to the folder would
        // otherwise shut the job out of what is inside.
        QVERIFY(changed.indexOf(m_dir->path(QStringLiteral("top/sub/deep"))) < changed.indexOf(m_dir->path(QStringLiteral("top/sub"))));
    }

    void handedToTheTrackerUnlessHidden()
    {
        VexaTest::RegisteringTracker tracker;
        Vexa::setJobTracker(&tracker);
        const VFileItemList items { missingItem(m_dir->path(QStringLiteral("x"))) };
        Vexa::ChmodJob *shown = Vexa::chmod(items, 0644, 0777, QString(), QString(), false);
        Vexa::ChmodJob *hidden = Vexa::chmod(items, 0644, 0777, QString(), QString(), false, Vexa::HideProgress);
        // The tracker lives on the stack, and QCOMPARE returns from the test when it fails, so the
        // global pointer is cleared before the first check. Registration has happened by then, as
        // the job was made.
        Vexa::setJobTracker(nullptr);
        QCOMPARE(tracker.registered.size(), 1);
        QCOMPARE(tracker.registered.first().data(), shown);
        shown->kill();
        hidden->kill();
    }

    // The expected mode is (permissions & mask) | (mode & ~mask). Listed set-user-ID file: 0700 &
    // 0777 is 0700, 04755 & ~0777 is 04000, together 04700. Listed files without execute bits are
    // the exception, as they get none of the new ones unless the set-group-ID bit comes along.
    // There, 02755 & 02111 is 02111; of its three execute bits just the group's 0010 stays, and
    // 02010 | 0644 gives 02654.
    void bitsOutsideTheMask_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("permissions");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("expected");

        // The special bits are outside a mask of 0777: they keep their values.
        QTest::newRow("listed set-user-ID file") << true << false << 04755 << 0700 << 0777 << 04700;
        QTest::newRow("listed set-group-ID file") << true << false << 02755 << 0750 << 0777 << 02750;
        QTest::newRow("listed sticky folder") << true << true << 01777 << 0755 << 0777 << 01755;
        QTest::newRow("top-level set-user-ID file") << false << false << 04755 << 0700 << 0777 << 04700;
        QTest::newRow("top-level sticky folder") << false << true << 01777 << 0755 << 0777 << 01755;
        // Inside the mask they change like any other bit.
        QTest::newRow("set-user-ID inside the mask") << true << false << 04755 << 0755 << 04777 << 0755;
        QTest::newRow("set-user-ID set through the mask") << false << false << 0755 << 04755 << 04000 << 04755;
        // A listed file without execute bits: with set-group-ID only the group's one comes.
        QTest::newRow("listed file gets the set-group-ID execute bit") << true << false << 0644 << 02755 << 02111 << 02654;
        // The same request, 0755 under 0111, in three settings: a listed file without execute bits
        // stays 0644, while a folder and a file named directly go to 0755.
        QTest::newRow("listed file gets no execute bit") << true << false << 0644 << 0755 << 0111 << 0644;
        QTest::newRow("listed folder gets the execute bits") << true << true << 0644 << 0755 << 0111 << 0755;
        QTest::newRow("top-level file gets the execute bits") << false << false << 0644 << 0755 << 0111 << 0755;
    }

    void bitsOutsideTheMask()
    {
        QFETCH(bool, listed);
        QFETCH(bool, folder);
        QFETCH(int, mode);
        QFETCH(int, permissions);
        QFETCH(int, mask);
        QFETCH(int, expected);

        QVERIFY(makeDir(m_dir->path(QStringLiteral("top")), 0755));
        // A listed target lies inside top and the job is given top, so it finds the target through
        // the listing; otherwise the target itself is the item.
        const QString target = listed ? m_dir->path(QStringLiteral("top/target")) : m_dir->path(QStringLiteral("target"));
        QVERIFY(folder ? makeDir(target, mode) : writeFile(target, mode));
        // Checks the starting point: chmod() can drop the set-group-ID bit without an error, for
        // instance when the file's group is not one of the user's.
        QCOMPARE(modeOf(target), mode);

        const VFileItem item = itemFor(listed ? m_dir->path(QStringLiteral("top")) : target);
        QVERIFY(!item.isNull());
        const auto job = keep(Vexa::chmod({ item }, permissions, mask, QString(), QString(), true, Vexa::HideProgress));
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(modeOf(target), expected);
    }

    // With skip all, missing2 is asked about and passed over, missing1 then fails in its
    // permission change, and that error ends the job before it reaches present.
    void ownershipQuestion_data()
    {
        QTest::addColumn<QList<Vexa::SkipDialog_Result>>("answers");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QStringList>("changed");

        using List = QList<Vexa::SkipDialog_Result>;
        const QString present = QStringLiteral("present");
        const QString missing1 = QStringLiteral("missing1");
        const QString missing2 = QStringLiteral("missing2");
        // The items are present, missing1, missing2: missing2 comes first.
        QTest::newRow("skip") << List { Vexa::AnswerSkip, Vexa::AnswerSkip } << 0 << 2 << QStringList { present };
        // Retry asks about the same file again before any other.
        QTest::newRow("retry") << List { Vexa::AnswerRetry, Vexa::AnswerSkip, Vexa::AnswerSkip } << 0 << 3 << QStringList { present };
        // Skip all asks no more; the file asked about keeps its permissions, later ones are still tried.
        QTest::newRow("skip all") << List { Vexa::AnswerAutoSkip } << int(Vexa::ERR_DOES_NOT_EXIST) << 1 << QStringList { missing1 };
        QTest::newRow("cancel") << List { Vexa::AnswerCancel } << int(Vexa::ERR_USER_CANCELED) << 1 << QStringList();
    }

    void ownershipQuestion()
    {
        QFETCH(QList<Vexa::SkipDialog_Result>, answers);
        QFETCH(int, error);
        QFETCH(int, questions);
        QFETCH(QStringList, changed);

        const QString user = currentUserName();
        QVERIFY(!user.isEmpty());
        QVERIFY(writeFile(m_dir->path(QStringLiteral("present")), 0600));
        const VFileItemList items { itemFor(m_dir->path(QStringLiteral("present"))), missingItem(m_dir->path(QStringLiteral("missing1"))),
            missingItem(m_dir->path(QStringLiteral("missing2"))) };
        const auto job = keep(Vexa::chmod(items, 0640, 0777, user, QString(), false, Vexa::HideProgress));
        auto *delegate = new VJobUiDelegate;
        auto *askUser = new ScriptedAskUser(delegate);
        askUser->answers = answers;
        job->setUiDelegate(delegate);
        const SubjobRecorder recorder(job.get());
        QSignalSpy warnings(job.get(), &VJob::warning);
        QCOMPARE(finish(job.get()), error);

        QCOMPARE(askUser->askedTexts.size(), questions);
        QVERIFY(askUser->askedTexts.first().contains(m_dir->path(QStringLiteral("missing2"))));
        QVERIFY(!askUser->askedTexts.first().contains(QLatin1String("<filename>")));
        // More than one change left after the one asked about: skip all is offered.
        QCOMPARE(askUser->askedOptions.first(), Vexa::SkipDialog_Options(Vexa::SkipOptionMultipleItems));
        if (qstrcmp(QTest::currentDataTag(), "retry") == 0) {
            QVERIFY(askUser->askedTexts.at(1).contains(m_dir->path(QStringLiteral("missing2"))));
            QVERIFY(askUser->askedTexts.at(2).contains(m_dir->path(QStringLiteral("missing1"))));
            // By the third question one change is left, that of present, so skip all has no use
            // and is not offered.
            QCOMPARE(askUser->askedOptions.at(2), Vexa::SkipDialog_Options());
        }
        QCOMPARE(warnings.size(), 0);
        QStringList expected;
        for (const QString &name : std::as_const(changed)) {
            expected << m_dir->path(name);
        }
        QCOMPARE(chmodPaths(recorder), expected);
        if (error == 0) {
            QCOMPARE(modeOf(m_dir->path(QStringLiteral("present"))), 0640);
        }
    }

    // Each warning stands for an item whose new mode cannot be worked out, because a part of its
    // current mode is needed and unknown. In the first row that is what lies outside 0777, so the
    // three listed entries are warned about and left, while top, known as 0755, is changed. The
    // job still ends without an error.
    void unknownPermissions_data()
    {
        QTest::addColumn<bool>("topKnown");
        QTest::addColumn<int>("permissions");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<int>("warnings");

        const QString top = QStringLiteral("/tree");
        const QString dot = QStringLiteral("/tree/.");
        const QString entry0 = QStringLiteral("/tree/entry0");
        const QString entry1 = QStringLiteral("/tree/entry1");
        // The listing sends ".", entry0 and entry1, none with permissions.
        QTest::newRow("bits outside the mask") << true << 0644 << 0777 << QStringList { top } << 3;
        // A listed file's execute bits decide whether it gets new ones.
        QTest::newRow("execute bits for listed files") << true << 0755 << 07777 << QStringList { dot, top } << 2;
        // Nothing of the current mode is used: every entry is changed.
        QTest::newRow("whole mode") << true << 0640 << 07777 << QStringList { entry1, entry0, dot, top } << 0;
        // Here top has no known permissions either: the three listed entries and top make four
        // warnings, and nothing is changed.
        QTest::newRow("top-level item") << false << 0644 << 0777 << QStringList {} << 4;
    }

    void unknownPermissions()
    {
        QFETCH(bool, topKnown);
        QFETCH(int, permissions);
        QFETCH(int, mask);
        QFETCH(QStringList, changed);
        QFETCH(int, warnings);

        const QString url = QStringLiteral("vexatest:/tree?type=dir&entries=2&access=0");
        // The second form is given the file type but no permissions, so top counts as a folder of
        // unknown mode.
        const VFileItem top = topKnown ? testFolder(url) : VFileItem(QUrl(url), QString(), 0040000);
        QVERIFY(top.isDir());
        const auto job = keep(Vexa::chmod({ top }, permissions, mask, QString(), QString(), true, Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        QSignalSpy warned(job.get(), &VJob::warning);
        QCOMPARE(finish(job.get()), 0);

        QStringList paths;
        for (const auto &change : changes(recorder)) {
            paths << change.first;
            // Holds without the old mode: a known top of 0755 has no bits outside either mask, and
            // entries of unknown mode are changed under the full mask alone.
            QCOMPARE(change.second, permissions & mask);
        }
        QCOMPARE(paths, changed);
        QCOMPARE(warned.size(), warnings);
        if (warnings > 0) {
            QVERIFY(warned.last().at(1).toString().contains(QLatin1String("vexatest:/tree")));
        }
    }

    void lyingListing_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("changedInside");

        // A placeholder, as Qt Test calls the data function before init(): the folder for the row,
        // and so the victim's path, does not exist yet. lyingListing() puts the URL in.
        const QString victim = QStringLiteral("@victim@");
        // The job names entries by their names: what an entry claims as its URL changes nothing elsewhere.
        QTest::newRow("url of a local file") << QStringLiteral("lieurl") << victim << QStringLiteral("/tree/lieurl");
        QTest::newRow("url of another host") << QStringLiteral("lieurl") << QStringLiteral("vexatest://otherhost/tree/x") << QStringLiteral("/tree/lieurl");
        QTest::newRow("name that climbs out") << QStringLiteral("liename") << QStringLiteral("../elsewhere") << QString();
        // sub/../../elsewhere goes down one level and up two, so it ends at /elsewhere, outside
        // /tree. The empty last column means that the entry is passed over.
        QTest::newRow("name that climbs out deeper") << QStringLiteral("liename") << QStringLiteral("sub/../../elsewhere") << QString();
        QTest::newRow("name that climbs to the folder") << QStringLiteral("liename") << QStringLiteral("sub/..") << QString();
        // A detour that stays inside is accepted and tidied: sub/./inner becomes /tree/sub/inner.
        QTest::newRow("name inside") << QStringLiteral("liename") << QStringLiteral("sub/./inner") << QStringLiteral("/tree/sub/inner");
    }

    void lyingListing()
    {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QFETCH(QString, changedInside);

        const QString victim = m_dir->path(QStringLiteral("victim"));
        QVERIFY(writeFile(victim, 0600));
        value.replace(QStringLiteral("@victim@"), QUrl::fromLocalFile(victim).toString());
        const VFileItem top = testFolder(urlWithQuery(QStringLiteral("vexatest:/tree?type=dir&entries=2"), option, value));

        const auto job = keep(Vexa::chmod({ top }, 0644, 0777, QString(), QString(), true, Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        QCOMPARE(finish(job.get()), 0);

        QCOMPARE(modeOf(victim), 0600);
        QStringList changed;
        for (const RecordedJob &recorded : recorder.withCommand(Vexa::CMD_CHMOD)) {
            QCOMPARE(recorded.url.scheme(), QStringLiteral("vexatest"));
            QVERIFY2(recorded.url.host().isEmpty(), qPrintable(recorded.url.toString()));
            changed << recorded.url.path();
        }
        // The changes run against the order of the listing, which sends ".", entry0 and entry1,
        // and end with the folder itself. The extra entry, if accepted, is changed before them.
        QStringList expected { QStringLiteral("/tree/entry1"), QStringLiteral("/tree/entry0"), QStringLiteral("/tree/."), QStringLiteral("/tree") };
        if (!changedInside.isEmpty()) {
            expected.prepend(changedInside);
        }
        QCOMPARE(changed, expected);
    }

    // Sets no delegate, so there is nobody to ask: the failed ownership change turns into a
    // warning and the job goes on with the permissions of the same file.
    void ownershipFailureWithoutInterfaceWarns()
    {
        const QString user = currentUserName();
        QVERIFY(!user.isEmpty());
        QVERIFY(writeFile(m_dir->path(QStringLiteral("present")), 0600));
        // present is last in the list and so is changed first; the error on missing, which ends
        // the job, comes after it.
        const VFileItemList items { missingItem(m_dir->path(QStringLiteral("missing"))), itemFor(m_dir->path(QStringLiteral("present"))) };
        const auto job = keep(Vexa::chmod(items, 0640, 0777, user, QString(), false, Vexa::HideProgress));
        const SubjobRecorder recorder(job.get());
        QSignalSpy warnings(job.get(), &VJob::warning);
        // The permission change is still tried, and fails for want of the file.
        QCOMPARE(finish(job.get()), int(Vexa::ERR_DOES_NOT_EXIST));
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().at(1).toString(), QStringLiteral("Could not modify the ownership of file %1").arg(m_dir->path(QStringLiteral("missing"))));
        QCOMPARE(chmodPaths(recorder), (QStringList { m_dir->path(QStringLiteral("present")), m_dir->path(QStringLiteral("missing")) }));
        QCOMPARE(modeOf(m_dir->path(QStringLiteral("present"))), 0640);
    }
};

QTEST_GUILESS_MAIN(ChmodJobTest)

#include "chmodjobtest.moc"
