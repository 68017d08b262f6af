/*
 * Plays the application's side of the worker protocol against a live "file" worker and checks its
 * answers and what is left on disk. init() makes a folder and starts the worker, as a thread if a
 * thread body was given and otherwise as a launcher process, connected through a local server. A
 * test prepares files, calls run() and examines the Reply gathered from the messages. Upload
 * blocks and the message hook must be set before run(); a process setup takes effect at the next
 * startWorker(). cleanup() stops the worker before the folder goes.
 */
#include "fileworkertests.h"

#include "commands_p.h"
#include "errorcode.h"
#include "testfolder.h"
#include "vfileitem.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <climits>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using Vexa::UDSEntry;

namespace {
// Writes the arguments one after the other with nothing to mark their types, so order and width
// must be what the worker reads. Hence the casts at the callers: qint8(0) takes one byte, a plain
// 0 would take four and shift everything behind it.
template <typename... Args> QByteArray pack(const Args &...args)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    (stream << ... << args);
    return payload;
}

// Fills size / 4 whole 32-bit words; up to three bytes at the end are not set, for example the
// last of 777. The tests compare files with this same array, so those bytes need no particular
// value.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    auto *words = reinterpret_cast<quint32 *>(bytes.data());
    QRandomGenerator::global()->fillRange(words, size / 4);
    return bytes;
}

// Unlike VexaTest::readFile(), a file that cannot be read never compares equal to an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QUrl fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// File names are bytes: these may be no text at all.
bool writeFileBytes(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // A single call has to take the whole content; a short write counts as a failure. The
    // descriptor is closed before the result is looked at, so it does not leak in that case.
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}

// lstat() measures a link itself and not its target. A name that does not exist gives -1, the
// value the data tables use for "no such file".
qint64 fileSize(const QString &path)
{
    struct stat sb;
    return ::lstat(QFile::encodeName(path).constData(), &sb) == 0 ? qint64(sb.st_size) : -1;
}
} // namespace

// The hooks are dropped before the worker starts, because startWorker() already reads
// m_processSetup. A message hook left from the previous test would also refer to local variables
// that are gone.
void FileWorkerTest::init()
{
    m_dir = std::make_unique<VexaTest::TestFolder>();
    QVERIFY(m_dir->isValid());
    m_uploadBlocks.clear();
    m_acceptResume = true;
    m_onMessage = nullptr;
    m_processSetup = nullptr;
    startWorker();
}

// Starts a worker and returns once it is connected. uid_t(-1) stands for "no other user"; another
// value is handed to the thread body and is refused for a process. The server has to listen first,
// since its address is what the worker is told to connect to. A failed check returns from this
// helper alone, not from the test that called it.
void FileWorkerTest::startWorker(uid_t fsUid)
{
    m_server = std::make_unique<Vexa::ConnectionServer>();
    m_server->listenForRemote();
    QVERIFY(m_server->isListening());
    // Set up before the worker starts, so that no connection can be missed.
    QSignalSpy connected(m_server.get(), &Vexa::ConnectionServer::newConnection);

    const QByteArray address = m_server->address().toString().toLocal8Bit();
    if (m_threadBody) {
        m_thread.reset(QThread::create(m_threadBody, address, fsUid));
        m_thread->start();
    } else {
        QVERIFY2(fsUid == uid_t(-1), "a worker process runs as the test's user");
        // What the library starts: the launcher with the plug-in, the protocol, no pool socket and the address.
        m_process = std::make_unique<QProcess>();
        // The worker's output goes straight to the output of the test, where a failure can be read
        // in context.
        m_process->setProcessChannelMode(QProcess::ForwardedChannels);
        if (m_processSetup) {
            // Has to be set before start(): it runs in the child process ahead of the launcher, so
            // what it changes applies to the worker and not to the test.
            m_process->setChildProcessModifier(m_processSetup);
        }
        m_process->start(QStringLiteral(VEXA_LIBEXEC_OUTPUT_DIR "/vexaworker"),
            { QStringLiteral(VEXA_PLUGIN_OUTPUT_DIR "/vx6/vexa/file.so"), QStringLiteral("file"), QString(), QString::fromLocal8Bit(address) });
        QVERIFY2(m_process->waitForStarted(), qPrintable(m_process->errorString()));
    }

    // The macro keeps the event loop running, which the server needs to notice the incoming
    // connection.
    QTRY_VERIFY(connected.count() > 0);
    m_connection = std::make_unique<Vexa::Connection>(Vexa::Connection::Application);
    // run() fetches the messages itself by waiting and reading, hence the polled mode. It is
    // chosen before the socket is attached, so that the first message already falls under it.
    m_connection->setReadMode(Vexa::Connection::Polled);
    m_server->setNextPendingConnection(m_connection.get());
    QVERIFY(m_connection->isConnected());
}

// Whether the worker thread or process has ended.
bool FileWorkerTest::waitForWorkerEnd()
{
    // The socket goes with a deferred deletion, which the waiting loop delivers.
    return QTest::qWaitFor([this] { return (!m_thread || m_thread->isFinished()) && (!m_process || m_process->state() == QProcess::NotRunning); }, 30000);
}

// Each part is checked before it is used, so this also works after a test has closed the
// connection or dropped m_process itself. A test that kills the process must drop it, or the exit
// status below would count as a failure.
void FileWorkerTest::stopWorker()
{
    // Closing the application's end ends the worker's dispatch loop.
    if (m_connection) {
        m_connection->close();
    }
    QVERIFY(waitForWorkerEnd());
    if (m_process) {
        // A worker that crashed or died of a signal fails the test here, even if all its answers
        // were right.
        QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    }
    // Reached when the worker has ended; if the wait above fails, QVERIFY returns and the members
    // stay as they are.
    m_connection.reset();
    m_thread.reset();
    m_process.reset();
    m_server.reset();
}

// The order matters: with the worker gone, nothing can write into the folder while it is being
// deleted.
void FileWorkerTest::cleanup()
{
    stopWorker();
    m_dir.reset();
}

// Sends a command and leaves the answer unread, for tests that do not want run() to handle it.
void FileWorkerTest::send(int command, const QByteArray &payload)
{
    QVERIFY(m_connection->send(command, payload));
}

// Sends a command, with its metadata ahead of it, and answers the worker's questions until the
// command is over. That is at "finished", at an error, at the one answer of an open-mode command,
// or when m_onMessage returns false. After 30 seconds of silence or a lost connection it returns
// with neither finished nor error set, so callers have to check one of the two.
Reply FileWorkerTest::run(int command, const QByteArray &payload, const QMap<QString, QString> &metaData)
{
    Reply reply;
    if (!metaData.isEmpty()) {
        // Metadata is a command of its own and has to arrive before the command it describes.
        m_connection->send(Vexa::CMD_METADATA, pack(metaData));
    }
    m_connection->send(command, payload);
    // A copy is used up, not the member: a second run() would send the same blocks again unless
    // the test sets new ones.
    QList<QByteArray> uploads = m_uploadBlocks;
    while (!reply.finished && reply.error == 0) {
        // A message that has already arrived is read at once; waiting is for an empty queue.
        if (!m_connection->hasTaskAvailable() && !m_connection->waitForIncomingTask(30000)) {
            qWarning() << "no answer from the worker";
            break;
        }
        int cmd = 0;
        QByteArray data;
        if (m_connection->read(&cmd, data) < 0) {
            qWarning() << "connection to the worker lost";
            break;
        }
        // Noted before the hook runs, so the message that makes the hook stop is in the list too.
        // copyInterrupted() relies on this when it looks for the total size.
        reply.messages.append(cmd);
        // Stopping here leaves the message unanswered and the command unfinished. The tests use
        // this to hold the worker at a known point, such as a request for data, and then break the
        // connection.
        if (m_onMessage && !m_onMessage(cmd)) {
            return reply;
        }
        QDataStream stream(data);
        switch (cmd) {
        case Vexa::MSG_ERROR:
            // The loop ends by its own condition once the error is not 0; finished stays false, so
            // a reply is not both failed and finished.
            stream >> reply.error >> reply.errorText;
            break;
        case Vexa::MSG_FINISHED:
            reply.finished = true;
            break;
        case Vexa::MSG_MIME_TYPE:
            stream >> reply.mimeType;
            // Unlike the size or the data, the type is answered, with an empty CMD_NONE, before
            // the next message is read.
            m_connection->send(Vexa::CMD_NONE, QByteArray());
            break;
        case Vexa::MSG_TOTAL_SIZE:
            stream >> reply.totalSize;
            break;
        case Vexa::MSG_DATA:
            // The blocks are also kept one by one, because getLargeFile() looks at their sizes and
            // at the empty one that ends the data.
            reply.blocks.append(data);
            reply.data += data;
            break;
        case Vexa::MSG_STAT_ENTRY:
            stream >> reply.statEntry;
            break;
        case Vexa::MSG_LIST_ENTRIES:
            // The message holds entries back to back without a count, so it is read to its end. A
            // long listing comes in several messages, which add up in reply.entries.
            while (!stream.atEnd()) {
                UDSEntry entry;
                stream >> entry;
                reply.entries.append(entry);
            }
            break;
        case Vexa::MSG_METADATA: {
            QMap<QString, QString> map;
            stream >> map;
            // Merged into what came before; for a key sent twice the later value counts.
            reply.metaData.insert(map);
            break;
        }
        case Vexa::MSG_DATA_REQUEST:
            // With no blocks left an empty one is sent, which tells the worker that the upload is
            // complete. A test without blocks thus uploads an empty file.
            m_connection->send(Vexa::CMD_PUT_DATA, uploads.isEmpty() ? QByteArray() : uploads.takeFirst());
            break;
        case Vexa::MSG_RESUME_OFFSET:
            stream >> reply.resumeOffset;
            // An offset of 0 is a notice and gets no answer. Any other offset is a question: it is
            // accepted, or declined with CMD_NONE, after which the worker starts the file over.
            if (reply.resumeOffset != 0) {
                m_connection->send(m_acceptResume ? Vexa::CMD_RESUME_ACCEPT : Vexa::CMD_NONE, QByteArray());
            }
            break;
        case Vexa::MSG_CAN_RESUME:
            reply.canResume = true;
            break;
        case Vexa::MSG_WRITTEN:
            stream >> reply.written;
            break;
        case Vexa::MSG_POSITION:
            stream >> reply.position;
            break;
        case Vexa::MSG_TRUNCATED:
            stream >> reply.truncated;
            break;
        case Vexa::MSG_OPENED:
            // Random access: the caller goes on with its own commands.
            return reply;
        // Messages without a case are still in reply.messages and reach the hook; longNames() uses
        // MSG_PROCESSED_SIZE that way.
        default:
            break;
        }
        // Open-mode commands end with their answer, never with finished.
        if ((command == Vexa::CMD_READ && cmd == Vexa::MSG_DATA) || (command == Vexa::CMD_WRITE && cmd == Vexa::MSG_WRITTEN)
            || (command == Vexa::CMD_SEEK && cmd == Vexa::MSG_POSITION) || (command == Vexa::CMD_TRUNCATE && cmd == Vexa::MSG_TRUNCATED)) {
            return reply;
        }
    }
    return reply;
}

