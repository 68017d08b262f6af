/*
 * Runs worker operations whose course is set by options in the request. An operation on a URL
 * builds a Request on the stack, waits out the delay, sends an early redirection if asked, does
 * its work, sends a late redirection and lets end() choose between passing, failing and dying. The
 * free space query and special() leave the redirections out, and special() takes its options from
 * the payload instead of a URL. Kills are found by polling wasKilled() during the delay and
 * between data blocks or entries. The step hook is shared by all workers of the process.
 */
#include "testworker.h"

#include "errorcode.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QThread>
#include <QUrlQuery>

#include <atomic>
#include <unistd.h>

namespace VexaTest {
namespace {
// Atomic, because a test may set it from its own thread while a worker thread is in step().
std::atomic<void (*)()> s_stepHook { nullptr };

void step()
{
    // Loaded once into a local, so that a hook removed between the check and the call does not
    // lead to a null call.
    if (auto hook = s_stepHook.load()) {
        hook();
    }
}
} // namespace

/// The options of one request: the URL's query first, then the job's metadata.
class TestWorker::Request
{
public:
    // The subject is the text of the cancel error and the default text of error=. It is the
    // display form of the URL, or the whole payload in special().
    Request(TestWorker *worker, const QUrlQuery &query, const QString &subject)
        : m_worker(worker)
        , m_query(query)
        , m_subject(subject)
    {
    }
    Request(TestWorker *worker, const QUrl &url)
        : Request(worker, QUrlQuery(url), url.toDisplayString())
    {
    }

    // An option without a value counts as present, which is enough for flags such as auth and exit
    // in special().
    bool has(const QString &name) const
    {
        return m_query.hasQueryItem(name) || m_worker->hasMetaData(metaKey(name));
    }
    QString value(const QString &name, const QString &defaultValue = QString()) const
    {
        // A query item wins even when its value is empty; the metadata is then not looked at.
        if (m_query.hasQueryItem(name)) {
            // Full decoding lets one URL travel inside another:
            // redirect=vexatest%3A%2Fb%3Fsize%3D3 gives vexatest:/b?size=3.
            return m_query.queryItemValue(name, QUrl::FullyDecoded);
        }
        if (m_worker->hasMetaData(metaKey(name))) {
            return m_worker->metaData(metaKey(name));
        }
        return defaultValue;
    }
    qint64 number(const QString &name, qint64 defaultValue = 0) const
    {
        bool ok = false;
        const qint64 result = value(name).toLongLong(&ok);
        // Text that is not a whole number, such as the empty text of a missing option, gives the
        // default: size=abc counts as 0 in get().
        return ok ? result : defaultValue;
    }

    /// Waits for "delay"; false when the worker was killed meanwhile.
    /// "announce=<text>" sends the text as an info message first, so that a test knows the wait has begun.
    bool waitDelay() const
    {
        if (has(QStringLiteral("announce"))) {
            m_worker->infoMessage(value(QStringLiteral("announce")));
        }
        const qint64 delay = number(QStringLiteral("delay"));
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < delay) {
            if (m_worker->wasKilled()) {
                return false;
            }
            // Slices of at most 10 ms let a kill end the wait early. The extra millisecond carries
            // the last slice past the deadline: delay=25 sleeps about 10, 10 and 6 ms.
            QThread::msleep(qMin<qint64>(10, delay - timer.elapsed() + 1));
        }
        // Asked once more, because a kill can come during the last slice, or before a request
        // without any delay.
        return !m_worker->wasKilled();
    }

    Vexa::WorkerResult killed() const
    {
        return Vexa::WorkerResult::fail(Vexa::ERR_USER_CANCELED, m_subject);
    }

    /// Sends the redirection asked for before the operation, unless "late=1"
    /// puts it after the operation's work; true when sent (the operation then
    /// ends at once).
    bool redirectFirst(const QUrl &url) const
    {
        return !isLate() && redirect(url);
    }

