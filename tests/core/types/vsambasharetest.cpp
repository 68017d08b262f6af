/*
 * Checks how Samba shares are listed, validated, saved, removed and reloaded, with shell scripts
 * in place of the real tools. initTestCase builds a temporary tree, points PATH and the server
 * folders at it, and only then asks for the VSambaShare singleton, which reads its list through
 * the fake "net". Tests change the tool's answer with writeInfo and read the arguments it got with
 * takeLog. The singleton, its list and the log are shared by the slots, which Qt Test runs in
 * order of declaration: listedShares and setName need the "docs" share that remove later deletes.
 */
#include <QTest>

#include "vdirwatch.h"
#include "vsambashare.h"
#include "vsambashare_p.h"
#include "vuser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

// Fake "net" and "testparm" put first on PATH: "net" writes its arguments,
// one per line, to a log and answers "usershare info" from a file.
class VSambaShareTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void listedShares();
    void setName_data();
    void setName();
    void setAcl_data();
    void setAcl();
    void setPath_data();
    void setPath();
    void saveWithoutPathRunsNoTool();
    void saveKeepsArgumentsApartFromOptions();
    void toolThatHangsIsKilledAndFails();
    void guestsForbidden();
    void remove();
    void reloadOnlyForUsershareFolder();
    void reloadWhenAShareFileChangesOnDisk();
    void valuesShareTheirData();

private:
    void writeInfo(const QByteArray &info);
    QStringList takeLog();

    // Holds the scripts, the log, the "info" and "guests" answer files and the usershares folder;
    // all of it goes when the test object is destroyed.
    QTemporaryDir m_dir;
    // The fake "net" appends to this file and takeLog deletes it, so it exists only when "net" has
    // run since the last takeLog.
    QString m_log;
    // The folder the fake testparm reports as "usershare path"; the reload tests build their watch
    // signals and share files from it.
    QString m_usershares;
};