// A size of -1 means "not checked". The link to a file reports the type and the 11 bytes of "hello
// world" behind it together with its own destination; the dangling link has nothing behind it and
// stays S_IFLNK.
void FileWorkerTest::statItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("linkDest");
    QTest::addColumn<qint64>("size");

    QTest::newRow("file") << "file.txt" << 0 << int(S_IFREG) << QString() << qint64(11);
    QTest::newRow("folder") << "folder" << 0 << int(S_IFDIR) << QString() << qint64(-1);
    QTest::newRow("link to file") << "link" << 0 << int(S_IFREG) << "file.txt" << qint64(11);
    QTest::newRow("dangling link") << "dangling" << 0 << int(S_IFLNK) << "nowhere" << qint64(-1);
    QTest::newRow("missing") << "missing" << int(Vexa::ERR_DOES_NOT_EXIST) << 0 << QString() << qint64(-1);
}

void FileWorkerTest::statItems()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QFETCH(int, fileType);
    QFETCH(QString, linkDest);
    QFETCH(qint64, size);

    const QString base = m_dir->path();
    QVERIFY(VexaTest::writeFile(base + QStringLiteral("/file.txt"), "hello world"));
    QVERIFY(QDir(base).mkdir(QStringLiteral("folder")));
    QVERIFY(QFile::link(QStringLiteral("file.txt"), base + QStringLiteral("/link")));
    QVERIFY(QFile::link(QStringLiteral("nowhere"), base + QStringLiteral("/dangling")));
    const QString path = base + QLatin1Char('/') + name;

    const Reply reply = run(Vexa::CMD_STAT, pack(fileUrl(path)), { { QStringLiteral("statSide"), QStringLiteral("source") } });
    QCOMPARE(reply.error, error);
    if (error) {
        // The error text is the bare local path, not a URL and not a sentence.
        QCOMPARE(reply.errorText, path);
        return;
    }
    QVERIFY(reply.finished);
    const UDSEntry &e = reply.statEntry;
    QCOMPARE(e.stringValue(UDSEntry::UDS_NAME), name);
    QCOMPARE(e.numberValue(UDSEntry::UDS_FILE_TYPE), qint64(fileType));
    QCOMPARE(e.stringValue(UDSEntry::UDS_LINK_DEST), linkDest);
    QCOMPARE(e.stringValue(UDSEntry::UDS_LOCAL_PATH), path);
    if (size >= 0) {
        QCOMPARE(e.numberValue(UDSEntry::UDS_SIZE), size);
    }
    struct stat sb;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &sb), 0);
    // For everything but the dangling link the expected values come from stat(), which follows the
    // link. The permissions, time and owner reported for "link" are therefore those of file.txt.
    if (fileType != int(S_IFLNK)) {
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &sb), 0);
    }
    QCOMPARE(e.numberValue(UDSEntry::UDS_ACCESS), qint64(sb.st_mode & 07777));
    QCOMPARE(e.numberValue(UDSEntry::UDS_MODIFICATION_TIME), qint64(sb.st_mtime));
    // The fallback of -1 tells a missing field from user 0, which is a genuine value when the
    // tests run as root.
    QCOMPARE(e.numberValue(UDSEntry::UDS_LOCAL_USER_ID, -1), qint64(sb.st_uid));
    QVERIFY(!e.stringValue(UDSEntry::UDS_USER).isEmpty());
    QVERIFY(!e.stringValue(UDSEntry::UDS_GROUP).isEmpty());
}

// Each row lists fields that must be there and fields that must not. A field in neither list may
// be reported or not without failing the row.
void FileWorkerTest::statDetails_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<QList<uint>>("present");
    QTest::addColumn<QList<uint>>("absent");

    QTest::newRow("none") << "0" << QList<uint> { UDSEntry::UDS_NAME, UDSEntry::UDS_FILE_TYPE }
                          << QList<uint> { UDSEntry::UDS_SIZE, UDSEntry::UDS_USER, UDSEntry::UDS_MODIFICATION_TIME };
    QTest::newRow("basic and times") << "5" << QList<uint> { UDSEntry::UDS_SIZE, UDSEntry::UDS_ACCESS, UDSEntry::UDS_MODIFICATION_TIME }
                                     << QList<uint> { UDSEntry::UDS_USER, UDSEntry::UDS_INODE, UDSEntry::UDS_MIME_TYPE };
    QTest::newRow("inodes") << "41" << QList<uint> { UDSEntry::UDS_SIZE, UDSEntry::UDS_DEVICE_ID, UDSEntry::UDS_INODE }
                            << QList<uint> { UDSEntry::UDS_USER, UDSEntry::UDS_MODIFICATION_TIME };
    QTest::newRow("mime type") << "137" << QList<uint> { UDSEntry::UDS_SIZE, UDSEntry::UDS_MIME_TYPE } << QList<uint> { UDSEntry::UDS_USER };
    QTest::newRow("default") << "" << QList<uint> { UDSEntry::UDS_SIZE, UDSEntry::UDS_USER, UDSEntry::UDS_GROUP, UDSEntry::UDS_ACCESS_TIME }
                             << QList<uint> { UDSEntry::UDS_INODE, UDSEntry::UDS_MIME_TYPE };
}

void FileWorkerTest::statDetails()
{
    QFETCH(QString, details);
    QFETCH(QList<uint>, present);
    QFETCH(QList<uint>, absent);

    const QString path = m_dir->path(QStringLiteral("page.html"));
    QVERIFY(VexaTest::writeFile(path, "<html><body>hi</body></html>"));
    QMap<QString, QString> metaData { { QStringLiteral("statSide"), QStringLiteral("dest") } };
    // An empty string leaves the key out, which is not the same as sending "0": without the key
    // the size, user, group and times come back, with "0" little more than the name and type.
    if (!details.isEmpty()) {
        metaData.insert(QStringLiteral("details"), details);
    }
    const Reply reply = run(Vexa::CMD_STAT, pack(fileUrl(path)), metaData);
    QVERIFY(reply.finished);
    for (uint field : present) {
        // On failure the message shows the number of the field in hexadecimal.
        QVERIFY2(reply.statEntry.contains(field), qPrintable(QString::number(field, 16)));
    }
    for (uint field : absent) {
        QVERIFY2(!reply.statEntry.contains(field), qPrintable(QString::number(field, 16)));
    }
    // Having a type is not enough where one was asked for: it has to be the right one for
    // page.html.
    if (reply.statEntry.contains(UDSEntry::UDS_MIME_TYPE)) {
        QCOMPARE(reply.statEntry.stringValue(UDSEntry::UDS_MIME_TYPE), QStringLiteral("text/html"));
    }
}

void FileWorkerTest::listDir()
{
    const QString base = m_dir->path();
    QVERIFY(VexaTest::writeFile(base + QStringLiteral("/a.txt"), "12345"));
    QVERIFY(VexaTest::writeFile(base + QStringLiteral("/.hidden"), ""));
    QVERIFY(QDir(base).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(QStringLiteral("sub"), base + QStringLiteral("/linkdir")));
    // More than one batch of the engine.
    for (int i = 0; i < 450; ++i) {
        // The sizes run from 0 to 6 bytes, so an item's size can be told from its number: many13
        // has 13 % 7 = 6 bytes, as checked below.
        QVERIFY(VexaTest::writeFile(base + QStringLiteral("/many%1").arg(i), QByteArray(i % 7, 'x')));
    }

    const Reply reply = run(Vexa::CMD_LIST_DIR, pack(fileUrl(base)));
    QVERIFY(reply.finished);
    // 450 numbered files, the four items made before them, and "." and ".." make 456.
    QCOMPARE(reply.entries.size(), 456);
    QVERIFY(reply.entry(QStringLiteral(".")));
    QCOMPARE(reply.entry(QStringLiteral("."))->numberValue(UDSEntry::UDS_FILE_TYPE), qint64(S_IFDIR));
    QVERIFY(reply.entry(QStringLiteral("..")));
    QVERIFY(reply.entry(QStringLiteral(".hidden")));
    QCOMPARE(reply.entry(QStringLiteral("a.txt"))->numberValue(UDSEntry::UDS_SIZE), qint64(5));
    QCOMPARE(reply.entry(QStringLiteral("a.txt"))->numberValue(UDSEntry::UDS_FILE_TYPE), qint64(S_IFREG));
    QCOMPARE(reply.entry(QStringLiteral("many13"))->numberValue(UDSEntry::UDS_SIZE), qint64(6));
    QVERIFY(reply.entry(QStringLiteral("sub"))->isDir());
    QVERIFY(!reply.entry(QStringLiteral("sub"))->isLink());
    const UDSEntry *link = reply.entry(QStringLiteral("linkdir"));
    // Being a link and being a folder do not exclude each other: by default the listing takes the
    // type from behind the link and keeps the destination beside it.
    QVERIFY(link->isLink());
    QVERIFY(link->isDir());
    QCOMPARE(link->stringValue(UDSEntry::UDS_LINK_DEST), QStringLiteral("sub"));
    // A listing leaves the local path out, whereas a stat of a single item reports it, as
    // statItems() checks.
    QVERIFY(!reply.entry(QStringLiteral("a.txt"))->contains(UDSEntry::UDS_LOCAL_PATH));

    // Only what the details ask for, and links keep their own type unresolved.
    const Reply lean = run(Vexa::CMD_LIST_DIR, pack(fileUrl(base)), { { QStringLiteral("details"), QStringLiteral("1") } });
    QVERIFY(lean.finished);
    // Asking for fewer details makes the entries smaller, not the listing shorter.
    QCOMPARE(lean.entries.size(), 456);
    QVERIFY(!lean.entry(QStringLiteral("a.txt"))->contains(UDSEntry::UDS_USER));
    QVERIFY(!lean.entry(QStringLiteral("a.txt"))->contains(UDSEntry::UDS_MODIFICATION_TIME));
    QCOMPARE(lean.entry(QStringLiteral("linkdir"))->numberValue(UDSEntry::UDS_FILE_TYPE), qint64(S_IFLNK));
    QVERIFY(lean.entry(QStringLiteral("linkdir"))->isLink());
}

void FileWorkerTest::listDirErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("missing") << "missing" << int(Vexa::ERR_DOES_NOT_EXIST);
    QTest::newRow("file") << "file" << int(Vexa::ERR_FOLDER_EXPECTED);
    // For a path that goes on below a file the system reports ENOTDIR and not ENOENT, yet the
    // expected code is the one for a missing item.
    QTest::newRow("below a file") << "file/x" << int(Vexa::ERR_DOES_NOT_EXIST);
}