    /// Sends a "late=1" redirection: after the operation's work, before its end.
    void redirectLate(const QUrl &url) const
    {
        if (isLate()) {
            redirect(url);
        }
    }

    /// Sends the redirection asked for, if any: "hops=<n>" redirects to the
    /// same URL with one hop less (the operation itself runs at 0),
    /// "circle=1" to the very same URL, "redirect=<url>" to that URL;
    /// "permanent=1" marks the redirection permanent.
    bool redirect(const QUrl &url) const
    {
        QUrl target;
        if (number(QStringLiteral("hops")) > 0) {
            // The count may come from the metadata, but the new query carries it from here on and
            // outranks the metadata in the next request. hops=2 leads to hops=1 and then hops=0,
            // where circle and redirect get their turn.
            target = url;
            QUrlQuery query(url);
            query.removeAllQueryItems(QStringLiteral("hops"));
            query.addQueryItem(QStringLiteral("hops"), QString::number(number(QStringLiteral("hops")) - 1));
            target.setQuery(query);
        } else if (value(QStringLiteral("circle")) == QLatin1String("1")) {
            target = url;
        } else if (has(QStringLiteral("redirect"))) {
            target = QUrl(value(QStringLiteral("redirect")));
        } else {
            return false;
        }
        if (value(QStringLiteral("permanent")) == QLatin1String("1")) {
            m_worker->setMetaData(QStringLiteral("permanent-redirect"), QStringLiteral("true"));
        }
        m_worker->redirection(target);
        return true;
    }

    /// The end of an operation as asked for: die, fail or pass.
    Vexa::WorkerResult end() const
    {
        // die outranks error. The pass below it is reached in a worker thread, where die()
        // returns; in a worker process it does not.
        if (value(QStringLiteral("die")) == QLatin1String("1")) {
            die();
            return Vexa::WorkerResult::pass();
        }
        if (has(QStringLiteral("error"))) {
            // An error= value that is not a number fails with ERR_UNKNOWN.
            return Vexa::WorkerResult::fail(int(number(QStringLiteral("error"), Vexa::ERR_UNKNOWN)), value(QStringLiteral("errortext"), m_subject));
        }
        return Vexa::WorkerResult::pass();
    }

private:
    bool isLate() const
    {
        return value(QStringLiteral("late")) == QLatin1String("1");
    }

    static QString metaKey(const QString &name)
    {
        return QLatin1String("vexatest-") + name;
    }

    void die() const
    {
        // A worker on the application's main thread is taken to have the process to itself, as in
        // runWorkerProcessIfAsked(). On another thread, _exit() would take the test down with it.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
            // A worker process that crashes: no reply, no clean-up.
            ::_exit(1);
        }
        // In a thread the process must live on: the application only sees the connection go.
        m_worker->disconnectWorker();
        // This is the worker's own exit(), not the process's: control goes back to end(), which
        // still has to return a result.
        m_worker->exit();
    }

    // Not owned. A Request lives on the stack of one operation of this worker, so the pointer
    // outlasts it.
    TestWorker *const m_worker;
    const QUrlQuery m_query;
    const QString m_subject;
};

TestWorker::TestWorker(const QByteArray &poolSocket, const QByteArray &appSocket)
    : Vexa::WorkerBase(QByteArrayLiteral("vexatest"), poolSocket, appSocket)
{
}

TestWorker::~TestWorker() = default;

void TestWorker::setStepHook(void (*hook)())
{
    // Takes effect from the next step() on; a hook call already running on a worker thread is not
    // waited for.
    s_stepHook = hook;
}

// No operation here connects to a host, so the values are dropped.
void TestWorker::setHost(const QString &, quint16, const QString &, const QString &)
{
}