namespace {
// Returns false when the file can't be opened or the text isn't written in full, so that
// initTestCase stops before any tool is run.
bool writeScript(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        return false;
    }
    // The buffer has to reach the disk, and Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

// Replaces the whole answer, since WriteOnly truncates the file. The share list doesn't change by
// this alone: it takes a reload, which runs "net usershare info" again.
void VSambaShareTest::writeInfo(const QByteArray &info)
{
    QFile file(m_dir.filePath(QStringLiteral("info")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(info);
}

// Gives the arguments logged since the previous call and deletes the log, so each check starts
// from nothing. Several runs of "net" come back as one flat list. Tests also call it just to drop
// what earlier steps logged.
QStringList VSambaShareTest::takeLog()
{
    QFile file(m_log);
    // No log means that "net" hasn't run, which is a normal result here and not an error.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    file.close();
    file.remove();
    return lines;
}

void VSambaShareTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    const QString sbin = m_dir.filePath(QStringLiteral("sbin"));
    // Resolved, as the folder watch names it.
    m_usershares = QFileInfo(m_dir.path()).canonicalFilePath() + QStringLiteral("/usershares");
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(sbin) && QDir().mkpath(m_usershares));
    m_log = m_dir.filePath(QStringLiteral("net.log"));
    const QByteArray dir = QFile::encodeName(m_dir.path());
    QVERIFY(writeScript(sbin + QStringLiteral("/smbd"), "#!/bin/sh\nexit 0\n"));
    // The fourth argument selects the parameter to print. The line on stderr must not end up in
    // the value that is read. Without a "guests" file the guest parameter prints nothing, which
    // guestsForbidden expects to count as allowed.
    QVERIFY(writeScript(bin + QStringLiteral("/testparm"),
        "#!/bin/sh\n"
        "echo 'Load smb config files from /etc/samba/smb.conf' >&2\n"
        "case \"$4\" in\n"
        "  'usershare path') echo '"
            + QFile::encodeName(m_usershares)
            + "' ;;\n"
              "  'usershare allow guests') cat '"
            + dir
            + "/guests' 2>/dev/null ;;\n"
              "esac\n"));
    // $2 is the subcommand and $4 the share name, as in "usershare add -- slow". The name "slow"
    // hangs and "failing" exits with 255 and a message on stderr. With exec, the sleep takes over
    // the shell's process, so killing the tool ends the sleep too instead of leaving it as an
    // orphan.
    QVERIFY(writeScript(bin + QStringLiteral("/net"),
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
            + QFile::encodeName(m_log)
            + "'; done\n"
              "if [ \"$2\" = info ]; then cat '"
            + dir
            + "/info'; exit 0; fi\n"
              "if [ \"$4\" = slow ]; then exec sleep 30; fi\n"
              "if [ \"$4\" = failing ]; then echo 'net: no such thing' >&2; exit 255; fi\n"
              "exit 0\n"));
    // Prepended and not replaced: the scripts themselves still need cat and sleep from the old
    // PATH.
    qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    VSambaSharePrivate::serverDirs() = { sbin + QLatin1Char('/') };
    // The path of "docs" ends in a slash to show that it is cleaned on reading, and "music" leaves
    // out comment and ACL to show that fields may be absent.
    writeInfo("[docs]\npath=/srv/d/\ncomment=Documents\nusershare_acl=Everyone:R,\nguest_ok=n\n\n[music]\npath=/srv/m\nguest_ok=y\n");
    QVERIFY(VSambaShare::instance());
    // Creating the singleton costs exactly one run of "net". Taking the log here also leaves it
    // empty for the tests that follow.
    QCOMPARE(takeLog(), (QStringList { QStringLiteral("usershare"), QStringLiteral("info") }));
}

void VSambaShareTest::listedShares()
{
    VSambaShare *shares = VSambaShare::instance();
    // The tool reported "/srv/d/", but the list keeps the path without the final slash. The lookup
    // doesn't clean its own argument, so the form with the slash isn't found.
    QVERIFY(shares->isDirectoryShared(QStringLiteral("/srv/d")));
    QVERIFY(!shares->isDirectoryShared(QStringLiteral("/srv/d/")));
    QCOMPARE(shares->shareNames(), (QStringList { QStringLiteral("docs"), QStringLiteral("music") }));
    QCOMPARE(shares->sharedDirectories(), (QStringList { QStringLiteral("/srv/d"), QStringLiteral("/srv/m") }));
    const VSambaShareData docs = shares->getShareByName(QStringLiteral("docs"));
    QCOMPARE(docs.comment(), QStringLiteral("Documents"));
    QCOMPARE(docs.acl(), QStringLiteral("Everyone:R,"));
    QCOMPARE(docs.guestPermission(), VSambaShareData::GuestsDenied);
    QCOMPARE(shares->getShareByName(QStringLiteral("music")).guestPermission(), VSambaShareData::GuestsPermitted);
    QCOMPARE(shares->getSharesByPath(QStringLiteral("/srv/m")).size(), 1);
    // An unknown share comes back as a value with an empty name, which is how callers tell that it
    // wasn't found.
    QVERIFY(shares->getShareByName(QStringLiteral("none")).name().isEmpty());
}

void VSambaShareTest::setName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << QStringLiteral("pictures") << int(VSambaShareData::StatusNameValid);
    QTest::newRow("colon") << QStringLiteral("a:b") << int(VSambaShareData::StatusNameInvalid);
    QTest::newRow("comma") << QStringLiteral("a,b") << int(VSambaShareData::StatusNameInvalid);
    // A leading dash is refused, as such a name could be taken for an option on a command line.
    QTest::newRow("looks like an option") << QStringLiteral("-rf") << int(VSambaShareData::StatusNameInvalid);
    QTest::newRow("existing share") << QStringLiteral("docs") << int(VSambaShareData::StatusNameInUse);
    // The user's login name counts as taken even though no listed share has it.
    QTest::newRow("login name") << VUser().loginName() << int(VSambaShareData::StatusNameInUse);
}