void FileWorkerTest::listDirErrors()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("file")), "x"));
    const QString path = m_dir->path(name);
    const Reply reply = run(Vexa::CMD_LIST_DIR, pack(fileUrl(path)));
    QCOMPARE(reply.error, error);
    QCOMPARE(reply.errorText, path);
    // A failed listing must not have delivered some of its entries first.
    QVERIFY(reply.entries.isEmpty());
}

void FileWorkerTest::listNamesThatAreNoText()
{
    // Two names that read alike as text, two that read as one, and a plain one.
    const QList<QPair<QByteArray, QByteArray>> files { { "\xff\xfe", "first" }, { "\xef\xbf\xbd\xef\xbf\xbd", "second!" }, { "\xff", "ff" },
        { "\xfe", "fe-fe" }, { "plain", "plain text" } };
    const QByteArray base = QFile::encodeName(m_dir->path());
    for (const auto &[name, content] : files) {
        QVERIFY(writeFileBytes(base + '/' + name, content));
    }

    const QUrl folder = fileUrl(m_dir->path());
    const Reply list = run(Vexa::CMD_LIST_DIR, pack(folder));
    QVERIFY(list.finished);
    // The two extra entries are "." and "..", which the loop below skips as folders.
    QCOMPARE(list.entries.size(), files.size() + 2);
    QSet<QByteArray> contents;
    QSet<QUrl> urls;
    for (const UDSEntry &entry : list.entries) {
        if (entry.isDir()) {
            continue;
        }
        // The URL the application makes of the entry leads back to its bytes.
        const QUrl url = VFileItem(entry, folder, false, true).url();
        const Reply stat = run(Vexa::CMD_STAT, pack(url));
        QVERIFY2(stat.finished, qPrintable(url.toString()));
        const Reply get = run(Vexa::CMD_GET, pack(url));
        QVERIFY2(get.finished, qPrintable(url.toString()));
        // The sizes from the stat, the listing and the data itself have to agree. This catches
        // most mix-ups right at the item, but "first" and "fe-fe" are both 5 bytes long, so the
        // comparison of the contents at the end is needed as well.
        QCOMPARE(stat.statEntry.numberValue(UDSEntry::UDS_SIZE), qint64(get.data.size()));
        QCOMPARE(entry.numberValue(UDSEntry::UDS_SIZE), qint64(get.data.size()));
        contents.insert(get.data);
        urls.insert(url);
    }
    // Two items that shared a URL would leave fewer than five in the set.
    QCOMPARE(urls.size(), files.size());
    QSet<QByteArray> expected;
    for (const auto &file : files) {
        expected.insert(file.second);
    }
    QCOMPARE(contents, expected);
}

void FileWorkerTest::listFolderThatCannotBeEntered()
{
    // Root reaches every file; only a worker thread can be made to check as someone else.
    uid_t fsUid = uid_t(-1);
    if (::geteuid() == 0) {
        if (!m_threadBody) {
            QSKIP("running as root: a worker process cannot be denied access");
        }
        // Any user other than root who does not own the files would serve.
        fsUid = 65534;
        // The other user has to pass through the test folder to get to "locked". If that folder
        // were closed to others, the listing would fail on the way and not at the folder under
        // test.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::permissions(m_dir->path()) | QFileDevice::ExeGroup | QFileDevice::ExeOther));
        // The worker started by init() checks access as the test's own user, so it is replaced by
        // one that does not.
        stopWorker();
        startWorker(fsUid);
    }
    const QString locked = m_dir->path(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(locked));
    QVERIFY(VexaTest::writeFile(locked + QStringLiteral("/a"), "aaa"));
    QVERIFY(VexaTest::writeFile(locked + QStringLiteral("/b"), "bbb"));
    QVERIFY(QDir().mkdir(locked + QStringLiteral("/c")));
    // Readable, not enterable: the names can be read, nothing about the items.
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0444), 0);

    const Reply reply = run(Vexa::CMD_LIST_DIR, pack(fileUrl(locked)));
    // Restored before anything is checked: a failed check returns at once, and a folder left
    // without search permission could not be emptied when the test folder is deleted.
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
    QCOMPARE(reply.error, 0);
    QVERIFY(reply.finished);
    QStringList names;
    for (const UDSEntry &entry : reply.entries) {
        names.append(entry.stringValue(UDSEntry::UDS_NAME));
        // This also holds for "." and "..": looking them up goes through the locked folder and is
        // denied like the rest.
        QVERIFY(!entry.contains(UDSEntry::UDS_SIZE));
        QVERIFY(!entry.contains(UDSEntry::UDS_MODIFICATION_TIME));
        QVERIFY(!entry.contains(UDSEntry::UDS_USER));
    }
    names.sort();
    QCOMPARE(names, QStringList({ QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    // The folder itself tells the type of its items on most file systems.
    const UDSEntry *c = reply.entry(QStringLiteral("c"));
    if (c->contains(UDSEntry::UDS_FILE_TYPE)) {
        QVERIFY(c->isDir());
        QCOMPARE(reply.entry(QStringLiteral("a"))->numberValue(UDSEntry::UDS_FILE_TYPE), qint64(S_IFREG));
    }
}

void FileWorkerTest::getLargeFile()
{
    // The odd number of bytes is no multiple of any round block size, so a last block that is not
    // full is covered too.
    const QByteArray content = randomBytes(9 * 1024 * 1024 + 12345);
    const QString path = m_dir->path(QStringLiteral("big.bin"));
    QVERIFY(VexaTest::writeFile(path, content));

    const Reply reply = run(Vexa::CMD_GET, pack(fileUrl(path)));
    QVERIFY(reply.finished);
    QCOMPARE(reply.totalSize, qint64(content.size()));
    QVERIFY(!reply.mimeType.isEmpty());
    QVERIFY(reply.data == content);
    // Large blocks, and an empty block to end the data.
    QVERIFY(reply.blocks.size() >= 3);
    QVERIFY(reply.blocks.first().size() >= 1024 * 1024);
    QVERIFY(reply.blocks.last().isEmpty());
    // The type comes before the first data.
    QVERIFY(reply.messages.indexOf(Vexa::MSG_MIME_TYPE) < reply.messages.indexOf(Vexa::MSG_DATA));
}

void FileWorkerTest::getRangeStart()
{
    const QByteArray content = randomBytes(100000);
    const QString path = m_dir->path(QStringLiteral("part.bin"));
    QVERIFY(VexaTest::writeFile(path, content));

    const Reply reply = run(Vexa::CMD_GET, pack(fileUrl(path)), { { QStringLiteral("range-start"), QStringLiteral("40000") } });
    QVERIFY(reply.finished);
    QVERIFY(reply.canResume);
    // The total is that of the whole file, 100000, and not of the 60000 bytes that are sent.
    QCOMPARE(reply.totalSize, qint64(content.size()));
    QVERIFY(reply.data == content.mid(40000));

    // One byte past the end of the 100000-byte file: no earlier transfer can have got that far, so
    // the worker refuses to resume and does not pretend success with empty data.
    const Reply beyond = run(Vexa::CMD_GET, pack(fileUrl(path)), { { QStringLiteral("range-start"), QStringLiteral("100001") } });
    QCOMPARE(beyond.error, int(Vexa::ERR_CANNOT_RESUME));
}

void FileWorkerTest::getErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("missing") << "missing" << int(Vexa::ERR_DOES_NOT_EXIST);
    QTest::newRow("folder") << "folder" << int(Vexa::ERR_FILE_EXPECTED);
    // Nobody writes to this pipe. A worker that opened it in the ordinary blocking way would hang,
    // and run() would give up after 30 seconds without an error code.
    QTest::newRow("pipe") << "pipe" << int(Vexa::ERR_CANNOT_OPEN_FOR_READING);
}

void FileWorkerTest::getErrors()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir->path(QStringLiteral("pipe"))).constData(), 0600), 0);
    const QString path = m_dir->path(name);
    const Reply reply = run(Vexa::CMD_GET, pack(fileUrl(path)));
    QCOMPARE(reply.error, error);
    QCOMPARE(reply.errorText, path);
    QVERIFY(reply.data.isEmpty());
}

void FileWorkerTest::getFileThatShrinks()
{
    const QString path = m_dir->path(QStringLiteral("shrinking"));
    QVERIFY(VexaTest::writeFile(path, randomBytes(24 * 1024 * 1024)));
    // The worker waits for each block to be taken: after the first one it
    // has read at most one more.
    m_onMessage = [&path](int message) {
        // Runs at each data message, but cutting the file to 1 MiB a second time changes nothing.
        if (message == Vexa::MSG_DATA) {
            ::truncate(QFile::encodeName(path).constData(), 1024 * 1024);
        }
        return true;
    };
    const Reply reply = run(Vexa::CMD_GET, pack(fileUrl(path)));
    // The size was announced before the file was cut, so it is still 24 MiB. Ending with
    // "finished" after fewer bytes would pass a broken file off as a whole one, which is why an
    // error is expected.
    QCOMPARE(reply.totalSize, qint64(24 * 1024 * 1024));
    QCOMPARE(reply.error, int(Vexa::ERR_CANNOT_READ));
    QCOMPARE(reply.errorText, path);
    QVERIFY(!reply.finished);
    QVERIFY(reply.data.size() < 24 * 1024 * 1024);
}

void FileWorkerTest::typeOfNameThatIsNoText()
{
    // Its name read as text names the other file, which has another type.
    const QByteArray base = QFile::encodeName(m_dir->path());
    const QByteArray page = "<html><head><title>x</title></head><body>a page</body></html>";
    QVERIFY(writeFileBytes(base + "/\xff", page));
    // The PNG signature with some padding, stored under the name that "\xff" turns into when it is
    // read as text. A worker that went through the text would find this file and report image/png
    // for the page.
    QVERIFY(writeFileBytes(base + "/\xef\xbf\xbd", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, '\0')));
    QUrl url = fileUrl(m_dir->path());
    // A QString path cannot express the byte, so it is written as "%FF" in an encoded path. The
    // folder's path has to be encoded as well, because the whole string is parsed as one.
    url.setPath(url.path(QUrl::FullyEncoded) + QStringLiteral("/%FF"), QUrl::TolerantMode);

    // Starting at 6 skips "<html>", so the data sent does not begin with the tag. The type must
    // still be text/html, found from the file and not from the part that was asked for.
    const Reply reply = run(Vexa::CMD_GET, pack(url), { { QStringLiteral("range-start"), QStringLiteral("6") } });
    QVERIFY(reply.finished);
    QCOMPARE(reply.data, page.mid(6));
    QCOMPARE(reply.mimeType, QStringLiteral("text/html"));
    const Reply type = run(Vexa::CMD_MIMETYPE, pack(url));
    QVERIFY(type.finished);
    QCOMPARE(type.mimeType, QStringLiteral("text/html"));
    const Reply list = run(Vexa::CMD_LIST_DIR, pack(fileUrl(m_dir->path())), { { QStringLiteral("details"), QStringLiteral("129") } });
    QVERIFY(list.finished);
    QStringList types;
    for (const UDSEntry &entry : list.entries) {
        if (!entry.isDir()) {
            types.append(entry.stringValue(UDSEntry::UDS_MIME_TYPE));
        }
    }
    // A folder returns its items in no particular order, so the types are sorted before they are
    // compared.
    types.sort();
    QCOMPARE(types, QStringList({ QStringLiteral("image/png"), QStringLiteral("text/html") }));
}