// The whole of an operation that has no work of its own. An early redirection returns before
// end(), so error= and die= have no effect with it; a late one goes on to end().
Vexa::WorkerResult TestWorker::simple(const QUrl &url)
{
    const Request request(this, url);
    if (!request.waitDelay()) {
        return request.killed();
    }
    if (request.redirectFirst(url)) {
        return Vexa::WorkerResult::pass();
    }
    request.redirectLate(url);
    return request.end();
}

Vexa::WorkerResult TestWorker::get(const QUrl &url)
{
    const Request request(this, url);
    if (!request.waitDelay()) {
        return request.killed();
    }
    if (request.redirectFirst(url)) {
        return Vexa::WorkerResult::pass();
    }
    if (request.has(QStringLiteral("mimetype"))) {
        mimeType(request.value(QStringLiteral("mimetype")));
    }

    QByteArray content;
    // data= outranks size=: an empty data= gives empty content, whatever the size says.
    if (request.has(QStringLiteral("data"))) {
        content = request.value(QStringLiteral("data")).toUtf8();
    } else {
        // A negative size counts as 0.
        const qint64 size = qMax<qint64>(0, request.number(QStringLiteral("size")));
        content.resize(size);
        for (qint64 i = 0; i < size; ++i) {
            // Runs from a to z over and over, so that a test can work out the byte at any offset:
            // offset 27 holds b.
            content[i] = char('a' + i % 26);
        }
    }

    totalSize(Vexa::filesize_t(content.size()));
    // At least 1, since a block of 0 would never move the loop forward. size=10 with block=4 sends
    // 4, 4 and 2 bytes.
    const qint64 block = qMax<qint64>(1, request.number(QStringLiteral("block"), 65536));
    qint64 sent = 0;
    while (sent < content.size()) {
        // A kill takes effect between blocks; what was already sent stays sent.
        if (wasKilled()) {
            return request.killed();
        }
        const qint64 length = qMin<qint64>(block, content.size() - sent);
        data(content.mid(sent, length));
        sent += length;
        processedSize(Vexa::filesize_t(sent));
        // Comes after the block and its progress, so that a hook which moves a clock acts before
        // the next block.
        step();
    }

    request.redirectLate(url);
    // Worked out before the end of the data is marked, as the marker depends on it.
    Vexa::WorkerResult result = request.end();
    // A worker that died (in a thread: dropped its connection) sends nothing more.
    if (result.success() && !wasKilled()) {
        // The empty block marks the end of the data. A get that fails ends with its error and
        // without this block.
        data(QByteArray());
    }
    return result;
}

// Pulls data until readData() returns 0. The blocks are hashed as they come and not kept, so a
// large upload needs no more memory than its blocks.
Vexa::WorkerResult TestWorker::put(const QUrl &url, int, Vexa::JobFlags)
{
    const Request request(this, url);
    if (!request.waitDelay()) {
        return request.killed();
    }
    if (request.redirectFirst(url)) {
        return Vexa::WorkerResult::pass();
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    qint64 received = 0;
    while (true) {
        // Each read needs a request of its own.
        dataReq();
        QByteArray buffer;
        const int result = readData(buffer);
        // A failed read ends the put at once, without the metadata, the late redirection or the
        // outcome asked for.
        if (result < 0) {
            return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_WRITE, url.toDisplayString());
        }
        if (result == 0) {
            break;
        }
        hash.addData(buffer);
        received += buffer.size();
    }
    // Set before end(), so that the figures are in place even when error= makes the put fail. An
    // upload without data gives size 0 and the SHA-1 of no bytes.
    setMetaData(QStringLiteral("vexatest-received-size"), QString::number(received));
    setMetaData(QStringLiteral("vexatest-received-sha1"), QString::fromLatin1(hash.result().toHex()));
    request.redirectLate(url);
    return request.end();
}