void VSambaShareTest::setName()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    VSambaShareData share;
    QCOMPARE(int(share.setName(name)), expected);
    // A refused name must leave the value as it was, here with no name at all.
    // isShareNameAvailable has to agree with setName, so it is false for malformed names as well
    // as for names in use.
    QCOMPARE(share.name(), expected == VSambaShareData::StatusNameValid ? name : QString());
    QCOMPARE(VSambaShare::instance()->isShareNameAvailable(name), expected == VSambaShareData::StatusNameValid);
}

void VSambaShareTest::setAcl_data()
{
    QTest::addColumn<QString>("acl");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << QString() << int(VSambaShareData::StatusAclValid);
    QTest::newRow("one entry") << QStringLiteral("Everyone:R") << int(VSambaShareData::StatusAclValid);
    // Shows what an entry may look like: a domain before a backslash, a lower-case permission
    // letter, several entries split by commas and a comma at the end.
    QTest::newRow("domain and list") << QStringLiteral("HOME\\anna:F,bob:d,") << int(VSambaShareData::StatusAclValid);
    QTest::newRow("bad letter") << QStringLiteral("Everyone:x") << int(VSambaShareData::StatusAclInvalid);
    QTest::newRow("no colon") << QStringLiteral("Everyone") << int(VSambaShareData::StatusAclInvalid);
}

void VSambaShareTest::setAcl()
{
    QFETCH(QString, acl);
    QFETCH(int, expected);
    VSambaShareData share;
    QCOMPARE(int(share.setAcl(acl)), expected);
}

void VSambaShareTest::setPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("expected");
    // "@" stands for the temporary folder, whose path setPath fills in; "@/none" becomes a path
    // below it that doesn't exist.
    QTest::newRow("folder") << QStringLiteral("@") << int(VSambaShareData::StatusPathValid);
    QTest::newRow("missing") << QStringLiteral("@/none") << int(VSambaShareData::StatusPathMissing);
    QTest::newRow("file") << QStringLiteral("@/net.log.keep") << int(VSambaShareData::StatusPathNotDirectory);
}

void VSambaShareTest::setPath()
{
    QFETCH(QString, path);
    QFETCH(int, expected);
    path.replace(QLatin1Char('@'), m_dir.path());
    // The plain file that the "file" row points to. It is made for every row and is not the log
    // itself, so takeLog doesn't remove it.
    QFile keep(m_dir.filePath(QStringLiteral("net.log.keep")));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    VSambaShareData share;
    QCOMPARE(int(share.setPath(path)), expected);
    QCOMPARE(share.path(), expected == VSambaShareData::StatusPathValid ? path : QString());
}

void VSambaShareTest::saveWithoutPathRunsNoTool()
{
    takeLog();
    VSambaShareData share;
    // The name is checked before the path: with both unset, save reports the name, and once that
    // is set it reports the empty path. Neither attempt may start "net".
    QCOMPARE(share.save(), VSambaShareData::StatusNameInvalid);
    QCOMPARE(share.setName(QStringLiteral("nopath")), VSambaShareData::StatusNameValid);
    QCOMPARE(share.save(), VSambaShareData::StatusPathEmpty);
    QVERIFY(takeLog().isEmpty());
}

