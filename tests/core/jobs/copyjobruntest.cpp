/*
    The copy job's local files copied many at a time: what arrives (bytes,
    permissions, times, no partial files), that a conflict inside a run is
    asked about in its place, that a partial file found by the way goes to
    the worker, and that a kill in the middle leaves only complete files,
    each one reported; moves to another file system likewise, losing nothing.
*/
#include "copyjob.h"

#include "errorcode.h"
#include "filecopyjob.h"
#include "recordingjob.h"
#include "scriptedaskuser.h"
#include "subjobrecorder.h"
#include "testfolder.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using VexaTest::finish;
using VexaTest::keep;
using VexaTest::readFile;
using VexaTest::ScriptedAskUser;
using VexaTest::writeFile;

namespace {
QByteArray contentOf(int i)
{
    // Sizes on both sides of the smallest partial file worth keeping, and empty files.
    const int size = i % 7 == 0 ? 0 : (i % 5 == 0 ? 6000 + i : 100 + i);
    return QByteArray(size, char('a' + i % 26));
}

QString nameOf(int i)
{
    return QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0'));
}

QStringList filesBelow(const QString &root)
{
    QStringList names;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        names.append(it.next());
    }
    names.sort();
    return names;
}
/// A temporary folder on a tmpfs of another file system than the temporary place's; null when there is none.
std::unique_ptr<QTemporaryDir> otherFileSystem()
{
    struct stat here;
    struct stat there;
    if (::stat(QFile::encodeName(QDir::tempPath()).constData(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) {
        return nullptr;
    }
    auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/copyjobruntest-XXXXXX"));
    return dir->isValid() ? std::move(dir) : nullptr;
}

/// Counts the file copy jobs that become sub-jobs of the watched job.
class FileJobCounter : public QObject
{
public:
    explicit FileJobCounter(QObject *job)
    {
        job->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && qobject_cast<Vexa::FileCopyJob *>(static_cast<QChildEvent *>(event)->child())) {
            ++m_count;
        }
        return false;
    }
    int count() const
    {
        return m_count;
    }

private:
    int m_count = 0;
};
} // namespace

class CopyJobRunTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VexaTest::TestFolder> m_dir;

    void makeSource(int count)
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a/sub"))));
        const mode_t modes[] = { 0644, 0600, 0640, 0755 };
        for (int i = 0; i < count; ++i) {
            const QString file = m_dir->path(QStringLiteral("a/") + (i % 3 == 0 ? QStringLiteral("sub/") : QString()) + nameOf(i));
            QVERIFY(writeFile(file, contentOf(i)));
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), modes[i % 4]), 0);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(1500000000 + i * 1000), QFileDevice::FileModificationTime));
        }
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

    void everyFileArrivesWhole()
    {
        makeSource(300);
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        QStringList reported;
        QString incomplete;
        connect(job.get(), &Vexa::CopyJob::copyingDone, this, [&](Vexa::Job *, const QUrl &from, const QUrl &to, const QDateTime &mtime, bool directory, bool) {
            if (directory) {
                return;
            }
            reported.append(to.toLocalFile());
            // Complete when reported, with the time it was listed with.
            if (readFile(to.toLocalFile()) != readFile(from.toLocalFile()) || mtime != QFileInfo(from.toLocalFile()).lastModified()) {
                incomplete = to.toLocalFile();
            }
        });
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(incomplete, QString());

        const QStringList sources = filesBelow(m_dir->path(QStringLiteral("a")));
        const QStringList copies = filesBelow(m_dir->path(QStringLiteral("d/a")));
        QCOMPARE(copies.size(), sources.size());
        QCOMPARE(reported.size(), sources.size());
        QCOMPARE(QSet<QString>(reported.cbegin(), reported.cend()), QSet<QString>(copies.cbegin(), copies.cend()));
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const QString &source = sources.at(i);
            const QString &copy = copies.at(i);
            QCOMPARE(QFileInfo(copy).fileName(), QFileInfo(source).fileName());
            QCOMPARE(readFile(copy), readFile(source));
            struct stat ss;
            struct stat cs;
            QCOMPARE(::stat(QFile::encodeName(source).constData(), &ss), 0);
            QCOMPARE(::stat(QFile::encodeName(copy).constData(), &cs), 0);
            QCOMPARE(cs.st_mode & 07777, ss.st_mode & 07777);
            QCOMPARE(cs.st_mtim.tv_sec, ss.st_mtim.tv_sec);
        }
    }

    void conflictInsideRunIsAsked_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("skip") << int(Vexa::AnswerSkip) << QByteArray("old");
        QTest::newRow("overwrite") << int(Vexa::AnswerOverwrite) << contentOf(100);
    }

    void conflictInsideRunIsAsked()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, expected);
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a"))));
        for (int i = 0; i < 200; ++i) {
            QVERIFY(writeFile(m_dir->path(QStringLiteral("a/") + nameOf(i)), contentOf(i)));
        }
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d/a"))));
        QVERIFY(writeFile(m_dir->path(QStringLiteral("d/a/f100")), "old"));

        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        job->setWriteIntoExistingDirectories(true);
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        iface->answers = { { answer, QUrl() } };
        // The questions asked by the time each file is reported.
        QList<QPair<QString, qsizetype>> reported;
        connect(job.get(), &Vexa::CopyJob::copyingDone, this, [&](Vexa::Job *, const QUrl &, const QUrl &to, const QDateTime &, bool directory, bool) {
            if (!directory) {
                reported.append({ to.fileName(), iface->questions.size() });
            }
        });
        QCOMPARE(finish(job.get()), 0);

        QCOMPARE(iface->questions.size(), 1);
        QCOMPARE(iface->questions.at(0).title, QStringLiteral("File Already Exists"));
        QCOMPARE(iface->questions.at(0).dest, m_dir->url(QStringLiteral("d/a/f100")));
        QCOMPARE(readFile(m_dir->path(QStringLiteral("d/a/f100"))), expected);
        // In the order of the listing (the folder's own order): nothing after the conflicting file is copied before the question.
        QStringList listed;
        QDirIterator it(m_dir->path(QStringLiteral("a")), QDir::Files);
        while (it.hasNext()) {
            listed.append(QFileInfo(it.next()).fileName());
        }
        const qsizetype conflict = listed.indexOf(QStringLiteral("f100"));
        QVERIFY(conflict >= 0);
        if (answer == Vexa::AnswerSkip) {
            listed.removeAt(conflict);
        }
        QCOMPARE(reported.size(), listed.size());
        for (qsizetype i = 0; i < reported.size(); ++i) {
            QCOMPARE(reported.at(i).first, listed.at(i));
            QCOMPARE(reported.at(i).second, i < conflict ? 0 : 1);
        }
        for (int i = 0; i < 200; ++i) {
            if (i != 100) {
                QCOMPARE(readFile(m_dir->path(QStringLiteral("d/a/") + nameOf(i))), contentOf(i));
            }
        }
        QCOMPARE(filesBelow(m_dir->path(QStringLiteral("d/a"))).size(), 200);
    }

    void partialFileFoundGoesToTheWorker()
    {
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a"))));
        for (int i = 0; i < 50; ++i) {
            QVERIFY(writeFile(m_dir->path(QStringLiteral("a/") + nameOf(i)), contentOf(i)));
        }
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d/a"))));
        // Left over from another copy: the worker overwrites it, and no question is asked.
        QVERIFY(writeFile(m_dir->path(QStringLiteral("d/a/f020.part")), QByteArray(100, 'z')));

        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        job->setWriteIntoExistingDirectories(true);
        ScriptedAskUser *iface = ScriptedAskUser::install(job.get());
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(iface->questions.size(), 0);
        for (int i = 0; i < 50; ++i) {
            QCOMPARE(readFile(m_dir->path(QStringLiteral("d/a/") + nameOf(i))), contentOf(i));
        }
        QCOMPARE(filesBelow(m_dir->path(QStringLiteral("d/a"))).size(), 50);
    }

    void killInsideRun_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("killAt");
        QTest::newRow("small files, at the first") << 1024 << 1;
        QTest::newRow("small files, at the 40th") << 1024 << 40;
        QTest::newRow("kept partial size") << 64 * 1024 << 10;
    }

    void killInsideRun()
    {
        QFETCH(int, size);
        QFETCH(int, killAt);
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a"))));
        const QByteArray data(size, 'k');
        for (int i = 0; i < 400; ++i) {
            QVERIFY(writeFile(m_dir->path(QStringLiteral("a/") + nameOf(i)), data));
        }
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        auto job = keep(Vexa::copy(m_dir->url(QStringLiteral("a")), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        QStringList reported;
        connect(job.get(), &Vexa::CopyJob::copyingDone, this, [&](Vexa::Job *, const QUrl &, const QUrl &to, const QDateTime &, bool directory, bool) {
            if (!directory) {
                reported.append(to.toLocalFile());
                if (reported.size() == killAt) {
                    job->kill(VJob::EmitResult);
                }
            }
        });
        QCOMPARE(finish(job.get()), int(VJob::KilledJobError));
        QVERIFY(reported.size() >= killAt);
        QVERIFY(reported.size() < 400);

        // Every file under a final name is complete and reported; a partial file has its own name.
        QStringList complete;
        for (const QString &file : filesBelow(m_dir->path(QStringLiteral("d/a")))) {
            if (file.endsWith(QLatin1String(".part"))) {
                QVERIFY(size >= 5120);
                continue;
            }
            QCOMPARE(readFile(file), data);
            complete.append(file);
        }
        std::sort(reported.begin(), reported.end());
        QCOMPARE(complete, reported);
    }

    void moveAcrossFileSystemsArrivesWhole()
    {
        std::unique_ptr<QTemporaryDir> other = otherFileSystem();
        if (!other) {
            QSKIP("no tmpfs apart from the temporary folder's file system");
        }
        const QString source = other->filePath(QStringLiteral("a"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("/sub")));
        const mode_t modes[] = { 0644, 0600, 0640, 0755 };
        QStringList names;
        for (int i = 0; i < 300; ++i) {
            const QString name = (i % 3 == 0 ? QStringLiteral("sub/") : QString()) + nameOf(i);
            const QString file = source + QLatin1Char('/') + name;
            QVERIFY(writeFile(file, contentOf(i)));
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), modes[i % 4]), 0);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(1500000000 + i * 1000), QFileDevice::FileModificationTime));
            names.append(name);
        }
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        auto job = keep(Vexa::move(QUrl::fromLocalFile(source), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        const FileJobCounter fileJobs(job.get());
        QStringList reported;
        QString early;
        connect(job.get(), &Vexa::CopyJob::copyingDone, this, [&](Vexa::Job *, const QUrl &from, const QUrl &to, const QDateTime &, bool directory, bool) {
            if (directory) {
                return;
            }
            reported.append(to.toLocalFile());
            // A source goes only once its copy is complete under its final name.
            if (QFileInfo::exists(from.toLocalFile()) || !QFileInfo::exists(to.toLocalFile())) {
                early = from.toLocalFile();
            }
        });
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(early, QString());
        QVERIFY(!QFileInfo::exists(source));
        // Small files go many at a time, not through a file job each.
        QCOMPARE(fileJobs.count(), 0);
        QCOMPARE(reported.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QString moved = m_dir->path(QStringLiteral("d/a/") + names.at(i));
            QCOMPARE(readFile(moved), contentOf(i));
            struct stat ms;
            QCOMPARE(::stat(QFile::encodeName(moved).constData(), &ms), 0);
            QCOMPARE(ms.st_mode & 07777, modes[i % 4]);
            QCOMPARE(qint64(ms.st_mtim.tv_sec), qint64(1500000000 + i * 1000));
        }
    }

    void killedMoveAcrossFileSystemsLosesNothing_data()
    {
        QTest::addColumn<int>("killAt");
        QTest::newRow("at the first") << 1;
        QTest::newRow("at the 40th") << 40;
        QTest::newRow("at the 150th") << 150;
    }

    void killedMoveAcrossFileSystemsLosesNothing()
    {
        QFETCH(int, killAt);
        std::unique_ptr<QTemporaryDir> other = otherFileSystem();
        if (!other) {
            QSKIP("no tmpfs apart from the temporary folder's file system");
        }
        const QString source = other->filePath(QStringLiteral("a"));
        QVERIFY(QDir().mkpath(source));
        constexpr int count = 400;
        for (int i = 0; i < count; ++i) {
            QVERIFY(writeFile(source + QLatin1Char('/') + nameOf(i), contentOf(i)));
        }
        QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("d"))));
        auto job = keep(Vexa::move(QUrl::fromLocalFile(source), m_dir->url(QStringLiteral("d")), Vexa::HideProgress));
        QSet<QString> reported;
        connect(job.get(), &Vexa::CopyJob::copyingDone, this, [&](Vexa::Job *, const QUrl &, const QUrl &to, const QDateTime &, bool directory, bool) {
            if (!directory) {
                reported.insert(QFileInfo(to.toLocalFile()).fileName());
                if (reported.size() == killAt) {
                    job->kill(VJob::EmitResult);
                }
            }
        });
        QCOMPARE(finish(job.get()), int(VJob::KilledJobError));
        QVERIFY(reported.size() >= killAt);
        QVERIFY(reported.size() < count);

        // Every file is whole in one place at least: the reported ones at their destination only.
        for (int i = 0; i < count; ++i) {
            const QString name = nameOf(i);
            const QString original = source + QLatin1Char('/') + name;
            const QString moved = m_dir->path(QStringLiteral("d/a/") + name);
            if (reported.contains(name)) {
                QVERIFY2(!QFileInfo::exists(original), qPrintable(original));
                QCOMPARE(readFile(moved), contentOf(i));
            } else {
                QVERIFY2(QFileInfo::exists(original) || QFileInfo::exists(moved), qPrintable(name));
                QCOMPARE(readFile(QFileInfo::exists(original) ? original : moved), contentOf(i));
            }
        }
        for (const QString &file : filesBelow(m_dir->path(QStringLiteral("d/a")))) {
            const QString name = QFileInfo(file).fileName();
            // A cut copy worth resuming stays as a partial file, its source untouched.
            if (name.endsWith(QLatin1String(".part"))) {
                QVERIFY(QFileInfo::exists(source + QLatin1Char('/') + name.chopped(5)));
                continue;
            }
            QVERIFY2(reported.contains(name), qPrintable(file));
        }
    }
};

QTEST_GUILESS_MAIN(CopyJobRunTest)
#include "copyjobruntest.moc"
