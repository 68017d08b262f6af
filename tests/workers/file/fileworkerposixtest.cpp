/*
    The file worker's system helpers: which failures an item survives in a
    listing, the error codes of failed calls, and local paths as bytes.
*/
#include "errorcode.h"
#include "posixhelpers.h"

#include <QTest>
#include <QUrl>

#include <cerrno>

using namespace FilePosix;

// Lets a table pointer be a column of test data. The macro has to stand at global scope, hence the
// spelled-out namespace.
Q_DECLARE_METATYPE(const FilePosix::ErrnoTable *)

class FileWorkerPosixTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Of the errors listed, ENOENT alone means that the item vanished while its folder was being
    // read. The others concern an item that exists but could not be examined, so it has to stay in
    // the listing.
    void goneFromFolder_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<bool>("gone");
        QTest::newRow("removed") << ENOENT << true;
        // Root is never denied: the listing test cannot show these as root.
        QTest::newRow("no search permission") << EACCES << false;
        QTest::newRow("not permitted") << EPERM << false;
        QTest::newRow("input/output error") << EIO << false;
        QTest::newRow("too many links") << ELOOP << false;
        QTest::newRow("name too long") << ENAMETOOLONG << false;
        QTest::newRow("overflow") << EOVERFLOW << false;
        QTest::newRow("out of memory") << ENOMEM << false;
    }

    void goneFromFolder()
    {
        QFETCH(int, err);
        QFETCH(bool, gone);
        QCOMPARE(isGoneFromFolder(err), gone);
    }

    // One errno maps to different codes depending on the call that failed: ENOENT is
    // ERR_DOES_NOT_EXIST for a look-up, but ERR_CANNOT_OPEN_FOR_WRITING for an upload. The rows
    // named "other" pass EIO and expect the general code of the table.
    void errorTables_data()
    {
        QTest::addColumn<const ErrnoTable *>("table");
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("code");
        QTest::newRow("look up, missing") << &Errors::LookUp << ENOENT << int(Vexa::ERR_DOES_NOT_EXIST);
        QTest::newRow("look up, denied") << &Errors::LookUp << EACCES << int(Vexa::ERR_ACCESS_DENIED);
        QTest::newRow("look up, other") << &Errors::LookUp << EIO << int(Vexa::ERR_CANNOT_STAT);
        QTest::newRow("upload, missing folder") << &Errors::Upload << ENOENT << int(Vexa::ERR_CANNOT_OPEN_FOR_WRITING);
        QTest::newRow("upload, read-only") << &Errors::Upload << EROFS << int(Vexa::ERR_WRITE_ACCESS_DENIED);
        QTest::newRow("upload, quota") << &Errors::Upload << EDQUOT << int(Vexa::ERR_DISK_FULL);
        QTest::newRow("copy, missing folder") << &Errors::CopyDestination << ENOENT << int(Vexa::ERR_DOES_NOT_EXIST);
        QTest::newRow("copy, folder") << &Errors::CopyDestination << EISDIR << int(Vexa::ERR_FOLDER_ALREADY_EXISTS);
        QTest::newRow("write, full") << &Errors::WriteData << ENOSPC << int(Vexa::ERR_DISK_FULL);
        QTest::newRow("write, other") << &Errors::WriteData << EIO << int(Vexa::ERR_CANNOT_WRITE);
        QTest::newRow("rename, not empty") << &Errors::Rename << ENOTEMPTY << int(Vexa::ERR_FOLDER_ALREADY_EXISTS);
        QTest::newRow("symlink, not permitted") << &Errors::Symlink << EPERM << int(Vexa::ERR_SYMLINKS_NOT_SUPPORTED);
        QTest::newRow("remove folder, not a folder") << &Errors::RemoveFolder << ENOTDIR << int(Vexa::ERR_FOLDER_EXPECTED);
        QTest::newRow("delete, folder") << &Errors::DeleteFile << EISDIR << int(Vexa::ERR_FILE_EXPECTED);
    }

    void errorTables()
    {
        QFETCH(const ErrnoTable *, table);
        QFETCH(int, err);
        QFETCH(int, code);
        QCOMPARE(table->code(err), code);
        // A caller may name its own fallback for what the table does not name.
        QCOMPARE(table->code(EBADMSG, Vexa::ERR_UNKNOWN), int(Vexa::ERR_UNKNOWN));
    }

    void pathsAreBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        // These two bytes decode to two replacement characters, which encode to six bytes, so the
        // name is no text. The next row is exactly those six bytes and does survive the round
        // trip; the two must not be mixed up.
        QTest::newRow("no UTF-8") << QByteArray("\xff\xfe");
        QTest::newRow("replacement characters") << QByteArray("\xef\xbf\xbd\xef\xbf\xbd");
        // "%2F" has to stay three characters of the name and not turn into a slash, and the lone
        // "%" at the end must not be taken for the start of an encoded byte.
        QTest::newRow("percent") << QByteArray("a%2Fb %");
        // Left unencoded, these would begin the fragment and the query of the URL and be cut from
        // the path.
        QTest::newRow("hash and question mark") << QByteArray("#?");
        QTest::newRow("plain") << QByteArray("plain");
    }

    void pathsAreBytes()
    {
        QFETCH(QByteArray, name);
        const QString text = QString::fromUtf8(name);
        const bool isText = isTextName(name.constData(), text);
        // A name is text exactly when decoding and encoding it again gives the same bytes.
        QCOMPARE(isText, text.toUtf8() == name);

        // The URL a listing gives the item leads back to its bytes.
        const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/some/folder"));
        const QUrl url(itemUrlOf(folder, QByteArrayLiteral("/some/folder"), name.constData()), QUrl::TolerantMode);
        const LocalPath p = localPathOf(url);
        QVERIFY(p.valid);
        QCOMPARE(p.native, QByteArray("/some/folder/" + name));
        if (isText) {
            // A name that is text can also be reached by an ordinary local-file URL; both URLs
            // have to lead to the same bytes, or one file would have two addresses.
            QCOMPARE(localPathOf(QUrl::fromLocalFile(QStringLiteral("/some/folder/") + text)).native, p.native);
        }
    }

    void localPaths_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("native");
        // Trailing slashes are dropped, but the root, which is nothing but a slash, keeps its one.
        QTest::newRow("trailing slashes") << QUrl(QStringLiteral("file:///a/b//")) << true << QByteArray("/a/b");
        QTest::newRow("root") << QUrl(QStringLiteral("file:///")) << true << QByteArray("/");
        QTest::newRow("localhost") << QUrl(QStringLiteral("file://localhost/a")) << true << QByteArray("/a");
        // "localhost" is the same as no host; another host is refused and not read as a path on
        // this machine.
        QTest::newRow("other host") << QUrl(QStringLiteral("file://elsewhere/a")) << false << QByteArray();
        // "%00" would decode to a zero byte, which ends a C string: the system would see "/a"
        // instead of the name asked for.
        QTest::newRow("nul byte") << QUrl(QStringLiteral("file:///a%00b")) << false << QByteArray();
    }

    void localPaths()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, valid);
        QFETCH(QByteArray, native);
        const LocalPath p = localPathOf(url);
        QCOMPARE(p.valid, valid);
        // An invalid path makes no promise about its bytes, so they are compared for valid ones
        // alone.
        if (valid) {
            QCOMPARE(p.native, native);
        }
    }
};

QTEST_GUILESS_MAIN(FileWorkerPosixTest)
#include "fileworkerposixtest.moc"