void FileWorkerTest::putNewFile()
{
    const QByteArray first = randomBytes(3 * 1024 * 1024);
    const QByteArray second = randomBytes(777);
    m_uploadBlocks = { first, second };
    const QString path = m_dir->path(QStringLiteral("new.bin"));
    // A moment well in the past, so that it cannot be mistaken for the time at which the file was
    // written.
    const QDateTime mtime = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);

    // After the URL come overwrite, resume and the permissions; -1 in place of the permissions, as
    // further down, asks for none in particular.
    const Reply reply = run(Vexa::CMD_PUT, pack(fileUrl(path), qint8(0), qint8(0), int(0640)), { { QStringLiteral("modified"), mtime.toString(Qt::ISODate) } });
    QVERIFY(reply.finished);
    // The engine reports "nothing to resume" before the first request.
    QCOMPARE(reply.resumeOffset, qint64(0));
    QVERIFY(readFile(path) == first + second);
    struct stat sb;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &sb), 0);
    QCOMPARE(int(sb.st_mode & 07777), 0640);
    QCOMPARE(qint64(sb.st_mtime), mtime.toSecsSinceEpoch());

    // An empty upload makes an empty file.
    m_uploadBlocks.clear();
    const QString empty = m_dir->path(QStringLiteral("empty"));
    // There are no blocks now, so run() answers the first request with the empty block that ends
    // the upload.
    QVERIFY(run(Vexa::CMD_PUT, pack(fileUrl(empty), qint8(0), qint8(0), int(-1))).finished);
    QVERIFY(QFile::exists(empty));
    QCOMPARE(QFileInfo(empty).size(), 0);
}

void FileWorkerTest::putExisting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<int>("error");
    QTest::newRow("file") << "old" << false << int(Vexa::ERR_FILE_ALREADY_EXISTS);
    QTest::newRow("file, overwrite") << "old" << true << 0;
    QTest::newRow("folder") << "folder" << false << int(Vexa::ERR_FOLDER_ALREADY_EXISTS);
    // Overwriting is for files: a folder is still refused, though with another code than without
    // the flag.
    QTest::newRow("folder, overwrite") << "folder" << true << int(Vexa::ERR_FILE_EXPECTED);
}

void FileWorkerTest::putExisting()
{
    QFETCH(QString, name);
    QFETCH(bool, overwrite);
    QFETCH(int, error);
    // Longer than "new" on purpose: writing over it without cutting the file would leave the rest
    // of the old text behind.
    QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("old")), "the old content, longer than the new"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    m_uploadBlocks = { QByteArray("new") };
    const QString path = m_dir->path(name);

    const Reply reply = run(Vexa::CMD_PUT, pack(fileUrl(path), qint8(overwrite ? 1 : 0), qint8(0), int(-1)));
    QCOMPARE(reply.error, error);
    if (error) {
        QCOMPARE(reply.errorText, path);
        // Refused before any data was asked for.
        QVERIFY(!reply.messages.contains(Vexa::MSG_DATA_REQUEST));
    } else {
        QCOMPARE(readFile(path), QByteArray("new"));
    }
    // The condition holds in the "file, overwrite" row alone. In the folder rows "old" is a
    // bystander and must not change, whatever the flag.
    QCOMPARE(readFile(m_dir->path(QStringLiteral("old"))), overwrite && !error ? QByteArray("new") : QByteArray("the old content, longer than the new"));
}

// leftInPart says where the earlier bytes lie, in the ".part" file or under the final name. With
// marking switched off the worker writes to the final name directly, so there is no row for a
// ".part" file in that case.
void FileWorkerTest::putResume_data()
{
    QTest::addColumn<bool>("markPartial");
    QTest::addColumn<bool>("leftInPart");
    QTest::newRow("partial file") << true << true;
    QTest::newRow("destination, marked partial") << true << false;
    QTest::newRow("destination, not marked partial") << false << false;
}

void FileWorkerTest::putResume()
{
    QFETCH(bool, markPartial);
    QFETCH(bool, leftInPart);
    if (!markPartial) {
        // Sent without run(), which would wait for an answer. It has to go out before the upload
        // it is meant to affect.
        m_connection->send(Vexa::CMD_CONFIG, pack(QMap<QString, QString> { { QStringLiteral("MarkPartial"), QStringLiteral("false") } }));
    }
    const QString path = m_dir->path(QStringLiteral("partial"));
    const QString part = path + QStringLiteral(".part");
    // What an earlier upload left behind.
    QVERIFY(VexaTest::writeFile(leftInPart ? part : path, "0123456789"));
    m_uploadBlocks = { QByteArray("abcdef") };
    // Resume is set and overwrite is not: in the rows where the data lies under the final name,
    // the existing file must count as a beginning and not as a conflict.
    Reply reply = run(Vexa::CMD_PUT, pack(fileUrl(path), qint8(0), qint8(1), int(-1)));
    QVERIFY(reply.finished);
    // Ten bytes were left behind, so the worker offers to go on at 10. The upload then holds just
    // what follows, and the file ends up as the ten digits and "abcdef".
    QCOMPARE(reply.resumeOffset, qint64(10));
    QCOMPARE(readFile(path), QByteArray("0123456789abcdef"));
    QVERIFY(!QFile::exists(part));

    // A refused resume starts the file over.
    m_acceptResume = false;
    QVERIFY(VexaTest::writeFile(leftInPart ? part : path, "0123456789abcdef"));
    m_uploadBlocks = { QByteArray("xyz") };
    // In the first row the finished file of the first upload is still there beside the new ".part"
    // file, and the upload goes through although overwrite is not set.
    reply = run(Vexa::CMD_PUT, pack(fileUrl(path), qint8(0), qint8(1), int(-1)));
    QVERIFY(reply.finished);
    QCOMPARE(reply.resumeOffset, qint64(16));
    QCOMPARE(readFile(path), QByteArray("xyz"));
    QVERIFY(!QFile::exists(part));
}

void FileWorkerTest::putInterrupted_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("markPartial");
    QTest::addColumn<bool>("killed");
    QTest::addColumn<int>("sent");
    // The sizes expected once the worker has ended; -1 stands for "no such file", as fileSize()
    // reports it.
    QTest::addColumn<qint64>("partSize");
    QTest::addColumn<qint64>("destSize");

    const int big = 3 * 1024 * 1024;
    const qint64 original = 10 * 1000 * 1000;
    // The worker loses its application: it is left to clean up.
    QTest::newRow("overwrite, lost") << true << true << false << big << qint64(big) << original;
    QTest::newRow("new, lost") << false << true << false << big << qint64(big) << qint64(-1);
    // 100 bytes are not worth resuming, so neither the partial file nor the destination remains,
    // while the 3 MiB of the row before are kept.
    QTest::newRow("new, lost, too little to keep") << false << true << false << 100 << qint64(-1) << qint64(-1);
    // Without marking, the upload goes straight into the destination: its 10,000,000 bytes are
    // lost and the 3,145,728 bytes sent are what is left.
    QTest::newRow("overwrite, lost, not marked partial") << true << false << false << big << qint64(-1) << qint64(big);
    QTest::newRow("new, lost, not marked partial") << false << false << false << big << qint64(-1) << qint64(big);
    // The worker dies: whatever it wrote stays where it was written.
    QTest::newRow("overwrite, killed") << true << true << true << big << qint64(big) << original;
    QTest::newRow("new, killed") << false << true << true << big << qint64(big) << qint64(-1);
}

void FileWorkerTest::putInterrupted()
{
    QFETCH(bool, exists);
    QFETCH(bool, markPartial);
    QFETCH(bool, killed);
    QFETCH(int, sent);
    QFETCH(qint64, partSize);
    QFETCH(qint64, destSize);
    if (killed && !m_process) {
        QSKIP("a worker thread cannot be killed");
    }
    if (!markPartial) {
        m_connection->send(Vexa::CMD_CONFIG, pack(QMap<QString, QString> { { QStringLiteral("MarkPartial"), QStringLiteral("false") } }));
    }
    const QString path = m_dir->path(QStringLiteral("target"));
    const QString part = path + QStringLiteral(".part");
    const QByteArray original = randomBytes(10 * 1000 * 1000);
    if (exists) {
        QVERIFY(VexaTest::writeFile(path, original));
    }

    // The next request after the first block says that the block was written.
    m_uploadBlocks = { randomBytes(sent) };
    int requests = 0;
    // The count grows at data requests alone, since the second half is not evaluated for other
    // messages. The first request is answered with the block; at the second, run() returns and
    // leaves the worker waiting.
    m_onMessage = [&requests](int message) { return message != Vexa::MSG_DATA_REQUEST || ++requests < 2; };
    const Reply reply = run(Vexa::CMD_PUT, pack(fileUrl(path), qint8(exists ? 1 : 0), qint8(0), int(-1)));
    QCOMPARE(requests, 2);
    QVERIFY(!reply.finished);
    // kill() gives the process no chance to react, so nothing is tidied up. Closing the connection
    // leaves the worker running and able to sort out its files.
    if (killed) {
        m_process->kill();
    } else {
        m_connection->close();
    }
    QVERIFY(waitForWorkerEnd());
    if (killed) {
        // Dropped here because stopWorker(), called by cleanup(), would otherwise object to the
        // exit status of a killed process.
        m_process.reset();
    }

    QCOMPARE(fileSize(part), partSize);
    QCOMPARE(fileSize(path), destSize);
    // In the rows that expect the original size the destination must be untouched, so its content
    // is compared and not just its length.
    if (destSize == original.size()) {
        QVERIFY(readFile(path) == original);
    }
}

void FileWorkerTest::putThroughLinkToFile()
{
    const QString target = m_dir->path(QStringLiteral("target"));
    const QString link = m_dir->path(QStringLiteral("link"));
    QVERIFY(VexaTest::writeFile(target, "old content"));
    // Chosen to differ from the 0644 a new file commonly gets: if the target were replaced without
    // regard to its permissions, the check below would show it.
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    QVERIFY(QFile::link(QStringLiteral("target"), link));
    m_uploadBlocks = { QByteArray("new") };

    // Overwriting writes through the link, as writing to it does, and the file keeps its permissions.
    const Reply reply = run(Vexa::CMD_PUT, pack(fileUrl(link), qint8(1), qint8(0), int(-1)));
    QVERIFY(reply.finished);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(target), QByteArray("new"));
    struct stat sb;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &sb), 0);
    QCOMPARE(int(sb.st_mode & 07777), 0640);
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
}