Vexa::WorkerResult TestWorker::stat(const QUrl &url)
{
    const Request request(this, url);
    if (!request.waitDelay()) {
        return request.killed();
    }
    if (request.redirectFirst(url)) {
        return Vexa::WorkerResult::pass();
    }
    const bool isDir = request.value(QStringLiteral("type")) == QLatin1String("dir");
    Vexa::UDSEntry entry;
    entry.reserve(4);
    // A URL that ends in a slash has no file name, so its entry is called ".".
    entry.fastInsert(Vexa::UDSEntry::UDS_NAME, url.fileName().isEmpty() ? QStringLiteral(".") : url.fileName());
    // File type bits as in st_mode: 0040000 is a folder, 0100000 a regular file.
    entry.fastInsert(Vexa::UDSEntry::UDS_FILE_TYPE, isDir ? 0040000 : 0100000);
    entry.fastInsert(Vexa::UDSEntry::UDS_SIZE, request.number(QStringLiteral("size")));
    entry.fastInsert(Vexa::UDSEntry::UDS_ACCESS, isDir ? 0755 : 0644);
    statEntry(entry);
    request.redirectLate(url);
    return request.end();
}

// Lists in a fixed order: ".", the numbered files, the lying entries and the faildir folder. They
// all pass through emitEntry, which applies access=0 and batch=1 in one place.
Vexa::WorkerResult TestWorker::listDir(const QUrl &url)
{
    const Request request(this, url);
    if (!request.waitDelay()) {
        return request.killed();
    }
    if (request.redirectFirst(url)) {
        return Vexa::WorkerResult::pass();
    }
    // A folder entry that cannot be entered, for jobs that list whole trees.
    const QString failDir = request.value(QStringLiteral("faildir"));
    // The parent's listing shows the folder, and the folder's own listing fails here. For that the
    // option must reach both requests, for instance as metadata. The trailing slash is stripped
    // because fileName() would be empty with it.
    if (!failDir.isEmpty() && url.adjusted(QUrl::StripTrailingSlash).fileName() == failDir) {
        return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_ENTER_FOLDER, url.toDisplayString());
    }
    const qint64 count = qMax<qint64>(0, request.number(QStringLiteral("entries")));
    const bool batch = request.value(QStringLiteral("batch")) == QLatin1String("1");
    // On by default; just the exact text "0" turns it off.
    const bool withAccess = request.value(QStringLiteral("access"), QStringLiteral("1")) != QLatin1String("0");
    Vexa::UDSEntryList all;

    auto emitEntry = [&](Vexa::UDSEntry &&entry) {
        if (!withAccess) {
            Vexa::UDSEntry stripped;
            const QList<uint> fields = entry.fields();
            for (uint field : fields) {
                if (field == Vexa::UDSEntry::UDS_ACCESS) {
                    continue;
                }
                // The type bit in the field number tells text from numbers and so picks the getter
                // that fits.
                if (field & Vexa::UDSEntry::UDS_STRING) {
                    stripped.fastInsert(field, entry.stringValue(field));
                } else {
                    stripped.fastInsert(field, entry.numberValue(field));
                }
            }
            entry = std::move(stripped);
        }
        // Batched entries wait for the single listEntries() call, and step() is not run for them.
        if (batch) {
            all.append(std::move(entry));
        } else {
            listEntry(entry);
            step();
        }
    };

    if (request.value(QStringLiteral("dot"), QStringLiteral("1")) != QLatin1String("0")) {
        Vexa::UDSEntry dot;
        dot.reserve(4);
        dot.fastInsert(Vexa::UDSEntry::UDS_NAME, QStringLiteral("."));
        dot.fastInsert(Vexa::UDSEntry::UDS_FILE_TYPE, 0040000);
        dot.fastInsert(Vexa::UDSEntry::UDS_SIZE, 0);
        dot.fastInsert(Vexa::UDSEntry::UDS_ACCESS, 0755);
        emitEntry(std::move(dot));
    }
    for (qint64 i = 0; i < count; ++i) {
        // Checked in batch mode too, where a kill drops all that was gathered, as nothing has been
        // sent yet.
        if (wasKilled()) {
            return request.killed();
        }
        Vexa::UDSEntry entry;
        entry.reserve(4);
        entry.fastInsert(Vexa::UDSEntry::UDS_NAME, QLatin1String("entry") + QString::number(i));
        entry.fastInsert(Vexa::UDSEntry::UDS_FILE_TYPE, 0100000);
        // The size equals the index, which ties name and size together: entry7 has size 7.
        entry.fastInsert(Vexa::UDSEntry::UDS_SIZE, i);
        entry.fastInsert(Vexa::UDSEntry::UDS_ACCESS, 0644);
        emitEntry(std::move(entry));
    }
    // Entries that lie about where they are, for the safety checks of the jobs that act on listings.
    auto lie = [&](const QString &option, uint field) {
        if (!request.has(option)) {
            return;
        }
        Vexa::UDSEntry entry;
        entry.reserve(5);
        // With liename the option's value is the name itself. The other two are named after their
        // option and carry the value in an additional field, so they have five fields instead of
        // four.
        entry.fastInsert(Vexa::UDSEntry::UDS_NAME, field == Vexa::UDSEntry::UDS_NAME ? request.value(option) : option);
        entry.fastInsert(Vexa::UDSEntry::UDS_FILE_TYPE, 0100000);
        entry.fastInsert(Vexa::UDSEntry::UDS_SIZE, 0);
        entry.fastInsert(Vexa::UDSEntry::UDS_ACCESS, 0644);
        if (field != Vexa::UDSEntry::UDS_NAME) {
            entry.fastInsert(field, request.value(option));
        }
        emitEntry(std::move(entry));
    };
    lie(QStringLiteral("lieurl"), Vexa::UDSEntry::UDS_URL);
    lie(QStringLiteral("liepath"), Vexa::UDSEntry::UDS_LOCAL_PATH);
    lie(QStringLiteral("liename"), Vexa::UDSEntry::UDS_NAME);
    if (!failDir.isEmpty()) {
        // Here the option names a child of the listed folder; the check at the top acts when that
        // child is listed.
        Vexa::UDSEntry entry;
        entry.reserve(4);
        entry.fastInsert(Vexa::UDSEntry::UDS_NAME, failDir);
        entry.fastInsert(Vexa::UDSEntry::UDS_FILE_TYPE, 0040000);
        entry.fastInsert(Vexa::UDSEntry::UDS_SIZE, 0);
        entry.fastInsert(Vexa::UDSEntry::UDS_ACCESS, 0755);
        emitEntry(std::move(entry));
    }
    if (batch) {
        // Called even with nothing gathered: entries=0 with dot=0 and batch=1 sends an empty list.
        listEntries(all);
    }
    request.redirectLate(url);
    return request.end();
}

