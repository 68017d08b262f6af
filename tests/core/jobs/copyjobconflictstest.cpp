/*
    The copy job's conflicts on real trees through the "file" worker: folders
    and files that exist, a file onto itself, overwrite-when-older, names and
    links a FAT or exFAT folder cannot hold, and a move that skips a file.
*/
#include "copyjob.h"
#include "testfolder.h"

#include "commands_p.h"
#include "errorcode.h"
#include "recordingjob.h"
#include "scriptedaskuser.h"
#include "subjobrecorder.h"
#include "vdirwatch.h"
#include "vfilesystemtype.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <unistd.h>

using VexaTest::finish;
using VexaTest::keep;
using VexaTest::ScriptedAskUser;
using VexaTest::SubjobRecorder;

namespace {
// The open file is needed because setFileTime() works on the handle. ReadWrite leaves the content
// alone, but would create a missing file empty, so call this after writeFile(). False means that
// the open or the change of time failed.
bool setMtime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

// Folders standing in for a FAT and an exFAT stick.
QString s_fatRoot;
// Both roots are set by init() from the current test's folder and read by fakeType(). The folders
// themselves need not exist yet, since only paths are compared.
QString s_exfatRoot;

// Goes by the path alone, so a plain folder on any disk can play a FAT or exFAT stick. A root
// matches itself and what lies below it: with the root /t/fat, both /t/fat and /t/fat/a are Fat,
// while /t/fatter is Other because the slash is part of the prefix.
VFileSystemType::Type fakeType(const QString &path)
{
    // An empty root has to be ruled out first: with it the prefix would be just "/", and every
    // absolute path would count as FAT.
    if (!s_fatRoot.isEmpty() && (path == s_fatRoot || path.startsWith(s_fatRoot + QLatin1Char('/')))) {
        return VFileSystemType::Fat;
    }
    if (!s_exfatRoot.isEmpty() && (path == s_exfatRoot || path.startsWith(s_exfatRoot + QLatin1Char('/')))) {
        return VFileSystemType::Exfat;
    }
    return VFileSystemType::Other;
}
} // namespace

// Each test builds a small tree in a fresh folder, starts one job on it and runs it with finish(),
// whose result is compared with the expected error code. Where a conflict is to be answered, a
// ScriptedAskUser is installed before finish(); it gives the listed answers and keeps the
// questions for checking. Tests without one show what the job does when there is nobody to ask.
class CopyJobConflictsTest : public QObject
{
    Q_OBJECT

private:
    // Made anew by init() and released by cleanup(), so no test sees another's files.
    std::unique_ptr<VexaTest::TestFolder> m_dir;

private Q_SLOTS:
    // Puts the way the workers run into the log, since a failure may depend on it.
    void initTestCase()
    {
        qInfo("workers run %s", VexaTest::workersInProcesses() ? "as processes" : "in threads");
    }

    // Runs before every test and every data row. The roots are set before the lookup is installed,
    // so fakeType() cannot answer from the previous test's paths. The folders "fat" and "exfat"
    // are not created here; a test that needs one makes it.
    void init()
    {
        m_dir = std::make_unique<VexaTest::TestFolder>();
        QVERIFY(m_dir->isValid());
        s_fatRoot = m_dir->path(QStringLiteral("fat"));
        s_exfatRoot = m_dir->path(QStringLiteral("exfat"));
        VFileSystemType::setFileSystemTypeLookup(&fakeType);
    }

    // The scheduler is reset, and waited for, before the tree is deleted, so that no worker is
    // still busy in a folder that disappears. The null lookup takes fakeType() out again.
    void cleanup()
    {
        VFileSystemType::setFileSystemTypeLookup(nullptr);
        QVERIFY(VexaTest::resetSchedulerAndWait());
        m_dir.reset();
    }