void FileWorkerTest::putIntoMissingFolder()
{
    m_uploadBlocks = { QByteArray("data") };
    const QString path = m_dir->path(QStringLiteral("nofolder/file"));
    const Reply reply = run(Vexa::CMD_PUT, pack(fileUrl(path), qint8(0), qint8(0), int(-1)));
    // ENOENT has a code of its own for uploads, other than the one for a copy or a look-up. The
    // error names the file that was asked for, not the missing folder and not a partial file.
    QCOMPARE(reply.error, int(Vexa::ERR_CANNOT_OPEN_FOR_WRITING));
    QCOMPARE(reply.errorText, path);
}

void FileWorkerTest::writeOntoDanglingLink_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("put") << int(Vexa::CMD_PUT) << false;
    QTest::newRow("put, overwrite") << int(Vexa::CMD_PUT) << true;
    QTest::newRow("copy") << int(Vexa::CMD_COPY) << false;
    QTest::newRow("copy, overwrite") << int(Vexa::CMD_COPY) << true;
}

void FileWorkerTest::writeOntoDanglingLink()
{
    QFETCH(int, command);
    QFETCH(bool, overwrite);
    const QString elsewhere = m_dir->path(QStringLiteral("elsewhere"));
    const QString link = m_dir->path(QStringLiteral("link"));
    // Nothing is ever made at "elsewhere", so the link dangles. Opening such a link with plain
    // O_CREAT creates the file it points to, which is what the worker has to avoid.
    QVERIFY(QFile::link(elsewhere, link));
    const QString src = m_dir->path(QStringLiteral("src"));
    QVERIFY(VexaTest::writeFile(src, "payload"));
    m_uploadBlocks = { QByteArray("payload") };

    // The two commands lay out their payload differently: a put takes URL, overwrite, resume and
    // permissions; a copy takes source, destination, permissions and the job flags, where 4 means
    // overwrite.
    const QByteArray payload = command == Vexa::CMD_PUT ? pack(fileUrl(link), qint8(overwrite ? 1 : 0), qint8(0), int(-1))
                                                        : pack(fileUrl(src), fileUrl(link), int(-1), qint8(overwrite ? 4 : 0));
    const Reply reply = run(command, payload);
    // Never a file created where the link points.
    QVERIFY(!QFileInfo::exists(elsewhere));
    // The link occupies the name even though there is nothing behind it, so it counts as an
    // existing file.
    if (!overwrite) {
        QCOMPARE(reply.error, int(Vexa::ERR_FILE_ALREADY_EXISTS));
        QVERIFY(QFileInfo(link).isSymLink());
        return;
    }
    QVERIFY(reply.finished);
    // The link itself gives way to an ordinary file. That is the opposite of
    // putThroughLinkToFile(), where the link leads to a file and is kept.
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(readFile(link), QByteArray("payload"));
}

void FileWorkerTest::copyFile()
{
    // Three bytes more than a round size, so that the last piece of the copy is a short one.
    const QByteArray content = randomBytes(5 * 1024 * 1024 + 3);
    const QString src = m_dir->path(QStringLiteral("src.bin"));
    const QString dest = m_dir->path(QStringLiteral("dest.bin"));
    QVERIFY(VexaTest::writeFile(src, content));
    // An old time set on the source, so that a copy that kept it can be told from one stamped with
    // the current time.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1400000000, Qt::UTC);
    QFile srcFile(src);
    QVERIFY(srcFile.open(QIODevice::ReadWrite));
    // setFileTime() works on an open file, hence the detour through QFile.
    QVERIFY(srcFile.setFileTime(old, QFileDevice::FileModificationTime));
    srcFile.close();

    Reply reply = run(Vexa::CMD_COPY, pack(fileUrl(src), fileUrl(dest), int(0600), qint8(0)));
    QVERIFY(reply.finished);
    QCOMPARE(reply.totalSize, qint64(content.size()));
    QVERIFY(readFile(dest) == content);
    // Without "modified" in the metadata the copy takes over the time of its source.
    QCOMPARE(QFileInfo(dest).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    struct stat sb;
    QCOMPARE(::stat(QFile::encodeName(dest).constData(), &sb), 0);
    QCOMPARE(int(sb.st_mode & 07777), 0600);

    // Overwriting replaces the whole content, and "modified" names the time.
    QVERIFY(VexaTest::writeFile(src, "short"));
    const QDateTime mtime = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    // The destination still holds 5 MiB and 3 bytes and the source now has 5 bytes, so anything
    // left of the old content would show. The time in the metadata takes precedence over that of
    // the source.
    reply = run(Vexa::CMD_COPY, pack(fileUrl(src), fileUrl(dest), int(-1), qint8(4)), { { QStringLiteral("modified"), mtime.toString(Qt::ISODate) } });
    QVERIFY(reply.finished);
    QCOMPARE(readFile(dest), QByteArray("short"));
    QCOMPARE(QFileInfo(dest).lastModified().toSecsSinceEpoch(), mtime.toSecsSinceEpoch());

    // An empty file copies as an empty file.
    QVERIFY(VexaTest::writeFile(src, QByteArray()));
    const QString emptyCopy = m_dir->path(QStringLiteral("empty.copy"));
    QVERIFY(run(Vexa::CMD_COPY, pack(fileUrl(src), fileUrl(emptyCopy), int(-1), qint8(0))).finished);
    QVERIFY(QFile::exists(emptyCopy));
    QCOMPARE(QFileInfo(emptyCopy).size(), 0);
}

void FileWorkerTest::copyErrors_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<int>("error");
    // Says which of the two items the error has to name: the destination where something is in the
    // way, the source where that cannot be read.
    QTest::addColumn<QString>("errorItem");

    QTest::newRow("onto itself") << "a"
                                 << "a" << false << int(Vexa::ERR_IDENTICAL_FILES) << "a";
    QTest::newRow("onto itself, overwrite") << "a"
                                            << "a" << true << int(Vexa::ERR_IDENTICAL_FILES) << "a";
    // Another name for the same file, so comparing the paths would not find it. Emptying the
    // destination for writing would empty the source along with it.
    QTest::newRow("onto a hard link") << "a"
                                      << "hardlink" << true << int(Vexa::ERR_IDENTICAL_FILES) << "hardlink";
    QTest::newRow("existing file") << "a"
                                   << "b" << false << int(Vexa::ERR_FILE_ALREADY_EXISTS) << "b";
    QTest::newRow("existing folder") << "a"
                                     << "folder" << false << int(Vexa::ERR_FOLDER_ALREADY_EXISTS) << "folder";
    QTest::newRow("missing source") << "missing"
                                    << "c" << false << int(Vexa::ERR_DOES_NOT_EXIST) << "missing";
    QTest::newRow("folder source") << "folder"
                                   << "c" << false << int(Vexa::ERR_FILE_EXPECTED) << "folder";
    // Opening a pipe for reading would wait for a writer that never comes.
    QTest::newRow("pipe source") << "pipe"
                                 << "c" << false << int(Vexa::ERR_CANNOT_OPEN_FOR_READING) << "pipe";
}

void FileWorkerTest::copyErrors()
{
    QFETCH(QString, src);
    QFETCH(QString, dest);
    QFETCH(bool, overwrite);
    QFETCH(int, error);
    QFETCH(QString, errorItem);

    QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("a")), "content of a"));
    QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("b")), "content of b"));
    QCOMPARE(
        ::link(QFile::encodeName(m_dir->path(QStringLiteral("a"))).constData(), QFile::encodeName(m_dir->path(QStringLiteral("hardlink"))).constData()), 0);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir->path(QStringLiteral("pipe"))).constData(), 0600), 0);

    const Reply reply = run(Vexa::CMD_COPY, pack(fileUrl(m_dir->path(src)), fileUrl(m_dir->path(dest)), int(-1), qint8(overwrite ? 4 : 0)));
    QCOMPARE(reply.error, error);
    QCOMPARE(reply.errorText, m_dir->path(errorItem));
    // Nothing was lost.
    QCOMPARE(readFile(m_dir->path(QStringLiteral("a"))), QByteArray("content of a"));
    QCOMPARE(readFile(m_dir->path(QStringLiteral("b"))), QByteArray("content of b"));
    // No row may leave a "c" behind, in particular the three that name it as destination and fail
    // because of their source.
    QVERIFY(!QFile::exists(m_dir->path(QStringLiteral("c"))));
}

void FileWorkerTest::copyInterrupted_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("markPartial");
    // For "failed": the largest file the worker process may write.
    QTest::addColumn<qint64>("fileLimit");
    // What is left of the partial file: "kept" (some data), "left" (there,
    // perhaps empty), "gone", or "any" when it depends on how far the copy got.
    QTest::addColumn<QString>("part");
    // False in the one row without a partial file, where the copy writes over the destination
    // itself.
    QTest::addColumn<bool>("originalKept");

    // The worker loses its application: a thread cancels after its first
    // chunk and keeps it, a process ends at once.
    QTest::newRow("lost") << "lost" << true << qint64(-1) << "kept" << true;
    // The job is killed: the worker process is asked to end and cancels the copy.
    QTest::newRow("terminated") << "terminated" << true << qint64(-1) << "any" << true;
    // The worker dies: whatever it wrote stays where it was written.
    QTest::newRow("killed") << "killed" << true << qint64(-1) << "left" << true;
    // Writing fails part way: what was written is kept only when it is worth resuming.
    QTest::newRow("failed") << "failed" << true << qint64(1024 * 1024) << "kept" << true;
    // The 1000 bytes written before the failure are too few to be worth resuming, whereas the 1
    // MiB of the row above is kept.
    QTest::newRow("failed, too little to keep") << "failed" << true << qint64(1000) << "gone" << true;
    QTest::newRow("failed, not marked partial") << "failed" << false << qint64(1024 * 1024) << "gone" << false;
}