Vexa::WorkerResult TestWorker::mkdir(const QUrl &url, int)
{
    return simple(url);
}

Vexa::WorkerResult TestWorker::rename(const QUrl &src, const QUrl &, Vexa::JobFlags)
{
    // Options are read from the source; those in the destination's query have no effect.
    return simple(src);
}

Vexa::WorkerResult TestWorker::symlink(const QString &, const QUrl &dest, Vexa::JobFlags)
{
    // The target is plain text, so the options come from the URL of the link.
    return simple(dest);
}

Vexa::WorkerResult TestWorker::chmod(const QUrl &url, int)
{
    return simple(url);
}

Vexa::WorkerResult TestWorker::chown(const QUrl &url, const QString &, const QString &)
{
    return simple(url);
}

Vexa::WorkerResult TestWorker::setModificationTime(const QUrl &url, const QDateTime &)
{
    return simple(url);
}

Vexa::WorkerResult TestWorker::copy(const QUrl &src, const QUrl &, int, Vexa::JobFlags)
{
    // As in rename(), the source carries the options.
    return simple(src);
}

Vexa::WorkerResult TestWorker::del(const QUrl &url, bool)
{
    return simple(url);
}

Vexa::WorkerResult TestWorker::fileSystemFreeSpace(const QUrl &url)
{
    const Request request(this, url);
    if (!request.waitDelay()) {
        return request.killed();
    }
    // Set before end(), so that both values are there even when error= follows. Without options
    // they are 1000000 and 500000.
    setMetaData(QStringLiteral("total"), QString::number(request.number(QStringLiteral("total"), 1000000)));
    setMetaData(QStringLiteral("available"), QString::number(request.number(QStringLiteral("available"), 500000)));
    return request.end();
}

