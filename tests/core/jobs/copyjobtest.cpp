/*
    The copy job end to end on real trees through the "file" worker: what it
    plans, moves, links and symlinks, the free-space check, a kill in the
    middle, and what it refuses from lying or failing workers ("vexatest").
*/
#include "copyjob.h"

#include "commands_p.h"
#include "errorcode.h"
#include "laterturn.h"
#include "recordingjob.h"
#include "scriptedaskuser.h"
#include "subjobrecorder.h"
#include "testfolder.h"
#include "vconfiggroup.h"
#include "vdesktopfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

#include <utime.h>

using VexaTest::finish;
using VexaTest::keep;
using VexaTest::readFile;
using VexaTest::SubjobRecorder;
using VexaTest::writeFile;

namespace {

/// Every file below @p root, relative to it, sorted.
QStringList tree(const QString &root)
{
    QStringList result;
    QDir dir(root);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &info : entries) {
        if (info.isDir() && !info.isSymLink()) {
            result.append(info.fileName() + QLatin1Char('/'));
            const QStringList below = tree(info.filePath());
            for (const QString &name : below) {
                result.append(info.fileName() + QLatin1Char('/') + name);
            }
        } else {
            result.append(info.fileName());
        }
    }
    return result;
}

QUrl testUrl(const QString &path, const QList<std::pair<QString, QString>> &options)
{
    QUrl url;
    url.setScheme(QStringLiteral("vexatest"));
    url.setPath(path);
    QUrlQuery query;
    for (const auto &[key, value] : options) {
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    url.setQuery(query);
    return url;
}
} // namespace

class CopyJobTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VexaTest::TestFolder> m_dir;

    void makeTree()
    {
        // a/x, a/sub/y, a/.hidden
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a/sub"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("a/x")), "xx"));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("a/sub/y")), "yyy"));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("a/.hidden")), "h"));
    }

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

    void copyFolder_data()
    {
        QTest::addColumn<bool>("destExists");
        QTest::addColumn<bool>("as");
        QTest::addColumn<QString>("root");

        QTest::newRow("into an existing folder") << true << false << QStringLiteral("d/a");
        QTest::newRow("to a missing folder") << false << false << QStringLiteral("d");
        QTest::newRow("copyAs to a new name") << true << true << QStringLiteral("d/new");
    }

    void copyFolder()
    {
        QFETCH(bool, destExists);
        QFETCH(bool, as);
        QFETCH(QString, root);
        makeTree();
        if (destExists) {
            QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        }
        const QUrl dest = as ? m_dir->url(QStringLiteral("d/new")) : m_dir->url(QStringLiteral("d"));
        auto job = keep(as ? Vexa::copyAs(m_dir->url(QStringLiteral("a")), dest, Vexa::HideProgress)
                           : Vexa::copy(m_dir->url(QStringLiteral("a")), dest, Vexa::HideProgress));
        QSignalSpy done(job.get(), &Vexa::CopyJob::copyingDone);
        QCOMPARE(finish(job.get()), 0);

        QCOMPARE(tree(m_dir->path(root)), (QStringList { QStringLiteral(".hidden"), QStringLiteral("sub/"), QStringLiteral("sub/y"), QStringLiteral("x") }));
        QCOMPARE(readFile(m_dir->path(root + QStringLiteral("/sub/y"))), QByteArray("yyy"));
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("a/x"))));
        // Two folders and three files, each reported once with its final place.
        QCOMPARE(done.size(), 5);
        QCOMPARE(done.at(0).at(2).toUrl(), m_dir->url(root));
        QCOMPARE(done.at(0).at(4).toBool(), true);
        if (destExists && !as) {
            QCOMPARE(tree(m_dir->path(QStringLiteral("d"))).first(), QStringLiteral("a/"));
        }
    }

    void copyFileAs()
    {
        QVERIFY(writeFile(m_dir->path(QStringLiteral("f")), "content"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        auto job = keep(Vexa::copyAs(m_dir->url(QStringLiteral("f")), m_dir->url(QStringLiteral("d/new")), Vexa::HideProgress));
        QSignalSpy done(job.get(), &Vexa::CopyJob::copyingDone);
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(tree(m_dir->path(QStringLiteral("d"))), QStringList { QStringLiteral("new") });
        QCOMPARE(readFile(m_dir->path(QStringLiteral("d/new"))), QByteArray("content"));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.at(0).at(2).toUrl(), m_dir->url(QStringLiteral("d/new")));
    }

    void folderTimesAreSetLast()
    {
        makeTree();
        const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
        const struct utimbuf times
        {
            old.toSecsSinceEpoch(), old.toSecsSinceEpoch()
        };
        QCOMPARE(::utime(QFile::encodeName(m_dir->path(QStringLiteral("a"))).constData(), &times), 0);
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(QFileInfo(m_dir->path(QStringLiteral("d"))).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    }

    void moveIntoItself_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<int>("error");

        QTest::newRow("into a subfolder") << QStringLiteral("a/b/c") << int(Vexa::ERR_CANNOT_MOVE_INTO_ITSELF);
        QTest::newRow("to a sibling sharing the prefix") << QStringLiteral("a/bc") << 0;
    }

    void moveIntoItself()
    {
        QFETCH(QString, dest);
        QFETCH(int, error);
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a/b/c"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("a/b/f")), "data"));
        auto job = keep(Vexa::moveAs(m_dir->url(QStringLiteral("a/b")), m_dir->url(dest), Vexa::HideProgress));
        SubjobRecorder recorder(job.get());
        QCOMPARE(finish(job.get()), error);
        if (error) {
            QVERIFY(job->errorText().isEmpty());
            // Refused before anything was asked of a worker.
            QVERIFY(recorder.jobs().isEmpty());
            QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("a/b/f"))));
        } else {
            QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("a/bc/f"))));
            QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("a/b"))));
        }
    }

    void moveIntoItselfThroughLink()
    {
        // "l" is the folder "a" under another name: moving a to l/sub puts a below itself.
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("a/f")), "data"));
        QVERIFY(QFile::link(m_dir->path(QStringLiteral("a")), m_dir->path(QStringLiteral("l"))));
        auto job = keep(Vexa::move(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("l/sub")), Vexa::HideProgress));
        SubjobRecorder recorder(job.get());
        QCOMPARE(finish(job.get()), int(Vexa::ERR_CANNOT_MOVE_INTO_ITSELF));
        // Found from the resolved paths, before any rename or copy was tried.
        QVERIFY(recorder.withCommand(Vexa::CMD_RENAME).isEmpty());
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("a/f"))));
    }

    void moveIsOneRename()
    {
        makeTree();
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        auto job = keep(Vexa::move(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        SubjobRecorder recorder(job.get());
        QSignalSpy done(job.get(), &Vexa::CopyJob::copyingDone);
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(recorder.withCommand(Vexa::CMD_RENAME).size(), 1);
        QVERIFY(recorder.withCommand(Vexa::CMD_LIST_DIR).isEmpty());
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.at(0).at(4).toBool(), false);
        QCOMPARE(done.at(0).at(5).toBool(), true);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("d/a/sub/y"))));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("a"))));
    }

    void symlinkCopiedAndMoved_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }

    void symlinkCopiedAndMoved()
    {
        QFETCH(bool, move);
        // Inside a folder, so that the move goes item by item (the folder is renamed onto an existing one).
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("s"))));
        QVERIFY(QFile::link(QStringLiteral("t"), m_dir->path(QStringLiteral("s/l"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        auto job = keep(move ? Vexa::move(m_dir->url(QStringLiteral("s/l")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress)
                             : Vexa::copy(m_dir->url(QStringLiteral("s/l")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        QSignalSpy linkDone(job.get(), &Vexa::CopyJob::copyingLinkDone);
        QSignalSpy done(job.get(), &Vexa::CopyJob::copyingDone);
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(QFileInfo(m_dir->path(QStringLiteral("d/l"))).symLinkTarget(), m_dir->path(QStringLiteral("d/t")));
        QCOMPARE(QFile::exists(m_dir->path(QStringLiteral("s/l"))) || QFileInfo(m_dir->path(QStringLiteral("s/l"))).isSymLink(), !move);
        if (!move) {
            QCOMPARE(linkDone.size(), 1);
            QCOMPARE(linkDone.at(0).at(1).toUrl(), m_dir->url(QStringLiteral("s/l")));
            QCOMPARE(linkDone.at(0).at(2).toString(), QStringLiteral("t"));
            QCOMPARE(linkDone.at(0).at(3).toUrl(), m_dir->url(QStringLiteral("d/l")));
            QCOMPARE(done.size(), 0);
        }
    }

    void symlinkMovedItemByItem()
    {
        // Moving a folder onto an existing one: its link is made anew in the merged folder and then deleted.
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a"))));
        QVERIFY(QFile::link(QStringLiteral("t"), m_dir->path(QStringLiteral("a/l"))));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d/a"))));
        auto job = keep(Vexa::move(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress | Vexa::OverwriteDestination));
        QSignalSpy linkDone(job.get(), &Vexa::CopyJob::copyingLinkDone);
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(linkDone.size(), 1);
        QCOMPARE(linkDone.at(0).at(2).toString(), QStringLiteral("t"));
        QVERIFY(QFileInfo(m_dir->path(QStringLiteral("d/a/l"))).isSymLink());
        QVERIFY(!QFileInfo(m_dir->path(QStringLiteral("a/l"))).isSymLink());
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("a"))));
    }

    void linkFileForRemoteUrl()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        const QUrl source(QStringLiteral("https://user:secret@example.org/page"));
        auto job = keep(Vexa::link(source, m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        QSignalSpy done(job.get(), &Vexa::CopyJob::copyingDone);
        QSignalSpy linkDone(job.get(), &Vexa::CopyJob::copyingLinkDone);
        QCOMPARE(finish(job.get()), 0);
        const QStringList names = tree(m_dir->path(QStringLiteral("d")));
        QCOMPARE(names.size(), 1);
        QVERIFY(names.first().endsWith(QLatin1String(".desktop")));
        QVERIFY(names.first().startsWith(QLatin1String("https:")));
        VDesktopFile file(m_dir->path(QStringLiteral("d/") + names.first()));
        const VConfigGroup group = file.desktopGroup();
        QCOMPARE(group.readEntry("Type", QString()), QStringLiteral("Link"));
        QCOMPARE(group.readEntry("Icon", QString()), QStringLiteral("text-html"));
        QVERIFY(!group.readEntry("URL", QString()).contains(QLatin1String("secret")));
        QVERIFY(!names.first().contains(QLatin1String("secret")));
        QCOMPARE(done.size(), 0);
        QCOMPARE(linkDone.size(), 0);
    }

    void linkFileNeverOverwritesUnasked()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        const QString existing = m_dir->path(QStringLiteral("d/page.desktop"));
        QVERIFY(writeFile(existing, "mine"));
        auto job = keep(Vexa::linkAs(QUrl(QStringLiteral("https://example.org/page")), QUrl::fromLocalFile(existing), Vexa::HideProgress));
        QCOMPARE(finish(job.get()), int(Vexa::ERR_FILE_ALREADY_EXISTS));
        QCOMPARE(readFile(existing), QByteArray("mine"));

        // Asked, and answered "overwrite", it replaces the file.
        auto asked = keep(Vexa::linkAs(QUrl(QStringLiteral("https://example.org/page")), QUrl::fromLocalFile(existing), Vexa::HideProgress));
        auto *iface = VexaTest::ScriptedAskUser::install(asked.get());
        iface->answers = { { Vexa::AnswerOverwrite, QUrl() } };
        QCOMPARE(finish(asked.get()), 0);
        QCOMPARE(iface->questions.size(), 1);
        QCOMPARE(iface->questions.at(0).title, QStringLiteral("File Already Exists"));
        QVERIFY(readFile(existing).contains("Type=Link"));
    }

    void freeSpaceTooSmall()
    {
        // A sparse file larger than any disk here: the plan cannot fit.
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a"))));
        QFile big(m_dir->path(QStringLiteral("a/big")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        if (!big.resize(qint64(15) << 40)) {
            QSKIP("this file system holds no sparse file of 15 TiB");
        }
        big.close();
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        SubjobRecorder recorder(job.get());
        const int error = finish(job.get(), 10000);
        if (error == -1) {
            // Never let it write terabytes of zeros.
            job->kill();
        }
        QCOMPARE(error, int(Vexa::ERR_DISK_FULL));
        QVERIFY(recorder.withCommand(Vexa::CMD_MKDIR).isEmpty());
        QVERIFY(QDir(m_dir->path(QStringLiteral("d"))).isEmpty());
    }

    void killedInTheMiddle()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a"))));
        const QByteArray data(1 << 20, 'k');
        for (int i = 0; i < 40; ++i) {
            QVERIFY(writeFile(m_dir->path(QStringLiteral("a/f%1").arg(i, 2, 10, QLatin1Char('0'))), data));
        }
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        QList<QUrl> reported;
        connect(job.get(), &Vexa::CopyJob::copyingDone, this, [&](Vexa::Job *, const QUrl &, const QUrl &to, const QDateTime &, bool directory, bool) {
            if (!directory) {
                reported.append(to);
                if (reported.size() == 3) {
                    job->kill(VJob::EmitResult);
                }
            }
        });
        QCOMPARE(finish(job.get()), int(VJob::KilledJobError));
        QVERIFY(reported.size() >= 3);
        for (const QUrl &to : std::as_const(reported)) {
            QCOMPARE(QFileInfo(to.toLocalFile()).size(), qint64(data.size()));
        }
        // Nothing is reported after the kill: no copy is left running, and what was queued has had its turn.
        const qsizetype count = reported.size();
        QVERIFY(!job->hasSubjobs());
        QVERIFY(VexaTest::laterTurn());
        QCOMPARE(reported.size(), count);
    }

    // ------------------------------------------------------------ what is refused

    void lyingEntriesAreSkipped_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");

        QTest::newRow("URL outside the folder") << QStringLiteral("lieurl") << QStringLiteral("vexatest:/elsewhere/secret");
        QTest::newRow("local path from a remote protocol") << QStringLiteral("liepath") << QStringLiteral("/etc/hostname");
        QTest::newRow("name climbing out") << QStringLiteral("liename") << QStringLiteral("../../escaped");
    }

    void lyingEntriesAreSkipped()
    {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        const QUrl source = testUrl(
            QStringLiteral("/top"), { { QStringLiteral("type"), QStringLiteral("dir") }, { QStringLiteral("dot"), QStringLiteral("0") }, { option, value } });
        auto job = keep(Vexa::copy(source, m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        QSignalSpy done(job.get(), &Vexa::CopyJob::copyingDone);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Skipping ")));
        QCOMPARE(finish(job.get()), 0);
        // Only the folder itself was made; nothing was read from or written to the place named.
        QCOMPARE(tree(m_dir->path(QStringLiteral("d"))), QStringList { QStringLiteral("top/") });
        QCOMPARE(tree(m_dir->path()), (QStringList { QStringLiteral("d/"), QStringLiteral("d/top/") }));
        QCOMPARE(done.size(), 1);
    }

    void unlistableSubfolderFailsTheJob()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        const QUrl source = testUrl(QStringLiteral("/top"),
            { { QStringLiteral("type"), QStringLiteral("dir") }, { QStringLiteral("dot"), QStringLiteral("0") },
                { QStringLiteral("faildir"), QStringLiteral("sub") } });
        auto job = keep(Vexa::copy(source, m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not list")));
        QCOMPARE(finish(job.get()), int(Vexa::ERR_CANNOT_ENTER_FOLDER));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("d/top"))));
    }

    void moveFromProtocolThatCannotDelete()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        auto job = keep(Vexa::move(QUrl(QStringLiteral("data:,hello")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        QSignalSpy warnings(job.get(), &VJob::warning);
        QCOMPARE(finish(job.get()), int(Vexa::ERR_CANNOT_DELETE));
        QCOMPARE(warnings.size(), 0);
        QVERIFY(tree(m_dir->path(QStringLiteral("d"))).isEmpty());
    }

    void failedRemoteStatFailsTheJob()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        const QUrl source = testUrl(QStringLiteral("/gone"), { { QStringLiteral("error"), QString::number(Vexa::ERR_DOES_NOT_EXIST) } });
        auto job = keep(Vexa::copy(source, m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        // Skipping would hide that the source was never copied.
        job->setAutoSkip(true);
        QCOMPARE(finish(job.get()), int(Vexa::ERR_DOES_NOT_EXIST));
        QVERIFY(tree(m_dir->path(QStringLiteral("d"))).isEmpty());
    }

    void autoSkipKeepsDestinationFailures_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("disk full") << int(Vexa::ERR_DISK_FULL);
        QTest::newRow("write error") << int(Vexa::ERR_CANNOT_WRITE);
    }

    void autoSkipKeepsDestinationFailures()
    {
        QFETCH(int, error);
        QVERIFY(writeFile(m_dir->path(QStringLiteral("f")), "content"));
        // The test worker's upload fails at its end with the code asked for.
        const QUrl dest = testUrl(QStringLiteral("/out"), { { QStringLiteral("error"), QString::number(error) } });
        auto job = keep(Vexa::copyAs(m_dir->url(QStringLiteral("f")), dest, Vexa::HideProgress));
        job->setAutoSkip(true);
        QCOMPARE(finish(job.get()), error);
    }

    void noPasswordInTexts()
    {
        // A source larger than the disk: the error names the destination, and never the source's password.
        QUrl source = testUrl(QStringLiteral("/big"), { { QStringLiteral("size"), QString::number(qint64(1) << 60) } });
        source.setUserName(QStringLiteral("user"));
        source.setPassword(QStringLiteral("secret"));
        source.setHost(QStringLiteral("host"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        auto job = keep(Vexa::copy(source, m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        QCOMPARE(finish(job.get()), int(Vexa::ERR_DISK_FULL));
        QCOMPARE(job->errorText(), m_dir->path(QStringLiteral("d")));
        QVERIFY(!job->errorText().contains(QLatin1String("secret")));
        QVERIFY(!job->errorString().contains(QLatin1String("secret")));
    }

    // ------------------------------------------------------------ interface

    void trashFactory()
    {
        auto job = keep(Vexa::trash(m_dir->url(QStringLiteral("x")), Vexa::HideProgress | Vexa::NoPrivilegeEscalation));
        QCOMPARE(job->operationMode(), Vexa::CopyJob::Move);
        QCOMPARE(job->destUrl(), QUrl(QStringLiteral("trash:/")));
        QCOMPARE(job->property("destUrl").toString(), QStringLiteral("trash:/"));
        job->kill(VJob::Quietly);
    }

    void suspendedBeforeStart()
    {
        QVERIFY(writeFile(m_dir->path(QStringLiteral("f")), "data"));
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("f")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        SubjobRecorder recorder(job.get());
        QVERIFY(job->suspend());
        // The turn on which the job would start has passed.
        QVERIFY(VexaTest::laterTurn());
        QVERIFY(recorder.jobs().isEmpty());
        QVERIFY(job->resume());
        QCOMPARE(finish(job.get()), 0);
        QVERIFY(QFileInfo::exists(m_dir->path(QStringLiteral("d/f"))));
        // Started once only.
        QCOMPARE(recorder.withCommand(Vexa::CMD_STAT).size(), 2);
    }
};

QTEST_GUILESS_MAIN(CopyJobTest)

#include "copyjobtest.moc"