void FileWorkerTest::copyInterrupted()
{
    QFETCH(QString, how);
    QFETCH(bool, markPartial);
    QFETCH(qint64, fileLimit);
    QFETCH(QString, part);
    QFETCH(bool, originalKept);
    // Closing the connection works for a thread as well as for a process; a signal or a file size
    // limit would hit the whole test if the worker were a thread in it.
    if (how != QLatin1String("lost") && !m_process) {
        QSKIP("a worker thread can be neither signalled nor limited on its own");
    }
    if (fileLimit > 0) {
        // Writes beyond the limit fail with EFBIG instead of ending the process.
        stopWorker();
        // Runs in the child before the launcher is loaded. An ignored signal and a resource limit
        // both outlast that step, so they hold for the worker and leave the test alone. The setup
        // has to be stored between stopping and starting, since init() had already started a
        // worker without it.
        m_processSetup = [fileLimit] {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = { rlim_t(fileLimit), rlim_t(fileLimit) };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
        startWorker();
    }
    // Comes after the restart above: sent earlier, the setting would have gone to the worker that
    // was stopped.
    if (!markPartial) {
        m_connection->send(Vexa::CMD_CONFIG, pack(QMap<QString, QString> { { QStringLiteral("MarkPartial"), QStringLiteral("false") } }));
    }
    const QString src = m_dir->path(QStringLiteral("src.bin"));
    const QString dest = m_dir->path(QStringLiteral("dest.bin"));
    const QString partPath = dest + QStringLiteral(".part");
    // Large enough that the copy is still running when the worker is interrupted
    // right after announcing its size; sparse, so that making it costs nothing.
    {
        QFile file(src);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(randomBytes(64 * 1024)) == 64 * 1024);
        // Moves the end of the file to 512 MiB without writing anything; only the first 64 KiB
        // hold data.
        QVERIFY(file.resize(qint64(512) * 1024 * 1024));
    }
    const QByteArray original = randomBytes(1000 * 1000);
    QVERIFY(VexaTest::writeFile(dest, original));

    const QByteArray payload = pack(fileUrl(src), fileUrl(dest), int(-1), qint8(4));
    // This copy runs into the limit by itself, so run() follows it to its error. The other kinds
    // are stopped from outside and need the hook to hold on at a fixed point.
    if (how == QLatin1String("failed")) {
        const Reply reply = run(Vexa::CMD_COPY, payload);
        QCOMPARE(reply.error, int(Vexa::ERR_CANNOT_WRITE));
        // The error names the destination that was asked for, even when the failing write went to
        // the partial file.
        QCOMPARE(reply.errorText, dest);
    } else {
        // The size is announced once the written file is open and before any data is copied.
        m_onMessage = [](int message) { return message != Vexa::MSG_TOTAL_SIZE; };
        const Reply reply = run(Vexa::CMD_COPY, payload);
        // Makes sure that the copy had really begun: if it had failed earlier, the checks on the
        // remaining files would say nothing about an interruption.
        QVERIFY(reply.messages.contains(Vexa::MSG_TOTAL_SIZE));
        QVERIFY(!reply.finished);
        if (how == QLatin1String("lost")) {
            m_connection->close();
        } else if (how == QLatin1String("terminated")) {
            // terminate() asks with SIGTERM, which the worker can act on; kill() cannot be caught
            // and stops it wherever it is.
            m_process->terminate();
        } else {
            m_process->kill();
        }
        QVERIFY(waitForWorkerEnd());
        // Without this, stopWorker() would reject the exit status of a process that was ended by a
        // signal. For a worker thread it has no effect.
        m_process.reset();
    }

    if (originalKept) {
        QVERIFY(readFile(dest) == original);
    } else {
        // Unmarked, the destination itself was written, and is kept by the same rule.
        QCOMPARE(fileSize(dest), fileLimit);
    }
    const qint64 partSize = fileSize(partPath);
    if (part == QLatin1String("gone")) {
        QCOMPARE(partSize, qint64(-1));
    } else {
        // Holds for "any" too, since a missing file counts as -1. The next two lines add what the
        // other words ask for: "left" needs the file to exist, even if empty, and "kept" needs at
        // least one byte in it.
        QVERIFY(partSize < QFileInfo(src).size());
        QVERIFY(part != QLatin1String("left") || partSize >= 0);
        QVERIFY(part != QLatin1String("kept") || partSize > 0);
        // Under a limit the length is known exactly: writing goes on up to the limit, here
        // 1,048,576 bytes, and fails after that.
        if (part == QLatin1String("kept") && fileLimit > 0) {
            QCOMPARE(partSize, fileLimit);
        }
    }
}

void FileWorkerTest::copyPartialFileOntoItsName()
{
    // "a.part" left by an earlier transfer, copied onto "a": the source is never written.
    const QString dest = m_dir->path(QStringLiteral("a"));
    const QString src = dest + QStringLiteral(".part");
    QVERIFY(VexaTest::writeFile(src, "content of the partial file"));
    QVERIFY(VexaTest::writeFile(dest, "old"));
    // The source sits on the very name a partial file of "a" would usually get. Writing there
    // would destroy the data before it had been read.
    const Reply reply = run(Vexa::CMD_COPY, pack(fileUrl(src), fileUrl(dest), int(-1), qint8(4)));
    QVERIFY(reply.finished);
    QCOMPARE(readFile(src), QByteArray("content of the partial file"));
    QCOMPARE(readFile(dest), QByteArray("content of the partial file"));
}

void FileWorkerTest::partialNameTakenByLink_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("put") << int(Vexa::CMD_PUT);
    QTest::newRow("copy") << int(Vexa::CMD_COPY);
}

void FileWorkerTest::partialNameTakenByLink()
{
    // Someone else's link where the partial file would go, as in a shared folder.
    QFETCH(int, command);
    const QString elsewhere = m_dir->path(QStringLiteral("elsewhere"));
    const QString dest = m_dir->path(QStringLiteral("dest"));
    const QString src = m_dir->path(QStringLiteral("src"));
    QVERIFY(VexaTest::writeFile(elsewhere, "precious"));
    QVERIFY(VexaTest::writeFile(dest, "old"));
    QVERIFY(VexaTest::writeFile(src, "new"));
    // Writing to the partial name without a check would go through this link and replace the
    // content of "elsewhere".
    QVERIFY(QFile::link(elsewhere, dest + QStringLiteral(".part")));
    m_uploadBlocks = { QByteArray("new") };

    const QByteArray payload
        = command == Vexa::CMD_PUT ? pack(fileUrl(dest), qint8(1), qint8(0), int(-1)) : pack(fileUrl(src), fileUrl(dest), int(-1), qint8(4));
    const Reply reply = run(command, payload);
    // Overwrite is set in both commands, but it speaks for "dest" and not for whatever occupies
    // the partial name. The refusal leaves the target, the old file and the link as they were.
    QCOMPARE(reply.error, int(Vexa::ERR_FILE_ALREADY_EXISTS));
    QCOMPARE(readFile(elsewhere), QByteArray("precious"));
    QCOMPARE(readFile(dest), QByteArray("old"));
    QVERIFY(QFileInfo(dest + QStringLiteral(".part")).isSymLink());
}

// Names so long that "<name>.part" is no name: the file is still written
// to a partial file first, under a name that fits, and ends under its own.
void FileWorkerTest::longNames_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");

    const QString e = QString(127, QChar(0xE9)); // 254 bytes of text
    // ".part" adds 5 bytes. A name of 250 bytes still fits the limit of 255 with it, one of 251
    // does not. The last name has just 128 characters but 127 * 2 + 1 = 255 bytes, so counting
    // characters would get it wrong.
    const QList<std::pair<const char *, QString>> names = {
        { "250", QString(250, QLatin1Char('n')) },
        { "251", QString(251, QLatin1Char('n')) },
        { "255", QString(255, QLatin1Char('n')) },
        { "255, two-byte characters", e + QLatin1Char('x') },
    };
    for (const auto &[tag, name] : names) {
        // Four names, with and without an existing file, each for put and copy: 16 rows.
        for (const bool exists : { false, true }) {
            const QByteArray suffix = exists ? ", overwritten" : "";
            QTest::newRow(QByteArray(QByteArray("put ") + tag + suffix).constData()) << int(Vexa::CMD_PUT) << name << exists;
            QTest::newRow(QByteArray(QByteArray("copy ") + tag + suffix).constData()) << int(Vexa::CMD_COPY) << name << exists;
        }
    }
}

void FileWorkerTest::longNames()
{
    QFETCH(int, command);
    QFETCH(QString, name);
    QFETCH(bool, exists);
    // The destination gets a folder to itself, so that the source of the copy does not turn up in
    // the listings below.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
    const QString folder = m_dir->path(QStringLiteral("out"));
    const QString path = folder + QLatin1Char('/') + name;
    if (exists) {
        QVERIFY(VexaTest::writeFile(path, "old"));
    }
    const QByteArray first = randomBytes(256 * 1024);
    const QByteArray second = randomBytes(1000);

    // While the bytes arrive, the folder holds the partial file.
    QStringList seen;
    m_onMessage = [&seen, folder](int message) {
        // Requests for data mark the progress of a put; a copy asks for none, so its progress
        // reports serve instead.
        if (message == Vexa::MSG_DATA_REQUEST || message == Vexa::MSG_PROCESSED_SIZE) {
            seen += QDir(folder).entryList(QDir::Files | QDir::Hidden);
        }
        return true;
    };
    Reply reply;
    if (command == Vexa::CMD_PUT) {
        m_uploadBlocks = { first, second };
        reply = run(Vexa::CMD_PUT, pack(fileUrl(path), qint8(exists ? 1 : 0), qint8(0), int(-1)));
    } else {
        const QString src = m_dir->path(QStringLiteral("src"));
        QVERIFY(VexaTest::writeFile(src, first + second));
        reply = run(Vexa::CMD_COPY, pack(fileUrl(src), fileUrl(path), int(-1), qint8(exists ? 4 : 0)));
    }
    QVERIFY2(reply.finished, qPrintable(reply.errorText));
    QVERIFY(readFile(path) == first + second);
    // Nothing but the file under its full name may be left. Hidden files are included, so a
    // partial file with a leading dot would be found as well.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { name });
    // A put asks for each of its two blocks and once more for the end, so the folder is listed
    // while the data is being written. There is no such certainty for a copy, so its partial name
    // is not checked.
    if (command == Vexa::CMD_PUT) {
        QStringList partials;
        for (const QString &n : std::as_const(seen)) {
            // The folder was listed several times, and in the rows with an existing file that name
            // is in each list. What remains after dropping both is the partial name, which must
            // have been the same throughout.
            if (n != name && !partials.contains(n)) {
                partials += n;
            }
        }
        QCOMPARE(partials.size(), 1);
        QVERIFY(partials.constFirst().endsWith(QLatin1String(".part")));
        // Measured in encoded bytes, as the file system counts, and not in characters.
        QVERIFY(QFile::encodeName(partials.constFirst()).size() <= NAME_MAX);
    }
}

