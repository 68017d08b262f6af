/*
    The copy job's conflicts on real trees through the "file" worker: folders
    and files that exist, a file onto itself, overwrite-when-older, names and
    links a FAT or exFAT folder cannot hold, and a move that skips a file.
*/
#include "copyjob.h"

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
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using VexaTest::finish;
using VexaTest::keep;
using VexaTest::ScriptedAskUser;
using VexaTest::SubjobRecorder;

namespace {
bool writeFile(const QString &path, const QByteArray &data = QByteArrayLiteral("data"))
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool setMtime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

// Folders standing in for a FAT and an exFAT stick.
QString s_fatRoot;
QString s_exfatRoot;

VFileSystemType::Type fakeType(const QString &path)
{
    if (!s_fatRoot.isEmpty() && (path == s_fatRoot || path.startsWith(s_fatRoot + QLatin1Char('/')))) {
        return VFileSystemType::Fat;
    }
    if (!s_exfatRoot.isEmpty() && (path == s_exfatRoot || path.startsWith(s_exfatRoot + QLatin1Char('/')))) {
        return VFileSystemType::Exfat;
    }
    return VFileSystemType::Other;
}
} // namespace

class CopyJobConflictsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString &name) const
    {
        return m_dir->filePath(name);
    }
    QUrl url(const QString &name) const
    {
        return QUrl::fromLocalFile(path(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        qInfo("workers run %s", VexaTest::workersInProcesses() ? "as processes" : "in threads");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        s_fatRoot = path(QStringLiteral("fat"));
        s_exfatRoot = path(QStringLiteral("exfat"));
        VFileSystemType::setFileSystemTypeLookup(&fakeType);
    }

    void cleanup()
    {
        VFileSystemType::setFileSystemTypeLookup(nullptr);
        QVERIFY(VexaTest::resetSchedulerAndWait());
        m_dir.reset();
    }

    void folderMerged()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("a"))));
        QVERIFY(writeFile(path(QStringLiteral("a/x")), "new"));
        QVERIFY(writeFile(path(QStringLiteral("a/y")), "why"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("d/a"))));
        QVERIFY(writeFile(path(QStringLiteral("d/a/x")), "old"));

        auto job = keep(Vexa::copy(url(QStringLiteral("a")), url(QStringLiteral("d")), Vexa::HideProgress));
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        iface->answers = { { Vexa::AnswerOverwrite, QUrl() } };
        QSignalSpy done(job.get(), &Vexa::CopyJob::copyingDone);
        QCOMPARE(finish(job.get()), 0);

        QCOMPARE(iface->questions.size(), 2);
        QCOMPARE(iface->questions.at(0).title, QStringLiteral("Folder Already Exists"));
        QCOMPARE(iface->questions.at(0).options, 397);
        QCOMPARE(iface->questions.at(1).title, QStringLiteral("File Already Exists"));
        QCOMPARE(iface->questions.at(1).dest, url(QStringLiteral("d/a/x")));
        QCOMPARE(iface->questions.at(1).options, 1 | 4 | 8);
        QCOMPARE(readFile(path(QStringLiteral("d/a/x"))), QByteArray("new"));
        QCOMPARE(readFile(path(QStringLiteral("d/a/y"))), QByteArray("why"));
        QCOMPARE(done.at(0).at(2).toUrl(), url(QStringLiteral("d/a")));
        QCOMPARE(done.at(0).at(4).toBool(), true);
    }

    void folderRenamed()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("s/a"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("s/ab"))));
        QVERIFY(writeFile(path(QStringLiteral("s/a/x")), "x"));
        QVERIFY(writeFile(path(QStringLiteral("s/ab/y")), "y"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("d/a"))));

        auto job = keep(Vexa::copy(QList<QUrl> { url(QStringLiteral("s/a")), url(QStringLiteral("s/ab")) }, url(QStringLiteral("d")), Vexa::HideProgress));
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        iface->answers = { { Vexa::AnswerRename, url(QStringLiteral("d/a2")) } };
        QSignalSpy renamed(job.get(), &Vexa::CopyJob::renamed);
        QCOMPARE(finish(job.get()), 0);

        QCOMPARE(iface->questions.size(), 1);
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.at(0).at(1).toUrl(), url(QStringLiteral("d/a")));
        QCOMPARE(renamed.at(0).at(2).toUrl(), url(QStringLiteral("d/a2")));
        QCOMPARE(readFile(path(QStringLiteral("d/a2/x"))), QByteArray("x"));
        QCOMPARE(readFile(path(QStringLiteral("d/ab/y"))), QByteArray("y"));
        QVERIFY(QDir(path(QStringLiteral("d/a"))).isEmpty());
    }

    void folderConflictWithoutInterface()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("a"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("d/a"))));
        auto job = keep(Vexa::copy(url(QStringLiteral("a")), url(QStringLiteral("d")), Vexa::HideProgress));
        QCOMPARE(finish(job.get()), int(Vexa::ERR_FOLDER_ALREADY_EXISTS));
    }

    void writeIntoExistingFolders()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("a"))));
        QVERIFY(writeFile(path(QStringLiteral("a/x"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("d/a"))));
        auto job = keep(Vexa::copy(url(QStringLiteral("a")), url(QStringLiteral("d")), Vexa::HideProgress));
        job->setWriteIntoExistingDirectories(true);
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        QCOMPARE(finish(job.get()), 0);
        QVERIFY(iface->questions.isEmpty());
        QVERIFY(QFileInfo::exists(path(QStringLiteral("d/a/x"))));
    }

    void autoRenamedFile()
    {
        QVERIFY(writeFile(path(QStringLiteral("f.txt")), "new"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("d"))));
        QVERIFY(writeFile(path(QStringLiteral("d/f.txt")), "old"));
        auto job = keep(Vexa::copy(url(QStringLiteral("f.txt")), url(QStringLiteral("d")), Vexa::HideProgress));
        job->setAutoRename(true);
        QSignalSpy renamed(job.get(), &Vexa::CopyJob::renamed);
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.at(0).at(1).toUrl(), url(QStringLiteral("d/f.txt")));
        const QUrl newUrl = renamed.at(0).at(2).toUrl();
        QVERIFY(newUrl != url(QStringLiteral("d/f.txt")));
        QCOMPARE(readFile(newUrl.toLocalFile()), QByteArray("new"));
        QCOMPARE(readFile(path(QStringLiteral("d/f.txt"))), QByteArray("old"));
    }

    void overwriteWhenOlder()
    {
        // f1 is one second newer than its copy in d, f2 as old as its copy.
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1600000000);
        QVERIFY(QDir().mkpath(path(QStringLiteral("s"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("d"))));
        QVERIFY(writeFile(path(QStringLiteral("s/f1")), "newer"));
        QVERIFY(writeFile(path(QStringLiteral("s/f2")), "same!!"));
        QVERIFY(writeFile(path(QStringLiteral("s/f3")), "newer"));
        QVERIFY(writeFile(path(QStringLiteral("d/f1")), "old"));
        QVERIFY(writeFile(path(QStringLiteral("d/f2")), "kept"));
        QVERIFY(writeFile(path(QStringLiteral("d/f3")), "old"));
        QVERIFY(setMtime(path(QStringLiteral("s/f1")), base.addSecs(1)));
        QVERIFY(setMtime(path(QStringLiteral("d/f1")), base));
        QVERIFY(setMtime(path(QStringLiteral("s/f2")), base));
        QVERIFY(setMtime(path(QStringLiteral("d/f2")), base));
        QVERIFY(setMtime(path(QStringLiteral("s/f3")), base.addSecs(1)));
        QVERIFY(setMtime(path(QStringLiteral("d/f3")), base));

        const QList<QUrl> sources { url(QStringLiteral("s/f1")), url(QStringLiteral("s/f2")), url(QStringLiteral("s/f3")) };
        auto job = keep(Vexa::copy(sources, url(QStringLiteral("d")), Vexa::HideProgress));
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        iface->answers = { { Vexa::AnswerOverwriteWhenOlder, QUrl() }, { Vexa::AnswerCancel, QUrl() } };
        QSignalSpy done(job.get(), &Vexa::CopyJob::copyingDone);
        QCOMPARE(finish(job.get()), 0);

        // Asked once; f2 and f3 were decided by their times.
        QCOMPARE(iface->questions.size(), 1);
        QCOMPARE(readFile(path(QStringLiteral("d/f1"))), QByteArray("newer"));
        QCOMPARE(readFile(path(QStringLiteral("d/f2"))), QByteArray("kept"));
        QCOMPARE(readFile(path(QStringLiteral("d/f3"))), QByteArray("newer"));
        QCOMPARE(done.size(), 2);
        // The skipped file's size counts as processed.
        QCOMPARE(job->processedAmount(VJob::Bytes), qulonglong(5 + 6 + 5));
    }

    void sameFile_data()
    {
        QTest::addColumn<bool>("twoSources");
        QTest::addColumn<bool>("withInterface");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("overwriteFlag");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("options");

        QTest::newRow("skip") << false << true << int(Vexa::AnswerSkip) << false << 0 << 2;
        QTest::newRow("skip, several items") << true << true << int(Vexa::AnswerSkip) << false << 0 << (2 | 4 | 8);
        QTest::newRow("overwrite is refused") << false << true << int(Vexa::AnswerOverwrite) << false << int(Vexa::ERR_IDENTICAL_FILES) << 2;
        QTest::newRow("overwrite all is refused") << true << true << int(Vexa::AnswerOverwriteAll) << false << int(Vexa::ERR_IDENTICAL_FILES) << (2 | 4 | 8);
        QTest::newRow("no interface") << false << false << 0 << false << int(Vexa::ERR_IDENTICAL_FILES) << 0;
        QTest::newRow("overwrite flag, no interface") << false << false << 0 << true << int(Vexa::ERR_IDENTICAL_FILES) << 0;
        QTest::newRow("overwrite flag, asked") << false << true << int(Vexa::AnswerSkip) << true << 0 << 2;
    }

    void sameFile()
    {
        QFETCH(bool, twoSources);
        QFETCH(bool, withInterface);
        QFETCH(int, answer);
        QFETCH(bool, overwriteFlag);
        QFETCH(int, error);
        QFETCH(int, options);
        QVERIFY(QDir().mkpath(path(QStringLiteral("d"))));
        QVERIFY(writeFile(path(QStringLiteral("d/f")), "precious"));
        QVERIFY(writeFile(path(QStringLiteral("d/g")), "also"));
        QList<QUrl> sources { url(QStringLiteral("d/f")) };
        if (twoSources) {
            sources.append(url(QStringLiteral("d/g")));
        }
        const Vexa::JobFlags flags = Vexa::HideProgress | (overwriteFlag ? Vexa::OverwriteDestination : Vexa::DefaultFlags);
        auto job = keep(Vexa::copy(sources, url(QStringLiteral("d")), flags));
        ScriptedAskUser *iface = withInterface ? ScriptedAskUser::install(job.get()) : nullptr;
        if (iface) {
            iface->answers = { { answer, QUrl() } };
        }
        QCOMPARE(finish(job.get()), error);
        QCOMPARE(readFile(path(QStringLiteral("d/f"))), QByteArray("precious"));
        QCOMPARE(readFile(path(QStringLiteral("d/g"))), QByteArray("also"));
        if (iface) {
            QVERIFY(!iface->questions.isEmpty());
            QCOMPARE(iface->questions.at(0).title, QStringLiteral("File Already Exists"));
            QCOMPARE(iface->questions.at(0).options, options);
            // Never offered for overwriting.
            QVERIFY(!(iface->questions.at(0).options & Vexa::RenameOptionOverwrite));
        }
    }

    void hardLinkIsTheSameFile()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("d"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("e"))));
        QVERIFY(writeFile(path(QStringLiteral("e/h")), "precious"));
        QVERIFY(::link(QFile::encodeName(path(QStringLiteral("e/h"))).constData(), QFile::encodeName(path(QStringLiteral("d/h"))).constData()) == 0);
        auto job = keep(Vexa::copy(url(QStringLiteral("e/h")), url(QStringLiteral("d")), Vexa::HideProgress | Vexa::OverwriteDestination));
        QCOMPARE(finish(job.get()), int(Vexa::ERR_IDENTICAL_FILES));
        QCOMPARE(readFile(path(QStringLiteral("e/h"))), QByteArray("precious"));
    }

    void folderOntoItself()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("d/a"))));
        QVERIFY(writeFile(path(QStringLiteral("d/a/x")), "precious"));
        auto job = keep(Vexa::copy(url(QStringLiteral("d/a")), url(QStringLiteral("d")), Vexa::HideProgress | Vexa::OverwriteDestination));
        QCOMPARE(finish(job.get()), int(Vexa::ERR_IDENTICAL_FILES));
        QCOMPARE(readFile(path(QStringLiteral("d/a/x"))), QByteArray("precious"));
    }

    void invalidCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("second");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("options");
        QTest::addColumn<QStringList>("expected");

        const QStringList folderReplaced { QStringLiteral("a_b/"), QStringLiteral("a_b/x") };
        QTest::newRow("folder, replace") << QStringLiteral("a:b") << true << false << int(Vexa::AnswerReplace) << 16 << folderReplaced;
        QTest::newRow("folder, another planned") << QStringLiteral("a:b") << true << true << int(Vexa::AnswerReplace) << 24
                                                 << QStringList { QStringLiteral("a_b/"), QStringLiteral("a_b/x"), QStringLiteral("c/") };
        QTest::newRow("folder, skip") << QStringLiteral("a:b") << true << false << int(Vexa::AnswerSkip) << 16 << QStringList();
        QTest::newRow("file, replace") << QStringLiteral("a:b") << false << false << int(Vexa::AnswerReplace) << 16 << QStringList { QStringLiteral("a_b") };
        QTest::newRow("file, skip") << QStringLiteral("a?b") << false << false << int(Vexa::AnswerSkip) << 16 << QStringList();
    }

    void invalidCharacters()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(bool, second);
        QFETCH(int, answer);
        QFETCH(int, options);
        QFETCH(QStringList, expected);
        QVERIFY(QDir().mkpath(path(QStringLiteral("s"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("fat"))));
        QList<QUrl> sources { url(QStringLiteral("s/") + name) };
        if (folder) {
            QVERIFY(QDir().mkpath(path(QStringLiteral("s/") + name)));
            QVERIFY(writeFile(path(QStringLiteral("s/") + name + QStringLiteral("/x"))));
        } else {
            QVERIFY(writeFile(path(QStringLiteral("s/") + name)));
        }
        if (second) {
            QVERIFY(QDir().mkpath(path(QStringLiteral("s/c"))));
            sources.append(url(QStringLiteral("s/c")));
        }
        auto job = keep(Vexa::copy(sources, url(QStringLiteral("fat")), Vexa::HideProgress));
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        iface->answers = { { answer, QUrl() } };
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(iface->questions.size(), 1);
        QVERIFY(!iface->questions.at(0).rename);
        QCOMPARE(iface->questions.at(0).options, options);
        QVERIFY(iface->questions.at(0).text.contains(QLatin1String("(FAT)")));
        QVERIFY(iface->questions.at(0).text.contains(QLatin1String("<>:\"/\\|?*")));
        QStringList found;
        QDirIterator it(path(QStringLiteral("fat")), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            found.append(QDir(path(QStringLiteral("fat"))).relativeFilePath(entry) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString()));
        }
        found.sort();
        QCOMPARE(found, expected);
    }

    void invalidCharactersWithoutInterface()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("fat"))));
        QVERIFY(writeFile(path(QStringLiteral("a:b"))));
        auto job = keep(Vexa::copy(url(QStringLiteral("a:b")), url(QStringLiteral("fat")), Vexa::HideProgress));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not create")));
        // Nothing was copied: that is no success.
        QVERIFY(finish(job.get()) != 0);
        QVERIFY(QDir(path(QStringLiteral("fat"))).isEmpty());
    }

    void symlinksIntoExfat()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("s"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("exfat"))));
        QVERIFY(QFile::link(QStringLiteral("t1"), path(QStringLiteral("s/l1"))));
        QVERIFY(QFile::link(QStringLiteral("t2"), path(QStringLiteral("s/l2"))));
        QVERIFY(writeFile(path(QStringLiteral("s/f"))));
        auto job = keep(Vexa::copy(url(QStringLiteral("s")), url(QStringLiteral("exfat")), Vexa::HideProgress));
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        iface->answers = { { Vexa::AnswerAutoSkip, QUrl() } };
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(iface->questions.size(), 1);
        QCOMPARE(iface->questions.at(0).options, 32 | 8);
        QCOMPARE(QDir(path(QStringLiteral("exfat/s"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList { QStringLiteral("f") });
    }

    void linkIntoFat()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("fat"))));
        QVERIFY(writeFile(path(QStringLiteral("f"))));
        auto job = keep(Vexa::link(url(QStringLiteral("f")), url(QStringLiteral("fat")), Vexa::HideProgress));
        QCOMPARE(finish(job.get()), int(Vexa::ERR_SYMLINKS_NOT_SUPPORTED));
        QCOMPARE(job->errorText(), path(QStringLiteral("fat")) + QStringLiteral(" [FAT]"));
    }

    void watchesResumedAfterMove()
    {
        // The rename of a meets d/a; the merge that follows goes item by item.
        QVERIFY(QDir().mkpath(path(QStringLiteral("s/a"))));
        QVERIFY(writeFile(path(QStringLiteral("s/a/x"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("d/a"))));
        const QString parent = path(QStringLiteral("s"));
        const QString folder = path(QStringLiteral("s/a"));
        VDirWatch::self()->addDir(parent);
        VDirWatch::self()->addDir(folder);
        auto job = keep(Vexa::move(url(QStringLiteral("s/a")), url(QStringLiteral("d")), Vexa::HideProgress | Vexa::OverwriteDestination));
        SubjobRecorder recorder(job.get());
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(recorder.withCommand(Vexa::CMD_RENAME).size(), 1);
        QVERIFY(QFileInfo::exists(path(QStringLiteral("d/a/x"))));
        // Every pause the job made has ended: nothing is left to restart.
        QVERIFY(!VDirWatch::self()->restartDirScan(parent));
        QVERIFY(!VDirWatch::self()->restartDirScan(folder));
        VDirWatch::self()->removeDir(folder);
        VDirWatch::self()->removeDir(parent);
    }

    void moveWithSkippedFile()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("a/sub"))));
        QVERIFY(writeFile(path(QStringLiteral("a/x")), "new"));
        QVERIFY(writeFile(path(QStringLiteral("a/y")), "why"));
        QVERIFY(writeFile(path(QStringLiteral("a/sub/z")), "zed"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("d/a"))));
        QVERIFY(writeFile(path(QStringLiteral("d/a/x")), "old"));

        auto job = keep(Vexa::move(url(QStringLiteral("a")), url(QStringLiteral("d")), Vexa::HideProgress));
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        // The rename meets the folder: merge; then x meets its copy: skip.
        iface->answers = { { Vexa::AnswerOverwrite, QUrl() }, { Vexa::AnswerSkip, QUrl() } };
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(iface->questions.size(), 2);
        QCOMPARE(iface->questions.at(0).title, QStringLiteral("Already Exists as Folder"));
        QCOMPARE(readFile(path(QStringLiteral("d/a/x"))), QByteArray("old"));
        QCOMPARE(readFile(path(QStringLiteral("d/a/y"))), QByteArray("why"));
        QCOMPARE(readFile(path(QStringLiteral("d/a/sub/z"))), QByteArray("zed"));
        QCOMPARE(readFile(path(QStringLiteral("a/x"))), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("a/y"))));
        // The emptied subfolder went; the folder holding the skipped file stays.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("a/sub"))));
    }
};

QTEST_GUILESS_MAIN(CopyJobConflictsTest)

#include "copyjobconflictstest.moc"
