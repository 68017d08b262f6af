/*
    The copy job with names as the file system keeps them: names that are no
    text arrive byte for byte wherever they are copied, moved or linked, and
    names too long for a partial file's suffix are copied and uploaded.
*/
#include "copyjob.h"

#include "errorcode.h"
#include "recordingjob.h"
#include "storedtransferjob.h"
#include "subjobrecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using VexaTest::finish;
using VexaTest::keep;

namespace {
// "\xef\xbf\xbd\xef\xbf\xbd" is what "\xff\xfe" becomes as text: both must stay apart.
const QByteArrayList &names()
{
    // "\xff" and "\xfe" form a second such pair: neither is valid UTF-8, so both become the same
    // replacement character as text. "plain" is there for comparison.
    static const QByteArrayList list
        = { QByteArray("\xff\xfe"), QByteArray("\xef\xbf\xbd\xef\xbf\xbd"), QByteArray("\xff"), QByteArray("\xfe"), QByteArray("plain") };
    return list;
}
// A folder whose own name is no text, so that the path to the file in it has to keep the odd byte
// too.
const QByteArray s_folder("d\xff");
const QByteArray s_inside("inside");

// The content follows from the name, so a file that lands under another's name, or is overwritten
// by one that reads alike, is found out by its content.
QByteArray contentOf(const QByteArray &name)
{
    return QByteArray("content of ") + name;
}

// Uses the system calls because QFile takes names as text, which cannot carry these bytes. True
// means that everything was written in one call and the file closed without error.
bool writeBytes(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    // close() stands first so that the descriptor is released after a failed write as well.
    return ::close(fd) == 0 && ok;
}

// A file that cannot be opened gives a marker instead of nothing, so it cannot pass for an empty
// file.
QByteArray readBytes(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return QByteArray("<unreadable>");
    }
    QByteArray result;
    char buffer[4096];
    ssize_t n;
    // Reads until the end, however long the file is: the 100000 bytes of longNames() take 24 full
    // buffers and 1696 bytes more.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        result.append(buffer, n);
    }
    ::close(fd);
    return result;
}

/// The names in the folder @p path, as bytes, sorted.
QByteArrayList listBytes(const QByteArray &path)
{
    QByteArrayList result;
    DIR *dir = ::opendir(path.constData());
    if (!dir) {
        // Differs from the empty list, so a missing folder does not look like an empty one.
        return { QByteArray("<unlistable>") };
    }
    while (const dirent *ent = ::readdir(dir)) {
        // The name is copied at once, since the next readdir() may reuse the entry.
        const QByteArray name(ent->d_name);
        if (name != "." && name != "..") {
            result.append(name);
        }
    }
    ::closedir(dir);
    // readdir() gives no particular order; sorted lists can be compared directly.
    std::sort(result.begin(), result.end());
    return result;
}

// Carries the bytes in percent-encoded form: "/src/d\xff" becomes "/src/d%FF", with the slashes
// left as they are. TolerantMode makes QUrl take the percent signs as encoding; in its default
// mode they would be encoded once more, to "%25FF".
QUrl urlOf(const QByteArray &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

// lstat() looks at the link itself, where stat() would follow it.
bool isLink(const QByteArray &path)
{
    struct stat sb;
    return ::lstat(path.constData(), &sb) == 0 && S_ISLNK(sb.st_mode);
}

// readlink() adds no terminating zero, so the length has to come from its result. A failure gives
// an empty array.
QByteArray linkTarget(const QByteArray &path)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
}

// Two paths with the same result lie on one file system. A failure gives dev_t(-1).
dev_t deviceOf(const QString &path)
{
    struct stat sb;
    return ::stat(QFile::encodeName(path).constData(), &sb) == 0 ? sb.st_dev : dev_t(-1);
}
} // namespace

