/*
 * Checks reading, writing, copying and authorizing of desktop entries against real files on disk.
 * Most tests create an entry with the write() helper in one shared temporary folder, open it
 * through VDesktopFile and compare what comes back, while the authorization tests also put files
 * in the standard applications, data and config locations. The folder outlives the single test, so
 * tests use separate file names and none relies on a file that another one left. A slot ending in
 * _data supplies the rows for the test of the same name.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "vauthorized.h"
#include "vdesktopfile.h"

class VDesktopFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readsEntry();
    void missingFile();
    void types_data();
    void types();
    void writesLinkFile();
    void copyTo();
    void writeKeepsPermissionsAndLinks();
    void actions();
    void isDesktopFile_data();
    void isDesktopFile();
    void authorized();
    void runRestriction();

private:
    // Creates the parent folders, replaces old contents and returns the path, so a call can be
    // nested where a path is needed. An empty string comes back if the file cannot be opened. The
    // permissions are set explicitly, whether the file is new or already existed; the default has
    // no execute bit, which the authorization tests depend on.
    QString write(const QString &path, const QByteArray &contents, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return QString();
        }
        file.write(contents);
        file.setPermissions(permissions);
        return path;
    }

    // Removed with its contents when the test object is destroyed. A new test needs a file name
    // not used elsewhere in this class.
    QTemporaryDir m_dir;
};

void VDesktopFileTest::initTestCase()
{
    // Without a usable folder the file tests would fail with misleading errors. A failure here
    // makes Qt Test skip the test functions.
    QVERIFY(m_dir.isValid());
}

void VDesktopFileTest::readsEntry()
{
    // The second group repeats the Icon key with another value, so reading text-html below proves
    // that lookups stay inside the Desktop Entry group.
    const QString path = write(m_dir.filePath(QStringLiteral("entry.desktop")),
        "[Desktop Entry]\nType=Link\nName=Home page\nComment=Somewhere\nIcon=text-html\n"
        "URL=https://example.org/\nEmptyIcon=user-trash\n[Other]\nIcon=wrong\n");
    VDesktopFile file(path);
    QCOMPARE(file.readType(), QStringLiteral("Link"));
    QCOMPARE(file.readName(), QStringLiteral("Home page"));
    QCOMPARE(file.readComment(), QStringLiteral("Somewhere"));
    QCOMPARE(file.readIcon(), QStringLiteral("text-html"));
    QCOMPARE(file.readUrl(), QStringLiteral("https://example.org/"));
    QVERIFY(file.hasLinkType());
    QVERIFY(!file.hasApplicationType());
    QCOMPARE(file.desktopGroup().readEntry("EmptyIcon", QString()), QStringLiteral("user-trash"));
    QCOMPARE(file.desktopGroup().name(), QStringLiteral("Desktop Entry"));
}

void VDesktopFileTest::missingFile()
{
    // Neither the file nor its folder exists. Opening must still give a usable object: the group
    // reports that it does not exist, strings read as empty and the type checks are false.
    VDesktopFile file(m_dir.filePath(QStringLiteral("missing/.directory")));
    QVERIFY(!file.desktopGroup().exists());
    QCOMPARE(file.readIcon(), QString());
    QVERIFY(!file.hasLinkType());
    QVERIFY(!file.desktopGroup().hasKey("Exec"));
}

void VDesktopFileTest::types_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("application");
    QTest::addColumn<bool>("device");
    QTest::newRow("link") << QByteArray("Link") << true << false << false;
    QTest::newRow("application") << QByteArray("Application") << false << true << false;
    QTest::newRow("device") << QByteArray("FSDevice") << false << false << true;
    // Type matching is case-sensitive, so link in lower case counts as none of the three types.
    QTest::newRow("lower-case") << QByteArray("link") << false << false << false;
    // An empty value gives the line "Type=" with nothing after it: the key is present but matches
    // no type.
    QTest::newRow("none") << QByteArray() << false << false << false;
}

void VDesktopFileTest::types()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, link);
    QFETCH(bool, application);
    QFETCH(bool, device);
    // Every row rewrites the same file. Truncation in write() keeps a longer type from an earlier
    // row from leaving characters behind.
    const QString path = write(m_dir.filePath(QStringLiteral("type.desktop")), "[Desktop Entry]\nType=" + type + "\n");
    VDesktopFile file(path);
    QCOMPARE(file.hasLinkType(), link);
    QCOMPARE(file.hasApplicationType(), application);
    QCOMPARE(file.hasDeviceType(), device);
}

void VDesktopFileTest::writesLinkFile()
{
    // The links folder has not been created yet, so sync() has to create it for the later open to
    // succeed.
    const QString path = m_dir.filePath(QStringLiteral("links/Trash.desktop"));
    {
        // The inner scope destroys the writing object before the file is read, so the checks below
        // see what reached the disk and not values held in memory.
        VDesktopFile file(path);
        VConfigGroup group = file.desktopGroup();
        group.writePathEntry("URL", QStringLiteral("trash:/"));
        group.writeEntry("Name", QStringLiteral("Trash"));
        group.writeEntry("Type", "Link");
        group.writeEntry("Icon", QStringLiteral("user-trash-full"));
        group.writeXdgListEntry("MimeType", QStringList { QStringLiteral("text/plain") });
        QVERIFY(group.sync());
    }
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The comparison is byte for byte: keys stay in the order they were written, and the
    // one-element list ends with a semicolon, giving "text/plain;".
    QCOMPARE(written.readAll(), QByteArray("[Desktop Entry]\nURL=trash:/\nName=Trash\nType=Link\nIcon=user-trash-full\nMimeType=text/plain;\n"));
    VDesktopFile file(path);
    QCOMPARE(file.readUrl(), QStringLiteral("trash:/"));

    // A local path in "URL" reads back as a file URL.
    const QString local = write(m_dir.filePath(QStringLiteral("local.desktop")), "[Desktop Entry]\nType=Link\nURL=$HOME/Documents\n");
    QCOMPARE(VDesktopFile(local).readUrl(), QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Documents")).toString());
}

void VDesktopFileTest::copyTo()
{
    const QString source = write(
        m_dir.filePath(QStringLiteral("source.desktop")), "[Desktop Entry]\nType=Application\nExec=foo %U\nName=Foo\n[Desktop Action new]\nExec=foo --new\n");
    // The target starts with a key the source lacks. Its absence after the copy shows that old
    // contents are replaced, not merged.
    const QString target = write(m_dir.filePath(QStringLiteral("target.desktop")), "[Desktop Entry]\nStale=yes\n");
    VDesktopFile file(source);
    // The caller owns the returned object, hence the unique_ptr.
    std::unique_ptr<VDesktopFile> copy(file.copyTo(target));
    copy->desktopGroup().writeEntry("Name", QStringLiteral("Bar"));
    QVERIFY(copy->sync());
    VDesktopFile reread(target);
    QCOMPARE(reread.readName(), QStringLiteral("Bar"));
    QCOMPARE(reread.desktopGroup().readEntry("Exec"), QStringLiteral("foo %U"));
    QVERIFY(!reread.desktopGroup().hasKey("Stale"));
    QCOMPARE(reread.group("Desktop Action new").readEntry("Exec"), QStringLiteral("foo --new"));
    // Renaming the copy to Bar must not reach back into the source object, which still reads Foo.
    QCOMPARE(file.readName(), QStringLiteral("Foo"));
}

void VDesktopFileTest::writeKeepsPermissionsAndLinks()
{
    const QString target = write(
        m_dir.filePath(QStringLiteral("perm/target.desktop")), "[Desktop Entry]\nType=Application\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString link = m_dir.filePath(QStringLiteral("perm/link.desktop"));
    QVERIFY(QFile::link(target, link));
    {
        VDesktopFile file(link);
        // The change is made through the link. It has to land in the target while the link stays a
        // link; replacing the link itself with a regular file would fail the two checks after this
        // block.
        file.desktopGroup().writeEntry("Name", QStringLiteral("Changed"));
        QVERIFY(file.sync());
    }
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(VDesktopFile(target).readName(), QStringLiteral("Changed"));
    // The entry stays executable (and private) after the atomic replacement.
    QVERIFY(QFile::permissions(target).testFlag(QFile::ExeOwner));
    QVERIFY(!(QFile::permissions(target) & (QFile::ReadGroup | QFile::ReadOther)));
    // The file lies outside the applications folder, so it is the preserved execute bit on the
    // link's target that authorizes it.
    QVERIFY(VDesktopFile::isAuthorizedDesktopFile(link));
}

void VDesktopFileTest::actions()
{
    // Four names are listed but three actions result: compress, the separator and extract. The
    // name missing has no group of its own, so it is dropped with a warning and extract moves up
    // to index 2.
    const QString path = write(m_dir.filePath(QStringLiteral("menu.desktop")),
        "[Desktop Entry]\nType=Service\nActions=compress;_SEPARATOR_;missing;extract\n"
        "[Desktop Action compress]\nName=Compress\nIcon=archive\nExec=pack %F\n"
        "[Desktop Action extract]\nName=Extract\nExec=unpack %F\n");
    // Has to be registered before the call that warns. The test also fails if no matching warning
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("missing")));
    // The temporary VDesktopFile is gone after this statement, so the actions must carry their own
    // data, including the file path.
    const QList<VDesktopFileAction> actions = VDesktopFile(path).actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0).actionsKey(), QStringLiteral("compress"));
    QCOMPARE(actions.at(0).name(), QStringLiteral("Compress"));
    QCOMPARE(actions.at(0).icon(), QStringLiteral("archive"));
    QCOMPARE(actions.at(0).exec(), QStringLiteral("pack %F"));
    QCOMPARE(actions.at(0).desktopFilePath(), path);
    QVERIFY(!actions.at(0).isSeparator());
    QVERIFY(actions.at(1).isSeparator());
    QCOMPARE(actions.at(2).name(), QStringLiteral("Extract"));
    QVERIFY(QVariant::fromValue(actions.at(2)).value<VDesktopFileAction>().exec() == QStringLiteral("unpack %F"));
}

void VDesktopFileTest::isDesktopFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");
    // The decision rests on the path text alone; nothing under /x is created. The name has to end
    // in .desktop, so .directory files and app.desktop.txt are refused.
    QTest::newRow("desktop") << QStringLiteral("/x/app.desktop") << true;
    QTest::newRow("directory") << QStringLiteral("/x/.directory") << false;
    QTest::newRow("text") << QStringLiteral("/x/app.desktop.txt") << false;
    QTest::newRow("empty") << QString() << false;
}

void VDesktopFileTest::isDesktopFile()
{
    QFETCH(QString, path);
    QFETCH(bool, expected);
    QCOMPARE(VDesktopFile::isDesktopFile(path), expected);
}

// A file is accepted for its location or for its execute bit. The entries all have the same
// contents, so only place and permissions can change the outcome.
void VDesktopFileTest::authorized()
{
    const QByteArray entry = "[Desktop Entry]\nType=Application\nExec=true\n";
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QString installed = write(applications + QStringLiteral("/installed.desktop"), entry);
    const QString service = write(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/services/svc.desktop"), entry);
    const QString plain = write(m_dir.filePath(QStringLiteral("plain.desktop")), entry);
    const QString executable = write(m_dir.filePath(QStringLiteral("exec.desktop")), entry, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The link lies in the temporary folder but points to an installed entry, and is accepted
    // because of where it leads.
    const QString link = m_dir.filePath(QStringLiteral("link.desktop"));
    QVERIFY(QFile::link(installed, link));
    const QString escape = applications + QStringLiteral("/escape.desktop");
    QVERIFY(QFile::link(plain, escape));

    QVERIFY(VDesktopFile::isAuthorizedDesktopFile(installed));
    QVERIFY(VDesktopFile::isAuthorizedDesktopFile(service));
    QVERIFY(VDesktopFile::isAuthorizedDesktopFile(executable));
    QVERIFY(VDesktopFile::isAuthorizedDesktopFile(link));
    // A bare file name is looked up among the installed entries; a name that is not found there is
    // refused further down.
    QVERIFY(VDesktopFile::isAuthorizedDesktopFile(QStringLiteral("installed.desktop")));
    QVERIFY(!VDesktopFile::isAuthorizedDesktopFile(plain));
    // A link inside the applications folder to a file outside it is judged by its target.
    QVERIFY(!VDesktopFile::isAuthorizedDesktopFile(escape));
    // The text begins with the applications folder, but resolving the dots leads to its parent. A
    // plain prefix comparison on the raw path would wrongly match.
    QVERIFY(!VDesktopFile::isAuthorizedDesktopFile(applications + QStringLiteral("/../elsewhere/../plain.desktop")));
    QVERIFY(!VDesktopFile::isAuthorizedDesktopFile(QStringLiteral("unknown.desktop")));
    QVERIFY(!VDesktopFile::isAuthorizedDesktopFile(m_dir.filePath(QStringLiteral("missing.desktop"))));
    QVERIFY(!VDesktopFile::isAuthorizedDesktopFile(QString()));
}

// The restriction withdraws only the acceptance by execute bit: the installed entry stays
// authorized while the executable one outside is refused with a warning.
void VDesktopFileTest::runRestriction()
{
    const QByteArray entry = "[Desktop Entry]\nType=Application\nExec=true\n";
    const QString installed = write(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QStringLiteral("/restricted.desktop"), entry);
    const QString executable = write(m_dir.filePath(QStringLiteral("exec2.desktop")), entry, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    write(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vexaglobals"),
        "[Action Restrictions]\nrun_desktop_files=false\n");
    // Reloading is needed after each change of the config file, here and after its removal, before
    // the checks that depend on it.
    VAuthorizedInternal::reloadRestrictions();
    QVERIFY(!VAuthorized::authorize(VAuthorized::RunDesktopFiles));
    QVERIFY(VDesktopFile::isAuthorizedDesktopFile(installed));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("run_desktop_files")));
    QVERIFY(!VDesktopFile::isAuthorizedDesktopFile(executable));
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vexaglobals"));
    VAuthorizedInternal::reloadRestrictions();
    // The same file is accepted again once the restriction is gone, so the earlier refusal came
    // from the setting and not from the file.
    QVERIFY(VDesktopFile::isAuthorizedDesktopFile(executable));
}

QTEST_GUILESS_MAIN(VDesktopFileTest)
#include "vdesktopfiletest.moc"