// Acts on the options in the order of the code, not of the payload, and they can be combined:
// info=b&ask=a asks first and then sends b.
Vexa::WorkerResult TestWorker::special(const QByteArray &data)
{
    const Request request(this, QUrlQuery(QString::fromUtf8(data)), QString::fromUtf8(data));
    if (!request.waitDelay()) {
        return request.killed();
    }
    if (request.has(QStringLiteral("ask"))) {
        const int answer = messageBox(request.value(QStringLiteral("ask")), WarningContinueCancel);
        infoMessage(QString::number(answer));
        // Looked up after the answer, as the metadata may come while the box is open. The key is
        // the plain "probe", without the prefix that options have.
        if (hasMetaData(QStringLiteral("probe"))) {
            warning(metaData(QStringLiteral("probe")));
        }
    }
    if (request.has(QStringLiteral("ssl"))) {
        infoMessage(QString::number(sslError({ { QStringLiteral("hostname"), request.value(QStringLiteral("ssl")) } })));
    }
    if (request.has(QStringLiteral("resume"))) {
        infoMessage(QString::number(int(canResume(Vexa::filesize_t(request.number(QStringLiteral("resume")))))));
    }
    if (request.has(QStringLiteral("lookup"))) {
        // This call asks and waitForHostInfo() fetches the answer, so the order matters.
        lookupHost(request.value(QStringLiteral("lookup")));
        QHostInfo info;
        waitForHostInfo(info);
        QStringList addresses;
        for (const QHostAddress &address : info.addresses()) {
            addresses.append(address.toString());
        }
        // One arg() call fills in both the error text and the addresses, so a place marker inside
        // the error text is not replaced by the addresses.
        infoMessage(QStringLiteral("%1|%2|%3|%4").arg(info.hostName()).arg(int(info.error())).arg(info.errorString(), addresses.join(QLatin1Char(','))));
    }
    if (request.has(QStringLiteral("privilege"))) {
        infoMessage(QString::number(requestPrivilegeOperation(request.value(QStringLiteral("privilege")))));
    }
    if (request.has(QStringLiteral("auth"))) {
        // One object goes through all three calls. The cache is asked before it is written, so the
        // second figure does not reflect what this request stores.
        Vexa::AuthInfo info;
        const int dialog = openPasswordDialog(info);
        const bool cached = checkCachedAuthentication(info);
        const bool stored = cacheAuthentication(info);
        infoMessage(QStringLiteral("%1 %2 %3").arg(dialog).arg(int(cached)).arg(int(stored)));
    }
    if (request.has(QStringLiteral("info"))) {
        infoMessage(request.value(QStringLiteral("info")));
    }
    if (request.has(QStringLiteral("timeout"))) {
        // The inner query must have its & encoded, or it would end here: then=info%3Dx%26die%3D1
        // hands on info=x&die=1.
        setTimeoutSpecialCommand(int(request.number(QStringLiteral("timeout"))), request.value(QStringLiteral("then")).toUtf8());
    }
    if (request.has(QStringLiteral("exit"))) {
        // Returns without end(), so error= and die= have no effect next to exit.
        exit();
        return Vexa::WorkerResult::pass();
    }
    return request.end();
}
} // namespace VexaTest