void FileWorkerTest::renameItems()
{
    const QString a = m_dir->path(QStringLiteral("a"));
    const QString b = m_dir->path(QStringLiteral("b"));
    QVERIFY(VexaTest::writeFile(a, "A"));
    // The payload is source, destination and job flags. Nothing is called "b" yet, so no flag is
    // needed.
    Reply reply = run(Vexa::CMD_RENAME, pack(fileUrl(a), fileUrl(b), qint8(0)));
    QVERIFY(reply.finished);
    QVERIFY(!QFile::exists(a));
    QCOMPARE(readFile(b), QByteArray("A"));

    // Overwrite carries the job flag value 4.
    QVERIFY(VexaTest::writeFile(a, "new A"));
    reply = run(Vexa::CMD_RENAME, pack(fileUrl(a), fileUrl(b), qint8(4)));
    QVERIFY(reply.finished);
    QCOMPARE(readFile(b), QByteArray("new A"));

    // Folders move with their content.
    const QString folder = m_dir->path(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/inner")));
    // The new name is the old one with a "2" behind it; the inner folder shows that the content
    // came along.
    reply = run(Vexa::CMD_RENAME, pack(fileUrl(folder), fileUrl(folder + QStringLiteral("2")), qint8(0)));
    QVERIFY(reply.finished);
    QVERIFY(QFileInfo(folder + QStringLiteral("2/inner")).isDir());
}

void FileWorkerTest::renameErrors_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("errorItem");

    QTest::newRow("onto itself") << "a"
                                 << "a" << int(Vexa::ERR_IDENTICAL_FILES) << "a";
    // The system's rename() does nothing and reports success when both names belong to one file.
    // The source would still be there although the move seemed to work, so the worker has to
    // notice this case itself.
    QTest::newRow("onto a hard link") << "a"
                                      << "hardlink" << int(Vexa::ERR_IDENTICAL_FILES) << "hardlink";
    // The system's rename() would replace "b" without a word, so refusing is up to the worker.
    QTest::newRow("existing file") << "a"
                                   << "b" << int(Vexa::ERR_FILE_ALREADY_EXISTS) << "b";
    QTest::newRow("existing folder") << "a"
                                     << "folder" << int(Vexa::ERR_FOLDER_ALREADY_EXISTS) << "folder";
    QTest::newRow("missing source") << "missing"
                                    << "c" << int(Vexa::ERR_DOES_NOT_EXIST) << "missing";
    // This error comes with an empty text, which the empty last column stands for.
    QTest::newRow("into itself") << "folder"
                                 << "folder/sub" << int(Vexa::ERR_CANNOT_MOVE_INTO_ITSELF) << QString();
}

void FileWorkerTest::renameErrors()
{
    QFETCH(QString, src);
    QFETCH(QString, dest);
    QFETCH(int, error);
    QFETCH(QString, errorItem);

    QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("a")), "content of a"));
    QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("b")), "content of b"));
    QCOMPARE(
        ::link(QFile::encodeName(m_dir->path(QStringLiteral("a"))).constData(), QFile::encodeName(m_dir->path(QStringLiteral("hardlink"))).constData()), 0);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));

    const Reply reply = run(Vexa::CMD_RENAME, pack(fileUrl(m_dir->path(src)), fileUrl(m_dir->path(dest)), qint8(0)));
    QCOMPARE(reply.error, error);
    // The empty column has to be handled apart: passed through path(), it would not stay empty.
    QCOMPARE(reply.errorText, errorItem.isEmpty() ? QString() : m_dir->path(errorItem));
    QCOMPARE(readFile(m_dir->path(QStringLiteral("a"))), QByteArray("content of a"));
    QCOMPARE(readFile(m_dir->path(QStringLiteral("b"))), QByteArray("content of b"));
    QVERIFY(QFileInfo(m_dir->path(QStringLiteral("folder"))).isDir());
}

void FileWorkerTest::renameAcrossFileSystems()
{
    // Shared memory is a file system of its own on most machines.
    QTemporaryDir other(QStringLiteral("/dev/shm/fileworkertestXXXXXX"));
    if (!other.isValid()) {
        QSKIP("no second file system to move to");
    }
    struct stat a;
    struct stat b;
    QCOMPARE(::stat(QFile::encodeName(other.path()).constData(), &a), 0);
    QCOMPARE(::stat(QFile::encodeName(m_dir->path()).constData(), &b), 0);
    // Having two paths is not enough: rename() is refused between different devices, so on a
    // shared one there would be nothing to test.
    if (a.st_dev == b.st_dev) {
        QSKIP("the temporary folder and /dev/shm share one file system here");
    }
    const QString src = m_dir->path(QStringLiteral("file"));
    QVERIFY(VexaTest::writeFile(src, "moving"));
    const Reply reply = run(Vexa::CMD_RENAME, pack(fileUrl(src), fileUrl(other.filePath(QStringLiteral("file"))), qint8(0)));
    // The worker does not copy the file on its own but reports that it cannot move it, and both
    // sides stay as they were. The caller can then choose another way.
    QCOMPARE(reply.error, int(Vexa::ERR_UNSUPPORTED_ACTION));
    QVERIFY(QFile::exists(src));
    QVERIFY(!QFile::exists(other.filePath(QStringLiteral("file"))));
}

void FileWorkerTest::deleteItems()
{
    const QString file = m_dir->path(QStringLiteral("file"));
    QVERIFY(VexaTest::writeFile(file, "x"));
    // The byte after the URL says what is to be deleted: 1 for a file, 0 for a folder.
    QVERIFY(run(Vexa::CMD_DEL, pack(fileUrl(file), qint8(1))).finished);
    QVERIFY(!QFile::exists(file));

    const QString empty = m_dir->path(QStringLiteral("empty"));
    QVERIFY(QDir().mkdir(empty));
    // A payload with the URL alone reads as a folder.
    QVERIFY(run(Vexa::CMD_DEL, pack(fileUrl(empty))).finished);
    QVERIFY(!QFileInfo::exists(empty));

    const QString tree = m_dir->path(QStringLiteral("tree"));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/a/b/c")));
    QVERIFY(VexaTest::writeFile(tree + QStringLiteral("/a/b/c/f"), "f"));
    QVERIFY(VexaTest::writeFile(tree + QStringLiteral("/a/.g"), "g"));
    // A link from inside the tree to a folder of the same tree; it must not get in the way when
    // the tree is removed later.
    QVERIFY(QFile::link(QStringLiteral("a"), tree + QStringLiteral("/link")));
    // Without "recurse" a folder with content is refused, and that must happen before anything in
    // it is deleted. The file at the very bottom is checked for this.
    const Reply refused = run(Vexa::CMD_DEL, pack(fileUrl(tree), qint8(0)));
    QCOMPARE(refused.error, int(Vexa::ERR_CANNOT_REMOVE_FOLDER));
    QVERIFY(QFile::exists(tree + QStringLiteral("/a/b/c/f")));

    // The same payload as before; the metadata alone makes the difference.
    QVERIFY(run(Vexa::CMD_DEL, pack(fileUrl(tree), qint8(0)), { { QStringLiteral("recurse"), QStringLiteral("true") } }).finished);
    QVERIFY(!QFileInfo::exists(tree));
}

void FileWorkerTest::deleteRecursiveKeepsLinkTargets()
{
    const QString outside = m_dir->path(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside + QStringLiteral("/deep")));
    QVERIFY(VexaTest::writeFile(outside + QStringLiteral("/precious"), "keep me"));
    QVERIFY(VexaTest::writeFile(outside + QStringLiteral("/deep/also"), "keep me too"));

    const QString tree = m_dir->path(QStringLiteral("tree"));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/sub")));
    // A deletion that followed this link would empty "outside", down to its subfolder. Both files
    // there are read again at the end.
    QVERIFY(QFile::link(outside, tree + QStringLiteral("/sub/to-outside")));
    QVERIFY(QFile::link(outside + QStringLiteral("/precious"), tree + QStringLiteral("/to-file")));

    // The top item itself a link: refused, nothing behind it touched.
    const QString topLink = m_dir->path(QStringLiteral("toplink"));
    QVERIFY(QFile::link(outside, topLink));
    // Recursion is asked for, so the refusal is due to the item being a link and not to the folder
    // behind it having content.
    const Reply refused = run(Vexa::CMD_DEL, pack(fileUrl(topLink), qint8(0)), { { QStringLiteral("recurse"), QStringLiteral("true") } });
    QCOMPARE(refused.error, int(Vexa::ERR_FOLDER_EXPECTED));
    QVERIFY(QFileInfo(topLink).isSymLink());

    // Links inside the tree do not stop the deletion: they are removed as items, and their targets
    // stay.
    QVERIFY(run(Vexa::CMD_DEL, pack(fileUrl(tree), qint8(0)), { { QStringLiteral("recurse"), QStringLiteral("true") } }).finished);
    QVERIFY(!QFileInfo::exists(tree));
    QCOMPARE(readFile(outside + QStringLiteral("/precious")), QByteArray("keep me"));
    QCOMPARE(readFile(outside + QStringLiteral("/deep/also")), QByteArray("keep me too"));
}

void FileWorkerTest::deleteErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<int>("error");
    QTest::newRow("missing file") << "missing" << true << int(Vexa::ERR_DOES_NOT_EXIST);
    QTest::newRow("missing folder") << "missing" << false << int(Vexa::ERR_DOES_NOT_EXIST);
    // On Linux the system answers EISDIR when a folder is unlinked and ENOTDIR when a file is
    // removed as a folder. This row and the next expect each to be reported as the kind of item
    // that should have been there.
    QTest::newRow("folder as file") << "folder" << true << int(Vexa::ERR_FILE_EXPECTED);
    QTest::newRow("file as folder") << "file" << false << int(Vexa::ERR_FOLDER_EXPECTED);
}

void FileWorkerTest::deleteErrors()
{
    QFETCH(QString, name);
    QFETCH(bool, isFile);
    QFETCH(int, error);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("file")), "x"));
    const QString path = m_dir->path(name);
    const Reply reply = run(Vexa::CMD_DEL, pack(fileUrl(path), qint8(isFile ? 1 : 0)));
    QCOMPARE(reply.error, error);
    QCOMPARE(reply.errorText, path);
}

void FileWorkerTest::mkdirItems()
{
    const QString path = m_dir->path(QStringLiteral("made"));
    // Under a umask of 027 a plain mkdir() would turn 0751 into 0750, so the mode has to be set
    // after the folder is made.
    QVERIFY(run(Vexa::CMD_MKDIR, pack(fileUrl(path), int(0751))).finished);
    struct stat sb;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &sb), 0);
    QVERIFY(S_ISDIR(sb.st_mode));
    // Exactly as asked, whatever the umask.
    QCOMPARE(int(sb.st_mode & 07777), 0751);

    const QString plain = m_dir->path(QStringLiteral("plain"));
    // No permissions are asked for with -1, so the mode is left unchecked.
    QVERIFY(run(Vexa::CMD_MKDIR, pack(fileUrl(plain), int(-1))).finished);
    QVERIFY(QFileInfo(plain).isDir());
}

void FileWorkerTest::mkdirErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("existing folder") << "folder" << int(Vexa::ERR_FOLDER_ALREADY_EXISTS);
    // The link is looked through: the error is the one for the folder behind it, not the one for a
    // file.
    QTest::newRow("existing link to a folder") << "linkdir" << int(Vexa::ERR_FOLDER_ALREADY_EXISTS);
    QTest::newRow("existing file") << "file" << int(Vexa::ERR_FILE_ALREADY_EXISTS);
    // Folders on the way are not made; one that is missing is an error.
    QTest::newRow("missing parent") << "missing/sub" << int(Vexa::ERR_DOES_NOT_EXIST);
}

void FileWorkerTest::mkdirErrors()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QFile::link(QStringLiteral("folder"), m_dir->path(QStringLiteral("linkdir"))));
    QVERIFY(VexaTest::writeFile(m_dir->path(QStringLiteral("file")), "x"));
    const QString path = m_dir->path(name);
    const Reply reply = run(Vexa::CMD_MKDIR, pack(fileUrl(path), int(-1)));
    QCOMPARE(reply.error, error);
    QCOMPARE(reply.errorText, path);
}