    // Copies a into d, where d/a and d/a/x exist. Overwriting a folder means merging: d/a stays, x
    // is asked about on its own and y is simply added. The single scripted answer serves both
    // questions.
    void folderMerged()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("a/x")), "new"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("a/y")), "why"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d/a"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("d/a/x")), "old"));

        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        iface->answers = { { Vexa::AnswerOverwrite, QUrl() } };
        QSignalSpy done(job.get(), &Vexa::CopyJob::copyingDone);
        QCOMPARE(finish(job.get()), 0);

        // The folder comes first, then the file in it. The folder's 397 is 1 + 4 + 8 + 128 + 256,
        // so it offers all that the file question does (1 | 4 | 8 = 13) and two options more.
        QCOMPARE(iface->questions.size(), 2);
        QCOMPARE(iface->questions.at(0).title, QStringLiteral("Folder Already Exists"));
        QCOMPARE(iface->questions.at(0).options, 397);
        QCOMPARE(iface->questions.at(1).title, QStringLiteral("File Already Exists"));
        QCOMPARE(iface->questions.at(1).dest, m_dir->url(QStringLiteral("d/a/x")));
        QCOMPARE(iface->questions.at(1).options, 1 | 4 | 8);
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/a/x"))), QByteArray("new"));
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/a/y"))), QByteArray("why"));
        // The first signal is about the folder, ahead of the files in it. Its argument 2 is the
        // URL at the destination.
        QCOMPARE(done.at(0).at(2).toUrl(), m_dir->url(QStringLiteral("d/a")));
        QCOMPARE(done.at(0).at(4).toBool(), true);
    }

    // Renaming the copied folder a to a2 must redirect what lies in it, and nothing else. The
    // sibling ab is there because its path begins with the same letters: replacing the bare prefix
    // d/a by d/a2 would send d/ab/y to d/a2b/y. The check for d/ab/y catches that.
    void folderRenamed()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("s/a"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("s/ab"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("s/a/x")), "x"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("s/ab/y")), "y"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d/a"))));

        // a comes before ab, so the new name is already in force when ab is handled.
        auto job = keep(Vexa::copy(
            QList<QUrl> { m_dir->url(QStringLiteral("s/a")), m_dir->url(QStringLiteral("s/ab")) }, m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        iface->answers = { { Vexa::AnswerRename, m_dir->url(QStringLiteral("d/a2")) } };
        QSignalSpy renamed(job.get(), &Vexa::CopyJob::renamed);
        QCOMPARE(finish(job.get()), 0);

        QCOMPARE(iface->questions.size(), 1);
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.at(0).at(1).toUrl(), m_dir->url(QStringLiteral("d/a")));
        QCOMPARE(renamed.at(0).at(2).toUrl(), m_dir->url(QStringLiteral("d/a2")));
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/a2/x"))), QByteArray("x"));
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/ab/y"))), QByteArray("y"));
        // The folder that was in the way gets none of the files: x went to d/a2.
        QVERIFY(QDir(m_dir->path(QStringLiteral("d/a"))).isEmpty());
    }

    // With nobody to ask and no flag set, an existing folder ends the job with an error instead of
    // being merged silently.
    void folderConflictWithoutInterface()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d/a"))));
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        QCOMPARE(finish(job.get()), int(Vexa::ERR_FOLDER_ALREADY_EXISTS));
    }

    // The same conflict as in folderMerged(), but the job is told beforehand to write into
    // existing folders. The interface is installed without answers, only to show that no question
    // comes.
    void writeIntoExistingFolders()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("a/x")), "data"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d/a"))));
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        job->setWriteIntoExistingDirectories(true);
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        QCOMPARE(finish(job.get()), 0);
        QVERIFY(iface->questions.isEmpty());
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("d/a/x"))));
    }

    // With automatic renaming the job settles the conflict itself, without an interface. The test
    // does not fix which name it picks: it takes the new URL from the renamed signal, requires it
    // to differ from d/f.txt, and then finds the new content there and the old content untouched.
    void autoRenamedFile()
    {
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("f.txt")), "new"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("d/f.txt")), "old"));
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("f.txt")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        job->setAutoRename(true);
        QSignalSpy renamed(job.get(), &Vexa::CopyJob::renamed);
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.at(0).at(1).toUrl(), m_dir->url(QStringLiteral("d/f.txt")));
        const QUrl newUrl = renamed.at(0).at(2).toUrl();
        QVERIFY(newUrl != m_dir->url(QStringLiteral("d/f.txt")));
        QCOMPARE(VexaTest::readFile(newUrl.toLocalFile()), QByteArray("new"));
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/f.txt"))), QByteArray("old"));
    }

    // One answer given for the first conflict decides the later ones by comparing modification
    // times. Equal times do not count as older, so of the three files only f2 is left as it was.
    void overwriteWhenOlder()
    {
        // f1 is one second newer than its copy in d, f2 as old as its copy.
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1600000000);
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("s"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("s/f1")), "newer"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("s/f2")), "same!!"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("s/f3")), "newer"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("d/f1")), "old"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("d/f2")), "kept"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("d/f3")), "old"));
        // The times are set after all files are written, because writing would move them to the
        // present. One second is the smallest difference that whole-second times can show.
        QVERIFY(setMtime(m_dir->path(QStringLiteral("s/f1")), base.addSecs(1)));
        QVERIFY(setMtime(m_dir->path(QStringLiteral("d/f1")), base));
        QVERIFY(setMtime(m_dir->path(QStringLiteral("s/f2")), base));
        QVERIFY(setMtime(m_dir->path(QStringLiteral("d/f2")), base));
        QVERIFY(setMtime(m_dir->path(QStringLiteral("s/f3")), base.addSecs(1)));
        QVERIFY(setMtime(m_dir->path(QStringLiteral("d/f3")), base));

        const QList<QUrl> sources { m_dir->url(QStringLiteral("s/f1")), m_dir->url(QStringLiteral("s/f2")), m_dir->url(QStringLiteral("s/f3")) };
        auto job = keep(Vexa::copy(sources, m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        // The second answer is a trap: if the job asked again for f2 or f3, it would be cancelled
        // and the result would not be 0.
        iface->answers = { { Vexa::AnswerOverwriteWhenOlder, QUrl() }, { Vexa::AnswerCancel, QUrl() } };
        QSignalSpy done(job.get(), &Vexa::CopyJob::copyingDone);
        QCOMPARE(finish(job.get()), 0);

        // Asked once; f2 and f3 were decided by their times.
        QCOMPARE(iface->questions.size(), 1);
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/f1"))), QByteArray("newer"));
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/f2"))), QByteArray("kept"));
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/f3"))), QByteArray("newer"));
        // One signal each for f1 and f3; the skipped f2 sends none.
        QCOMPARE(done.size(), 2);
        // The skipped file's size counts as processed.
        QCOMPARE(job->processedAmount(VJob::Bytes), qulonglong(5 + 6 + 5));
    }

    // Rows for copying a file into the folder it already lies in. The last column is compared only
    // where an interface is installed, so its 0 in the rows without one has no meaning.
    void sameFile_data()
    {
        QTest::addColumn<bool>("twoSources");
        QTest::addColumn<bool>("withInterface");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("overwriteFlag");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("options");

        // A single item is offered option 2 alone. With a second source the bits 4 and 8 join it,
        // which gives 14.
        QTest::newRow("skip") << false << true << int(Vexa::AnswerSkip) << false << 0 << 2;
        QTest::newRow("skip, several items") << true << true << int(Vexa::AnswerSkip) << false << 0 << (2 | 4 | 8);
        // Even an explicit answer to overwrite ends in an error, because writing to the
        // destination would destroy the very data being read.
        QTest::newRow("overwrite is refused") << false << true << int(Vexa::AnswerOverwrite) << false << int(Vexa::ERR_IDENTICAL_FILES) << 2;
        QTest::newRow("overwrite all is refused") << true << true << int(Vexa::AnswerOverwriteAll) << false << int(Vexa::ERR_IDENTICAL_FILES) << (2 | 4 | 8);
        QTest::newRow("no interface") << false << false << 0 << false << int(Vexa::ERR_IDENTICAL_FILES) << 0;
        // The flag that normally permits overwriting does not apply to a file and itself: without
        // an interface the job fails, and with one, in the next row, the question is still asked.
        QTest::newRow("overwrite flag, no interface") << false << false << 0 << true << int(Vexa::ERR_IDENTICAL_FILES) << 0;
        QTest::newRow("overwrite flag, asked") << false << true << int(Vexa::AnswerSkip) << true << 0 << 2;
    }

    // d/f is copied into d, so source and destination are one file. Whatever the answer, the flag
    // or the result, the content of both files must come through unchanged.
    void sameFile()
    {
        QFETCH(bool, twoSources);
        QFETCH(bool, withInterface);
        QFETCH(int, answer);
        QFETCH(bool, overwriteFlag);
        QFETCH(int, error);
        QFETCH(int, options);
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("d/f")), "precious"));
        // Written in every row, also where it is no source, so that the final check on d/g holds
        // for all of them.
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("d/g")), "also"));
        QList<QUrl> sources { m_dir->url(QStringLiteral("d/f")) };
        if (twoSources) {
            sources.append(m_dir->url(QStringLiteral("d/g")));
        }
        const Vexa::JobFlags flags = Vexa::HideProgress | (overwriteFlag ? Vexa::OverwriteDestination : Vexa::DefaultFlags);
        auto job = keep(Vexa::copy(sources, m_dir->url(QStringLiteral("d")), flags));
        ScriptedAskUser *iface = withInterface ? ScriptedAskUser::install(job.get()) : nullptr;
        // Without an interface there is no answer to set and no question to look at; such rows end
        // with the check of the error and the contents.
        if (iface) {
            iface->answers = { { answer, QUrl() } };
        }
        QCOMPARE(finish(job.get()), error);
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/f"))), QByteArray("precious"));
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/g"))), QByteArray("also"));
        if (iface) {
            QVERIFY(!iface->questions.isEmpty());
            QCOMPARE(iface->questions.at(0).title, QStringLiteral("File Already Exists"));
            QCOMPARE(iface->questions.at(0).options, options);
            // Never offered for overwriting.
            QVERIFY(!(iface->questions.at(0).options & Vexa::RenameOptionOverwrite));
        }
    }

    // e/h and d/h are two names of one file. Their paths differ, so comparing URLs would not
    // reveal it; the job has to recognise the file itself. Overwriting is allowed here on purpose:
    // going ahead would destroy the only copy of the content.
    void hardLinkIsTheSameFile()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("e"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("e/h")), "precious"));
        // link() makes a hard link, which needs both names on one file system; both lie in the
        // test's folder. It takes file names as bytes, hence encodeName().
        QVERIFY(
            ::link(QFile::encodeName(m_dir->path(QStringLiteral("e/h"))).constData(), QFile::encodeName(m_dir->path(QStringLiteral("d/h"))).constData()) == 0);
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("e/h")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress | Vexa::OverwriteDestination));
        QCOMPARE(finish(job.get()), int(Vexa::ERR_IDENTICAL_FILES));
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("e/h"))), QByteArray("precious"));
    }

    // The destination d/a is the source folder. The overwrite flag, which lets folders merge
    // elsewhere, must not lead to x being written over itself, so the job stops with an error.
    void folderOntoItself()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d/a"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("d/a/x")), "precious"));
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("d/a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress | Vexa::OverwriteDestination));
        QCOMPARE(finish(job.get()), int(Vexa::ERR_IDENTICAL_FILES));
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/a/x"))), QByteArray("precious"));
    }

    // The names are legal where they are made but not on FAT. The expected entries are relative to
    // the folder "fat" and sorted, and folders end in a slash. An empty list means that nothing
    // was created.
    void invalidCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("second");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("options");
        QTest::addColumn<QStringList>("expected");

        // The forbidden colon becomes an underscore, so a:b arrives as a_b, and the file in it has
        // to follow to the new folder name.
        const QStringList folderReplaced { QStringLiteral("a_b/"), QStringLiteral("a_b/x") };
        QTest::newRow("folder, replace") << QStringLiteral("a:b") << true << false << int(Vexa::AnswerReplace) << 16 << folderReplaced;
        // With another item still to come, bit 8 is added to the 16, giving 24. The folder c has a
        // valid name and must arrive although its neighbour needed a question.
        QTest::newRow("folder, another planned") << QStringLiteral("a:b") << true << true << int(Vexa::AnswerReplace) << 24
                                                 << QStringList { QStringLiteral("a_b/"), QStringLiteral("a_b/x"), QStringLiteral("c/") };
        QTest::newRow("folder, skip") << QStringLiteral("a:b") << true << false << int(Vexa::AnswerSkip) << 16 << QStringList();
        QTest::newRow("file, replace") << QStringLiteral("a:b") << false << false << int(Vexa::AnswerReplace) << 16 << QStringList { QStringLiteral("a_b") };
        // Skipping the only item still counts as success: the job ends with 0 and the folder stays
        // empty.
        QTest::newRow("file, skip") << QStringLiteral("a?b") << false << false << int(Vexa::AnswerSkip) << 16 << QStringList();
    }

    // The folder "fat" is an ordinary one that would accept these names. Only fakeType() makes it
    // FAT, so the question must come from the job's own check of the name and not from a failed
    // write.
    void invalidCharacters()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(bool, second);
        QFETCH(int, answer);
        QFETCH(int, options);
        QFETCH(QStringList, expected);
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("s"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("fat"))));
        QList<QUrl> sources { m_dir->url(QStringLiteral("s/") + name) };
        if (folder) {
            QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("s/") + name)));
            QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("s/") + name + QStringLiteral("/x")), "data"));
        } else {
            QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("s/") + name), "data"));
        }
        if (second) {
            QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("s/c"))));
            sources.append(m_dir->url(QStringLiteral("s/c")));
        }
        auto job = keep(Vexa::copy(sources, m_dir->url(QStringLiteral("fat")), Vexa::HideProgress));
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        iface->answers = { { answer, QUrl() } };
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(iface->questions.size(), 1);
        // This is not the question with a choice of a new name. Its text has to tell the user
        // which file system refuses the name and which characters are at fault.
        QVERIFY(!iface->questions.at(0).rename);
        QCOMPARE(iface->questions.at(0).options, options);
        QVERIFY(iface->questions.at(0).text.contains(QLatin1String("(FAT)")));
        QVERIFY(iface->questions.at(0).text.contains(QLatin1String("<>:\"/\\|?*")));
        QStringList found;
        // Collects the whole tree below "fat", so that an unexpected leftover fails the test as
        // well as a missing entry.
        QDirIterator it(m_dir->path(QStringLiteral("fat")), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            // fileInfo() describes the entry that next() returned last, so it is read after that
            // call. The slash tells a folder from a file of the same name.
            found.append(QDir(m_dir->path(QStringLiteral("fat"))).relativeFilePath(entry) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString()));
        }
        // The iterator promises no order, and the expected lists are sorted.
        found.sort();
        QCOMPARE(found, expected);
    }

    // Nobody can choose between replacing and skipping, so the file is left out, with a warning
    // and a result that is not 0. Which error it is stays open here.
    void invalidCharactersWithoutInterface()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("fat"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("a:b")), "data"));
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("a:b")), m_dir->url(QStringLiteral("fat")), Vexa::HideProgress));
        // Announced before the job runs, since it only covers messages that come later. The test
        // also fails if the warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not create")));
        // Nothing was copied: that is no success.
        QVERIFY(finish(job.get()) != 0);
        QVERIFY(QDir(m_dir->path(QStringLiteral("fat"))).isEmpty());
    }

    // Copies a folder with two links and a file to a place that cannot hold links. The answer to
    // the first link is to skip automatically, which must cover the second one too: one question
    // in all, and the plain file still arrives.
    void symlinksIntoExfat()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("s"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("exfat"))));
        // Neither target exists, so both links dangle. The job has to treat them as links and
        // cannot follow them to a file.
        QVERIFY(QFile::link(QStringLiteral("t1"), m_dir->path(QStringLiteral("s/l1"))));
        QVERIFY(QFile::link(QStringLiteral("t2"), m_dir->path(QStringLiteral("s/l2"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("s/f")), "data"));
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("s")), m_dir->url(QStringLiteral("exfat")), Vexa::HideProgress));
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        iface->answers = { { Vexa::AnswerAutoSkip, QUrl() } };
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(iface->questions.size(), 1);
        QCOMPARE(iface->questions.at(0).options, 32 | 8);
        // QDir::System is needed to have dangling links listed at all. Without it, a link wrongly
        // made in the copy would go unnoticed.
        QCOMPARE(QDir(m_dir->path(QStringLiteral("exfat/s"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList { QStringLiteral("f") });
    }

    // A link job has no other way to deliver its item, so it fails with an error of its own. The
    // text names the destination folder followed by the type of its file system.
    void linkIntoFat()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("fat"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("f")), "data"));
        auto job = keep(Vexa::link(m_dir->url(QStringLiteral("f")), m_dir->url(QStringLiteral("fat")), Vexa::HideProgress));
        QCOMPARE(finish(job.get()), int(Vexa::ERR_SYMLINKS_NOT_SUPPORTED));
        QCOMPARE(job->errorText(), m_dir->path(QStringLiteral("fat")) + QStringLiteral(" [FAT]"));
    }

    // Moving a folder pauses the watches on the folders it changes. Each pause must be ended even
    // when the first rename fails and the move takes the longer way.
    void watchesResumedAfterMove()
    {
        // The rename of a meets d/a; the merge that follows goes item by item.
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("s/a"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("s/a/x")), "data"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d/a"))));
        const QString parent = m_dir->path(QStringLiteral("s"));
        const QString folder = m_dir->path(QStringLiteral("s/a"));
        // Both watches exist before the job does, so that its pauses find them.
        VDirWatch::self()->addDir(parent);
        VDirWatch::self()->addDir(folder);
        auto job = keep(Vexa::move(m_dir->url(QStringLiteral("s/a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress | Vexa::OverwriteDestination));
        SubjobRecorder recorder(job.get());
        QCOMPARE(finish(job.get()), 0);
        // Just one rename is recorded, the try on the folder as a whole; the merge adds no other.
        QCOMPARE(recorder.withCommand(Vexa::CMD_RENAME).size(), 1);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("d/a/x"))));
        // Every pause the job made has ended: nothing is left to restart.
        QVERIFY(!VDirWatch::self()->restartDirScan(parent));
        QVERIFY(!VDirWatch::self()->restartDirScan(folder));
        // The watcher is shared by the whole process, so what the test added is taken out before
        // its folder is deleted.
        VDirWatch::self()->removeDir(folder);
        VDirWatch::self()->removeDir(parent);
    }

    // A merge during a move where one file stays behind. Moved items must vanish from the source,
    // but the skipped x must remain in both places with its own content, and so the folder a must
    // not be removed.
    void moveWithSkippedFile()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a/sub"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("a/x")), "new"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("a/y")), "why"));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("a/sub/z")), "zed"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d/a"))));
        QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("d/a/x")), "old"));

        auto job = keep(Vexa::move(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        // The rename meets the folder: merge; then x meets its copy: skip.
        iface->answers = { { Vexa::AnswerOverwrite, QUrl() }, { Vexa::AnswerSkip, QUrl() } };
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(iface->questions.size(), 2);
        // A move first tries to rename the whole folder, so its question has another title than
        // the "Folder Already Exists" of a copy in folderMerged().
        QCOMPARE(iface->questions.at(0).title, QStringLiteral("Already Exists as Folder"));
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/a/x"))), QByteArray("old"));
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/a/y"))), QByteArray("why"));
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("d/a/sub/z"))), QByteArray("zed"));
        // The source of the skipped file is the thing to protect: deleting a with all it holds
        // would lose "new" for good.
        QCOMPARE(VexaTest::readFile(m_dir->path(QStringLiteral("a/x"))), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("a/y"))));
        // The emptied subfolder went; the folder holding the skipped file stays.
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("a/sub"))));
    }
};

// Runs the tests with a QCoreApplication only, so no display is needed. The class is declared in
// this source file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(CopyJobConflictsTest)

#include "copyjobconflictstest.moc"