// Names are handled as QByteArray throughout and turned into URLs only by urlOf(). The results are
// read back with system calls, so a name altered on the way cannot be hidden by the same
// conversion in the check.
class CopyJobNamesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Set only by the rows of keepsBytes() that need a second file system; null otherwise.
    std::unique_ptr<QTemporaryDir> m_other;

    // The name may hold slashes, as in "src/plain", and is appended byte for byte.
    QByteArray path(const QByteArray &name) const
    {
        return QFile::encodeName(m_dir->path()) + '/' + name;
    }

    // src/ holds every name, and the folder "d\xff" with one file.
    void makeSource()
    {
        QVERIFY(QDir().mkpath(QFile::decodeName(path("src"))));
        for (const QByteArray &name : names()) {
            QVERIFY(writeBytes(path("src/" + name), contentOf(name)));
        }
        // QDir would take the name as text, so the folder is made by the system call.
        QCOMPARE(::mkdir(path("src/" + s_folder).constData(), 0755), 0);
        QVERIFY(writeBytes(path("src/" + s_folder + '/' + s_inside), contentOf(s_inside)));
    }

    // Everything of src/ below @p root, byte for byte.
    void verifyTree(const QByteArray &root, const QByteArrayList &expected)
    {
        // The listing is compared as a whole, so missing, extra and altered names all fail. The
        // contents come next, to show that no two files changed places. Opening and listing follow
        // links, which lets linkKeepsBytes() use this check too.
        QByteArrayList sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(listBytes(root), sorted);
        for (const QByteArray &name : expected) {
            if (name == s_folder) {
                QCOMPARE(listBytes(root + '/' + name), QByteArrayList { s_inside });
                QCOMPARE(readBytes(root + '/' + name + '/' + s_inside), contentOf(s_inside));
            } else {
                QCOMPARE(readBytes(root + '/' + name), contentOf(name));
            }
        }
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // The workers are done with before their folders are removed.
    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
        m_other.reset();
        m_dir.reset();
    }

    // Five kinds of source for copy and move, each on the same and on another file system: 20
    // rows. "whole" takes src itself; otherwise "only" picks one item, and an empty "only" means
    // all of them.
    void keepsBytes_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::addColumn<QByteArray>("only");
        QTest::addColumn<bool>("overwrite");

        for (const bool other : { false, true }) {
            const QByteArray where = other ? ", to another file system" : "";
            for (const bool move : { false, true }) {
                const QByteArray what = move ? "move" : "copy";
                QTest::newRow(QByteArray(what + " the folder" + where).constData()) << move << true << other << QByteArray() << false;
                QTest::newRow(QByteArray(what + " its items" + where).constData()) << move << false << other << QByteArray() << false;
                // Names that read alike as text must not overwrite each other.
                QTest::newRow(QByteArray(what + " its items, overwriting allowed" + where).constData()) << move << false << other << QByteArray() << true;
                QTest::newRow(QByteArray(what + " one file by its URL" + where).constData()) << move << false << other << QByteArray("\xff") << false;
                QTest::newRow(QByteArray(what + " the folder \"d\\xff\" by its URL" + where).constData()) << move << false << other << s_folder << false;
            }
        }
    }

    void keepsBytes()
    {
        QFETCH(bool, move);
        QFETCH(bool, whole);
        QFETCH(bool, otherFileSystem);
        QFETCH(QByteArray, only);
        QFETCH(bool, overwrite);
        makeSource();

        QByteArray dest = path("dest");
        if (otherFileSystem) {
            // A rename cannot cross file systems, so a move to here has to copy and then delete,
            // which is another path for the names to survive.
            m_other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/vexa-copyjobnames-XXXXXX"));
            // Where both folders share a device the row would test nothing new, so it is skipped.
            if (!m_other->isValid() || deviceOf(m_other->path()) == deviceOf(m_dir->path())) {
                QSKIP("needs a writable /dev/shm on another file system than the temporary folder");
            }
            dest = QFile::encodeName(m_other->path()) + "/dest";
        }
        QCOMPARE(::mkdir(dest.constData(), 0755), 0);

        // "expected" is what must arrive: all six items, or just the chosen one.
        QList<QUrl> sources;
        QByteArrayList expected = names();
        expected.append(s_folder);
        if (whole) {
            sources.append(urlOf(path("src")));
        } else if (!only.isEmpty()) {
            sources.append(urlOf(path("src/" + only)));
            expected = { only };
        } else {
            for (const QByteArray &name : std::as_const(expected)) {
                sources.append(urlOf(path("src/" + name)));
            }
        }
        const Vexa::JobFlags flags = overwrite ? Vexa::HideProgress | Vexa::OverwriteDestination : Vexa::JobFlags(Vexa::HideProgress);
        auto job = keep(move ? Vexa::move(sources, urlOf(dest), flags) : Vexa::copy(sources, urlOf(dest), flags));
        QCOMPARE(finish(job.get()), 0);

        // A folder copied as a whole keeps its name below the destination; single items land
        // directly in it.
        const QByteArray root = whole ? dest + "/src" : dest;
        verifyTree(root, expected);
        if (move) {
            if (whole) {
                QVERIFY(!QFileInfo::exists(QFile::decodeName(path("src"))));
            } else {
                // Whatever was not moved must still be there. After moving only "\xff" five
                // entries are left, among them "\xfe", which reads the same as text. After moving
                // all items src is left empty.
                QByteArrayList left = names();
                left.append(s_folder);
                for (const QByteArray &name : std::as_const(expected)) {
                    left.removeAll(name);
                }
                std::sort(left.begin(), left.end());
                QCOMPARE(listBytes(path("src")), left);
            }
        } else {
            QByteArrayList all = names();
            all.append(s_folder);
            verifyTree(path("src"), all);
        }
    }

    // Here the new name comes from the destination URL and not from the source, and it is no text
    // either. It has to arrive as the only entry in dest.
    void copyAsKeepsBytes()
    {
        makeSource();
        QCOMPARE(::mkdir(path("dest").constData(), 0755), 0);
        const QByteArray name("\xfe\xff");
        auto job = keep(Vexa::copyAs(urlOf(path("src/\xff")), urlOf(path("dest/" + name)), Vexa::HideProgress));
        QCOMPARE(finish(job.get()), 0);
        QCOMPARE(listBytes(path("dest")), QByteArrayList { name });
        QCOMPARE(readBytes(path("dest/" + name)), contentOf("\xff"));
    }

    void linkKeepsBytes()
    {
        makeSource();
        QCOMPARE(::mkdir(path("dest").constData(), 0755), 0);
        QByteArrayList expected = names();
        expected.append(s_folder);
        QList<QUrl> sources;
        for (const QByteArray &name : std::as_const(expected)) {
            sources.append(urlOf(path("src/" + name)));
        }
        auto job = keep(Vexa::link(sources, urlOf(path("dest")), Vexa::HideProgress));
        QCOMPARE(finish(job.get()), 0);
        // Each link bears its source's name and leads to it.
        verifyTree(path("dest"), expected);
        for (const QByteArray &name : std::as_const(expected)) {
            QVERIFY(isLink(path("dest/" + name)));
            // The link stores the source's path, so an altered byte there would leave it leading
            // nowhere.
            QCOMPARE(linkTarget(path("dest/" + name)), path("src/" + name));
        }
    }

    // "<name>.part" would be longer than a name may be.
    void longNames_data()
    {
        QTest::addColumn<int>("length");
        // With the five bytes of ".part", 250 gives 255, the usual limit for a name, and 251 is
        // the first length beyond it. 255 is the longest name possible.
        QTest::newRow("250 bytes") << 250;
        QTest::newRow("251 bytes") << 251;
        QTest::newRow("255 bytes") << 255;
    }

    void longNames()
    {
        QFETCH(int, length);
        const QByteArray a(length, 'a');
        // Equally long and different only in the last byte: if names were cut to make room for a
        // suffix, the two would collide.
        const QByteArray b = QByteArray(length - 1, 'a') + 'b';
        QCOMPARE(::mkdir(path("src").constData(), 0755), 0);
        QCOMPARE(::mkdir(path("dest").constData(), 0755), 0);
        QVERIFY(writeBytes(path("src/" + a), contentOf(a)));
        QVERIFY(writeBytes(path("src/" + b), contentOf(b)));

        // A tree copy carries every one of them.
        auto copy = keep(Vexa::copy(urlOf(path("src")), urlOf(path("dest")), Vexa::HideProgress));
        QCOMPARE(finish(copy.get()), 0);
        verifyTree(path("dest/src"), { a, b });

        // An upload ends under its full name, and replaces the file there.
        for (const bool overwrite : { false, true }) {
            // The first round creates the file, as the tree copy went to dest/src; the second must
            // replace it. Different letters show whose content is there.
            const QByteArray uploaded(100000, overwrite ? 'o' : 'u');
            auto put = keep(Vexa::storedPut(
                uploaded, urlOf(path("dest/" + a)), -1, overwrite ? Vexa::HideProgress | Vexa::OverwriteDestination : Vexa::JobFlags(Vexa::HideProgress)));
            QCOMPARE(finish(put.get()), 0);
            QCOMPARE(readBytes(path("dest/" + a)), uploaded);
            // Nothing else may remain in dest, such as a partial file under another name.
            QCOMPARE(listBytes(path("dest")), (QByteArrayList { a, QByteArray("src") }));
        }
    }
};

QTEST_GUILESS_MAIN(CopyJobNamesTest)

#include "copyjobnamestest.moc"