void FileWorkerTest::chmodChownAndTimes()
{
    const QString path = m_dir->path(QStringLiteral("file"));
    QVERIFY(VexaTest::writeFile(path, "x"));
    // An unlikely mode, readable for others but not for the group, so it cannot be what the file
    // had before.
    QVERIFY(run(Vexa::CMD_CHMOD, pack(fileUrl(path), int(0604))).finished);
    struct stat sb;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &sb), 0);
    QCOMPARE(int(sb.st_mode & 07777), 0604);

    const QDateTime mtime = QDateTime::fromSecsSinceEpoch(1234567890, Qt::UTC);
    QVERIFY(run(Vexa::CMD_SET_MODIFICATION_TIME, pack(fileUrl(path), mtime)).finished);
    QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), mtime.toSecsSinceEpoch());

    // Giving a file to its own owner and group always works.
    const QString owner = QFileInfo(path).owner();
    const QString group = QFileInfo(path).group();
    QVERIFY(run(Vexa::CMD_CHOWN, pack(fileUrl(path), owner, group)).finished);
    // The group is left empty, so the unknown user is the one thing that can fail.
    // ERR_WORKER_DEFINED carries a message of the worker's own and not a path, hence the search
    // for the name within the text.
    const Reply unknown = run(Vexa::CMD_CHOWN, pack(fileUrl(path), QStringLiteral("no-such-user-here"), QString()));
    QCOMPARE(unknown.error, int(Vexa::ERR_WORKER_DEFINED));
    QVERIFY(unknown.errorText.contains(QStringLiteral("no-such-user-here")));

    const QString missing = m_dir->path(QStringLiteral("missing"));
    // Each command has to report a missing file itself; none of them may create it.
    QCOMPARE(run(Vexa::CMD_CHMOD, pack(fileUrl(missing), int(0600))).error, int(Vexa::ERR_DOES_NOT_EXIST));
    QCOMPARE(run(Vexa::CMD_SET_MODIFICATION_TIME, pack(fileUrl(missing), mtime)).error, int(Vexa::ERR_DOES_NOT_EXIST));
}

void FileWorkerTest::symlinks()
{
    const QString link = m_dir->path(QStringLiteral("link"));
    // The target is sent as text and not as a URL. It is relative and has a space in it, and
    // nothing of that name needs to exist.
    QVERIFY(run(Vexa::CMD_SYMLINK, pack(QStringLiteral("target one"), fileUrl(link), qint8(0))).finished);
    // symLinkTarget() resolves a relative target against the folder of the link, so a full path is
    // compared although a relative one was stored.
    QCOMPARE(QFileInfo(link).symLinkTarget(), m_dir->path(QStringLiteral("target one")));

    const Reply exists = run(Vexa::CMD_SYMLINK, pack(QStringLiteral("target two"), fileUrl(link), qint8(0)));
    QCOMPARE(exists.error, int(Vexa::ERR_FILE_ALREADY_EXISTS));
    QCOMPARE(exists.errorText, link);

    QVERIFY(run(Vexa::CMD_SYMLINK, pack(QStringLiteral("target two"), fileUrl(link), qint8(4))).finished);
    QCOMPARE(QFileInfo(link).symLinkTarget(), m_dir->path(QStringLiteral("target two")));

    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    // Overwrite replaces another link, as just shown, but not a folder, not even an empty one.
    const Reply folder = run(Vexa::CMD_SYMLINK, pack(QStringLiteral("x"), fileUrl(m_dir->path(QStringLiteral("folder"))), qint8(4)));
    QCOMPARE(folder.error, int(Vexa::ERR_FOLDER_ALREADY_EXISTS));
    QVERIFY(QFileInfo(m_dir->path(QStringLiteral("folder"))).isDir());
}

void FileWorkerTest::freeSpace()
{
    const Reply reply = run(Vexa::CMD_FREE_SPACE, pack(fileUrl(m_dir->path())));
    QVERIFY(reply.finished);
    bool ok = false;
    // The numbers arrive as text. ok tells a missing or malformed value, which would convert to 0,
    // from a disk that really has nothing left.
    const quint64 total = reply.metaData.value(QStringLiteral("total")).toULongLong(&ok);
    QVERIFY(ok);
    const quint64 available = reply.metaData.value(QStringLiteral("available")).toULongLong(&ok);
    QVERIFY(ok);
    QVERIFY(total > 0);
    QVERIFY(available <= total);

    // The question is about the file system, but the path still has to exist.
    QCOMPARE(run(Vexa::CMD_FREE_SPACE, pack(fileUrl(m_dir->path(QStringLiteral("missing"))))).error, int(Vexa::ERR_DOES_NOT_EXIST));
}

void FileWorkerTest::mimetype()
{
    const QString path = m_dir->path(QStringLiteral("doc.txt"));
    QVERIFY(VexaTest::writeFile(path, "plain text\n"));
    Reply reply = run(Vexa::CMD_MIMETYPE, pack(fileUrl(path)));
    QVERIFY(reply.finished);
    QCOMPARE(reply.mimeType, QStringLiteral("text/plain"));
    // No data is read for the type.
    QVERIFY(reply.data.isEmpty());

    // A folder has a type too and is no error here, whereas CMD_GET refuses it with
    // ERR_FILE_EXPECTED.
    reply = run(Vexa::CMD_MIMETYPE, pack(fileUrl(m_dir->path())));
    QCOMPARE(reply.mimeType, QStringLiteral("inode/directory"));
}

void FileWorkerTest::randomAccess()
{
    const QString path = m_dir->path(QStringLiteral("random"));
    QVERIFY(VexaTest::writeFile(path, "0123456789"));

    // run() returns at MSG_OPENED, and the file stays open in the worker over all the calls that
    // follow, up to CMD_CLOSE.
    Reply reply = run(Vexa::CMD_OPEN, pack(fileUrl(path), int(QIODevice::ReadWrite)));
    QVERIFY(reply.messages.contains(Vexa::MSG_OPENED));
    QCOMPARE(reply.totalSize, qint64(10));
    QVERIFY(!reply.mimeType.isEmpty());

    // The file has one position, shared by reading and writing: after this it is 4, and the seek
    // to 8 moves it on for the write.
    reply = run(Vexa::CMD_READ, pack(qint64(4)));
    QCOMPARE(reply.data, QByteArray("0123"));
    reply = run(Vexa::CMD_SEEK, pack(qint64(8)));
    QCOMPARE(reply.position, qint64(8));
    // The data goes out as it is, without pack(), which would put a length in front. Written at 8
    // into ten bytes, it replaces "89" and lengthens the file to the twelve bytes "01234567ABCD".
    reply = run(Vexa::CMD_WRITE, QByteArray("ABCD"));
    QCOMPARE(reply.written, qint64(4));
    // Back to the start before the file is cut, since the read further down goes on from this
    // position. Cutting twelve bytes to eleven then drops the "D".
    reply = run(Vexa::CMD_SEEK, pack(qint64(0)));
    reply = run(Vexa::CMD_TRUNCATE, pack(qint64(11)));
    QCOMPARE(reply.truncated, qint64(11));
    // Asking for 100 bytes where 11 are left is no error: the answer holds what there is.
    reply = run(Vexa::CMD_READ, pack(qint64(100)));
    QCOMPARE(reply.data, QByteArray("01234567ABC"));
    // At the end a read answers with an empty block.
    reply = run(Vexa::CMD_READ, pack(qint64(100)));
    QVERIFY(reply.data.isEmpty());
    // One data message and nothing else: no error and no "finished" at the end of the file.
    QCOMPARE(reply.messages, QList<int> { Vexa::MSG_DATA });
    reply = run(Vexa::CMD_CLOSE, QByteArray());
    QVERIFY(reply.finished);
    QCOMPARE(readFile(path), QByteArray("01234567ABC"));

    // Writing alone starts the file anew; appending keeps it.
    reply = run(Vexa::CMD_OPEN, pack(fileUrl(path), int(QIODevice::WriteOnly | QIODevice::Append)));
    QVERIFY(reply.messages.contains(Vexa::MSG_OPENED));
    // The file was opened without a seek, so the "+" lands at the end because of Append.
    QCOMPARE(run(Vexa::CMD_WRITE, QByteArray("+")).written, qint64(1));
    QVERIFY(run(Vexa::CMD_CLOSE, QByteArray()).finished);
    QCOMPARE(readFile(path), QByteArray("01234567ABC+"));

    reply = run(Vexa::CMD_OPEN, pack(fileUrl(path), int(QIODevice::WriteOnly)));
    QVERIFY(reply.messages.contains(Vexa::MSG_OPENED));
    // Nothing was written in between, so the empty file checked next is the work of the opening
    // alone.
    QVERIFY(run(Vexa::CMD_CLOSE, QByteArray()).finished);
    QCOMPARE(readFile(path), QByteArray());

    const QString missing = m_dir->path(QStringLiteral("missing"));
    QCOMPARE(run(Vexa::CMD_OPEN, pack(fileUrl(missing), int(QIODevice::ReadOnly))).error, int(Vexa::ERR_DOES_NOT_EXIST));
    QCOMPARE(run(Vexa::CMD_OPEN, pack(fileUrl(m_dir->path()), int(QIODevice::ReadOnly))).error, int(Vexa::ERR_FILE_EXPECTED));
    // The file exists at this point, which is what NewOnly must refuse. The two commands before it
    // failed as well, so a failed opening has to leave the worker ready for the next one.
    QCOMPARE(run(Vexa::CMD_OPEN, pack(fileUrl(path), int(QIODevice::WriteOnly | QIODevice::NewOnly))).error, int(Vexa::ERR_FILE_ALREADY_EXISTS));
}

void FileWorkerTest::specialCommands()
{
    // The number at the front of the payload selects the special command; 42 is expected to be
    // none.
    const Reply unknown = run(Vexa::CMD_SPECIAL, pack(int(42)));
    QCOMPARE(unknown.error, int(Vexa::ERR_UNSUPPORTED_ACTION));

    // The second search names its folders, so that a PATH without them does not lead to skipping
    // the test.
    if (QStandardPaths::findExecutable(QStringLiteral("umount")).isEmpty()
        && QStandardPaths::findExecutable(QStringLiteral("umount"), { QStringLiteral("/usr/bin"), QStringLiteral("/bin") }).isEmpty()) {
        QSKIP("no umount on this machine");
    }
    // A folder that is no mount point cannot be unmounted; its name reaches
    // the tool as a name even when it looks like an option.
    const QString point = m_dir->path(QStringLiteral("--help"));
    QVERIFY(QDir().mkdir(point));
    const Reply unmount = run(Vexa::CMD_SPECIAL, pack(int(2), point));
    QCOMPARE(unmount.error, int(Vexa::ERR_CANNOT_UNMOUNT));
    // A failed unmount must leave the folder in place.
    QVERIFY(QFileInfo(point).isDir());
}
