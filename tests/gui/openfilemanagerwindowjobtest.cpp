/*
    Showing URLs in the file manager: which folder the preferred folder
    application ("argdump") is started with, and the job's errors.
*/
#include "openfilemanagerwindowjob.h"
#include "argdumpreader.h"
#include "jobuidelegatefactory.h"
#include "openwithhandlerinterface.h"
#include "testfolder.h"
#include "vjobuidelegate.h"
#include "vprocessrunner.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Delegates whose open-with question is the base one, which cancels.
class CancelingDelegateFactory : public Vexa::JobUiDelegateFactory
{
public:
    // Mutable because both createDelegate() overloads are const. The one that takes flags forwards
    // to the other, so a delegate made through either counts once.
    mutable int created = 0;
    VJobUiDelegate *createDelegate() const override
    {
        ++created;
        auto *delegate = new VJobUiDelegate;
        new Vexa::OpenWithHandlerInterface(delegate);
        return delegate;
    }
    VJobUiDelegate *createDelegate(VJobUiDelegate::Flags, QWidget *) const override
    {
        return createDelegate();
    }
};

QString mimeAppsList()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/mimeapps.list");
}
} // namespace

// The tests share one temporary folder and one user configuration, and they depend on their order:
// folders.desktop is written once, in initTestCase(), and the last two tests delete it. A test
// that needs a folder application has to stand before them.
class OpenFileManagerWindowJobTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Written by argdump when it runs, so the file's existence is the sign that a program was
    // started.
    QString m_dump;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dump = m_dir.filePath(QStringLiteral("dump"));
        qputenv("ARGDUMP_FILE", m_dump.toLocal8Bit());
        // The system folders point into the temporary folder, so applications and defaults
        // installed on the machine cannot be picked. The link to /usr/share/mime below keeps the
        // MIME types known.
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("system")).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", m_dir.filePath(QStringLiteral("sysconfig")).toLocal8Bit());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("system")));
        QVERIFY(QFile::link(QStringLiteral("/usr/share/mime"), m_dir.filePath(QStringLiteral("system/mime"))));
        const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/");
        QVERIFY(VexaTest::writeFile(apps + QStringLiteral("folders.desktop"),
            "[Desktop Entry]\nType=Application\nName=Folders\nExec=" + VexaTest::argdumpPath().toLocal8Bit() + " %u\nMimeType=inode/directory;\n",
            VexaTest::MakeParents));
    }

    // The list is written again before each test because the failing cases remove it. An old dump
    // has to go too, since it would pass for a program started by the new test.
    void init()
    {
        QFile::remove(m_dump);
        QVERIFY(VexaTest::writeFile(mimeAppsList(), "[Default Applications]\ninode/directory=folders.desktop\n", VexaTest::MakeParents));
    }

    void cleanup()
    {
        // Waiting until no process runner is left keeps a slow program from writing its dump
        // during the next test.
        QTRY_COMPARE_WITH_TIMEOUT(VProcessRunner::instanceCount(), 0, 30000);
    }

    void emptyListFailsFromTheEventLoop()
    {
        // The spy can be attached only once the call has returned the job, so an error emitted
        // inside the call would be missed and wait() would time out.
        Vexa::OpenFileManagerWindowJob *job = Vexa::highlightInFileManager({});
        QSignalSpy result(job, &VJob::result);
        QVERIFY(result.wait());
        QCOMPARE(job->error(), 100);
        QCOMPARE(result.count(), 1);
    }

    void opensTheFirstFolder_data()
    {
        QTest::addColumn<QStringList>("paths"); // below the test folder
        QTest::addColumn<QString>("expected");
        // For a/b/c.txt the folder shown is a/b/, and the second URL plays no part. With its
        // trailing slash a/b/ is itself the folder to show, while a/b counts as an item inside a/.
        QTest::newRow("file and another folder") << QStringList { QStringLiteral("a/b/c.txt"), QStringLiteral("x/y") } << QStringLiteral("a/b/");
        QTest::newRow("folder with slash") << QStringList { QStringLiteral("a/b/") } << QStringLiteral("a/b/");
        QTest::newRow("folder without slash") << QStringList { QStringLiteral("a/b") } << QStringLiteral("a/");
    }

    void opensTheFirstFolder()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, expected);
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("a/b")));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("x/y")));
        QList<QUrl> urls;
        for (const QString &path : std::as_const(paths)) {
            urls.append(QUrl::fromLocalFile(m_dir.path() + u'/' + path));
        }
        Vexa::OpenFileManagerWindowJob *job = Vexa::highlightInFileManager(urls, "asn");
        QCOMPARE(job->highlightUrls(), urls);
        QCOMPARE(job->startupId(), QByteArray("asn"));
        QSignalSpy result(job, &VJob::result);
        QVERIFY(result.wait());
        QCOMPARE(job->error(), 0);
        // The job's result can come before the started program has written its arguments, so the
        // file is polled for.
        QTRY_VERIFY(QFile::exists(m_dump));
        QCOMPARE(VexaTest::readArgDump(m_dump).arguments.mid(1), QStringList { m_dir.path() + u'/' + expected });
    }

    // No folder application and no platform opener: the folder cannot be opened.
    void openingFails()
    {
        QFile::remove(mimeAppsList());
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/folders.desktop"));
        auto *job = new Vexa::OpenFileManagerWindowJob;
        job->setHighlightUrls({ QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a/b/c.txt"))) });
        QSignalSpy result(job, &VJob::result);
        job->start();
        // The job may end inside start(). The count is looked at first because wait() notices only
        // signals that arrive while it is waiting.
        QVERIFY(result.count() == 1 || result.wait());
        QCOMPARE(job->error(), 101);
        QVERIFY(job->errorText().isEmpty());
    }

    // The folder's opening asks through a delegate of its own, and the
    // user's cancel there is the file-manager job's 101.
    void cancelledOpeningFails()
    {
        QFile::remove(mimeAppsList());
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/folders.desktop"));
        CancelingDelegateFactory factory;
        Vexa::setDefaultJobUiDelegateFactory(&factory);
        auto *job = new Vexa::OpenFileManagerWindowJob;
        job->setUiDelegate(factory.createDelegate());
        job->setHighlightUrls({ QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a/b/c.txt"))) });
        QSignalSpy result(job, &VJob::result);
        job->start();
        const bool ended = result.count() == 1 || result.wait();
        // The factory lives on this function's stack, so it is unregistered before the first check
        // that could return early. Otherwise later tests would be left with a dangling pointer.
        Vexa::setDefaultJobUiDelegateFactory(nullptr);
        QVERIFY(ended);
        QCOMPARE(job->error(), 101);
        QVERIFY(job->errorText().isEmpty());
        QCOMPARE(factory.created, 2); // the file-manager job's and the open-URL job's
        QVERIFY(!QFile::exists(m_dump));
    }
};

QTEST_GUILESS_MAIN(OpenFileManagerWindowJobTest)
#include "openfilemanagerwindowjobtest.moc"