void VSambaShareTest::saveKeepsArgumentsApartFromOptions()
{
    takeLog();
    VSambaShareData share;
    QCOMPARE(share.setName(QStringLiteral("newshare")), VSambaShareData::StatusNameValid);
    QCOMPARE(share.setPath(m_dir.path()), VSambaShareData::StatusPathValid);
    // A comment that looks like an option must arrive as plain text. The "--" before the share
    // name ends option parsing, so everything after it is positional.
    QCOMPARE(share.setComment(QStringLiteral("--help")), VSambaShareData::StatusCommentValid);
    QCOMPARE(share.save(), VSambaShareData::StatusOk);
    const QStringList expected { QStringLiteral("usershare"), QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("newshare"), m_dir.path(),
        QStringLiteral("--help"), QString(), QStringLiteral("guest_ok=n") };
    // The empty ACL is an empty argument: the log drops empty lines.
    QStringList withoutEmpty = expected;
    withoutEmpty.removeAll(QString());
    QCOMPARE(takeLog(), withoutEmpty);
    // The info file doesn't mention this folder, so the answer shows that a successful save enters
    // the share in the list by itself.
    QVERIFY(VSambaShare::instance()->isDirectoryShared(m_dir.path()));

    VSambaShareData failing;
    QCOMPARE(failing.setName(QStringLiteral("failing")), VSambaShareData::StatusNameValid);
    // The folder is already shared as "newshare"; a second share on the same path is accepted.
    QCOMPARE(failing.setPath(m_dir.path()), VSambaShareData::StatusPathValid);
    QCOMPARE(failing.save(), VSambaShareData::StatusToolError);
    // What the tool writes to stderr is kept as the error text; trimmed() takes off the newline
    // that echo adds.
    QCOMPARE(VSambaShare::instance()->lastSystemErrorString().trimmed(), QStringLiteral("net: no such thing"));
}

void VSambaShareTest::toolThatHangsIsKilledAndFails()
{
    const int saved = VSambaSharePrivate::toolTimeout();
    // toolTimeout() gives a reference, so this holds for the whole process. It has to end well
    // before the script's 30 second sleep, or the tool would exit with 0 and save would succeed.
    VSambaSharePrivate::toolTimeout() = 300;
    VSambaShareData share;
    QCOMPARE(share.setName(QStringLiteral("slow")), VSambaShareData::StatusNameValid);
    QCOMPARE(share.setPath(m_dir.path()), VSambaShareData::StatusPathValid);
    const VSambaShareData::ShareStatus status = share.save();
    // Restored before the status is compared, because a failing QCOMPARE returns at once and would
    // leave the short limit to later tests.
    VSambaSharePrivate::toolTimeout() = saved;
    QCOMPARE(status, VSambaShareData::StatusToolError);
    QVERIFY(VSambaShare::instance()->getShareByName(QStringLiteral("slow")).name().isEmpty());
}

void VSambaShareTest::guestsForbidden()
{
    VSambaShareData share;
    QVERIFY(VSambaShare::instance()->areGuestsAllowed());
    QCOMPARE(share.setGuestPermission(VSambaShareData::GuestsPermitted), VSambaShareData::StatusGuestsValid);
    QCOMPARE(share.guestPermission(), VSambaShareData::GuestsPermitted);
    QFile guests(m_dir.filePath(QStringLiteral("guests")));
    QVERIFY(guests.open(QIODevice::WriteOnly));
    guests.write("No\n");
    guests.close();
    // The same question was answered with yes a moment ago, so the setting is read again and not
    // remembered.
    QVERIFY(!VSambaShare::instance()->areGuestsAllowed());
    QCOMPARE(share.setGuestPermission(VSambaShareData::GuestsPermitted), VSambaShareData::StatusGuestsForbidden);
    // Only permitting guests is refused; denying them stays possible and resets the value that was
    // permitted earlier.
    QCOMPARE(share.setGuestPermission(VSambaShareData::GuestsDenied), VSambaShareData::StatusGuestsValid);
    QCOMPARE(share.guestPermission(), VSambaShareData::GuestsDenied);
    // Later tests again find no "guests" file, which means allowed.
    guests.remove();
}

void VSambaShareTest::remove()
{
    VSambaShareData unknown;
    // A value without a name is turned down before there is anything to delete.
    QCOMPARE(unknown.remove(), VSambaShareData::StatusNameInvalid);
    VSambaShareData docs = VSambaShare::instance()->getShareByName(QStringLiteral("docs"));
    takeLog();
    QCOMPARE(docs.remove(), VSambaShareData::StatusOk);
    QCOMPARE(takeLog(), (QStringList { QStringLiteral("usershare"), QStringLiteral("delete"), QStringLiteral("--"), QStringLiteral("docs") }));
}

void VSambaShareTest::reloadOnlyForUsershareFolder()
{
    VSambaShare *shares = VSambaShare::instance();
    QSignalSpy spy(shares, &VSambaShare::changed);
    // The info file is changed first, so a reload set off by one of the unrelated paths below
    // would find a different list. The signals are emitted by hand, and the counts are compared at
    // once, without an event loop.
    writeInfo("[music]\npath=/srv/m\n");
    Q_EMIT VDirWatch::self()->dirty(m_dir.filePath(QStringLiteral("elsewhere")));
    QCOMPARE(spy.count(), 0);
    // Deeper than the share files: not a share.
    Q_EMIT VDirWatch::self()->created(m_usershares + QStringLiteral("/sub/music"));
    QCOMPARE(spy.count(), 0);
    Q_EMIT VDirWatch::self()->dirty(m_usershares);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(shares->shareNames(), QStringList { QStringLiteral("music") });
    writeInfo("[music]\npath=/srv/m\n[films]\npath=/srv/f\n");
    Q_EMIT VDirWatch::self()->created(m_usershares + QStringLiteral("/films"));
    QCOMPARE(spy.count(), 2);
    // "music" comes first in the info file but second here: names are returned in sorted order,
    // not in the tool's.
    QCOMPARE(shares->shareNames(), (QStringList { QStringLiteral("films"), QStringLiteral("music") }));
    writeInfo("[films]\npath=/srv/f\n");
    Q_EMIT VDirWatch::self()->deleted(m_usershares + QStringLiteral("/music"));
    QCOMPARE(spy.count(), 3);
    QCOMPARE(shares->shareNames(), QStringList { QStringLiteral("films") });
}

void VSambaShareTest::reloadWhenAShareFileChangesOnDisk()
{
    VSambaShare *shares = VSambaShare::instance();
    QSignalSpy spy(shares, &VSambaShare::changed);
    // The file "net" writes for a new share; the fake answers from its info file.
    writeInfo("[films]\npath=/srv/f\n[photos]\npath=/srv/p\n");
    // The info file must be ready before this file appears, since the reload it causes reads the
    // list from there. Here the real folder watch has to notice the change.
    QFile share(m_usershares + QStringLiteral("/photos"));
    QVERIFY(share.open(QIODevice::WriteOnly));
    QVERIFY(share.write("path=/srv/p\n") > 0);
    share.close();
    QTRY_VERIFY_WITH_TIMEOUT(shares->shareNames().contains(QStringLiteral("photos")), 10000);
    // The exact count is left open, as creating, writing and closing a file may be noticed more
    // than once.
    QVERIFY(spy.count() > 0);

    spy.clear();
    writeInfo("[films]\npath=/srv/f\n");
    QVERIFY(share.remove());
    QTRY_VERIFY_WITH_TIMEOUT(!shares->shareNames().contains(QStringLiteral("photos")), 10000);
    QVERIFY(spy.count() > 0);
}

void VSambaShareTest::valuesShareTheirData()
{
    VSambaShareData a;
    a.setComment(QStringLiteral("x"));
    VSambaShareData b = a;
    QVERIFY(a == b);
    // Copies point to the same data, so a change made through b shows in a.
    b.setComment(QStringLiteral("y"));
    QCOMPARE(a.comment(), QStringLiteral("y"));
    VSambaShareData c;
    c.setComment(QStringLiteral("y"));
    // c has the same comment but data of its own: equality asks whether two values share their
    // data, not whether their contents match.
    QVERIFY(a != c);
    // Renaming a named, shared value gives it its own data.
    QCOMPARE(a.setName(QStringLiteral("first")), VSambaShareData::StatusNameValid);
    QCOMPARE(b.setName(QStringLiteral("second")), VSambaShareData::StatusNameValid);
    QCOMPARE(a.name(), QStringLiteral("first"));
    QVERIFY(a != b);
}

// Runs with a QCoreApplication and no display; its event loop is what the waiting checks for the
// folder watch rely on.
QTEST_GUILESS_MAIN(VSambaShareTest)
#include "vsambasharetest.moc"
