/*
    A loop-back worker for protocol "http": no network. It serves the files
    of the folder named by the environment variable VEXA_TEST_HTTP_ROOT
    (http://any-host/a/b is <root>/a/b) and records what it was asked in
    <root>/.http-log, one line per request, so that tests of the jobs see
    what reached the worker over the socket.

    get        honours "range-start" (error 139 past the end, else it
               confirms the offset); "?error-after-data=<code>" fails after
               the last (empty) block; "?block-size=<n>" sends blocks of n
               bytes instead of 65536; "?disposition=<name>" sends the
               metadata "content-disposition-filename". The type is always
               "application/octet-stream".
    put        writes "<name>.part" and renames it over the name at the end
               ("?discard=1" keeps nothing and reports the sizes of the blocks
               as "http-test-blocks" and their sum as "http-test-received-size");
               a "<name>.part" left over is offered for resuming, whatever
               the flags say, as a worker that keeps partial files does.
               Honours "modified" and the permissions.
    copy       the same within the folder; "?nocopy=1" answers 108.
    rename     "?norename=1" answers 108.
    del        a file: removes it, "?nodelete=1" answers 142; without the
               file flag (an HTTP DELETE) it records the request and answers
               with the data "DELETE <url>".
    special 1  (POST) reads the body to its end and answers with the
               metadata "http-test-url", "http-test-declared-size",
               "http-test-received-size", "http-test-block-count",
               "http-test-blocks" (the first 20 block sizes), "http-test-last-byte"
               and, up to 64 MiB, "http-test-sha1", and with the data
               "POST <url> <declared size> <received size>", followed by the
               body itself when the query has "echo=1".
    special 7  (WebDAV) records "DAV <method> <url> depth=<davDepth>
               declared=<size> body=<base64>" and answers with a canned
               multistatus body (see webDavAnswer()).
*/
#include "errorcode.h"
#include "workerbase.h"
#include "workerfactory.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include <sys/stat.h>
#include <utime.h>

namespace VexaTest {
namespace {
constexpr qint64 s_blockSize = 65536;

QString rootFolder()
{
    return QString::fromLocal8Bit(qgetenv("VEXA_TEST_HTTP_ROOT"));
}

QString pathOf(const QUrl &url)
{
    const QString path = QDir::cleanPath(url.path());
    if (rootFolder().isEmpty() || path.split(QLatin1Char('/')).contains(QLatin1String(".."))) {
        return QString();
    }
    return rootFolder() + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

bool option(const QUrl &url, const char *name)
{
    return QUrlQuery(url).hasQueryItem(QLatin1String(name));
}

void record(const QString &line)
{
    QFile log(rootFolder() + QStringLiteral("/.http-log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        log.write(line.toUtf8() + '\n');
    }
}
} // namespace

class HttpTestWorker : public Vexa::WorkerBase
{
public:
    HttpTestWorker(const QByteArray &poolSocket, const QByteArray &appSocket)
        : Vexa::WorkerBase("http", poolSocket, appSocket)
    {
    }

    Vexa::WorkerResult get(const QUrl &url) override
    {
        const QString path = pathOf(url);
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            return Vexa::WorkerResult::fail(Vexa::ERR_DOES_NOT_EXIST, url.toDisplayString());
        }
        const QString rangeStart = metaData(QStringLiteral("range-start"));
        record(QStringLiteral("GET ") + url.path() + QStringLiteral(" range-start=") + rangeStart);
        const qint64 offset = rangeStart.toLongLong();
        if (offset > file.size()) {
            return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_RESUME, url.toDisplayString());
        }
        if (offset > 0) {
            file.seek(offset);
            canResume();
        }
        const QString disposition = QUrlQuery(url).queryItemValue(QStringLiteral("disposition"), QUrl::FullyDecoded);
        if (!disposition.isEmpty()) {
            setMetaData(QStringLiteral("content-disposition-filename"), disposition);
        }
        mimeType(QStringLiteral("application/octet-stream"));
        totalSize(Vexa::filesize_t(file.size()));
        qint64 processed = offset;
        const qint64 querySize = QUrlQuery(url).queryItemValue(QStringLiteral("block-size")).toLongLong();
        const qint64 blockSize = querySize > 0 ? querySize : s_blockSize;
        for (;;) {
            const QByteArray block = file.read(blockSize);
            if (block.isEmpty()) {
                break;
            }
            data(block);
            processed += block.size();
            processedSize(Vexa::filesize_t(processed));
        }
        data(QByteArray());
        const int errorAfterData = QUrlQuery(url).queryItemValue(QStringLiteral("error-after-data")).toInt();
        if (errorAfterData) {
            return Vexa::WorkerResult::fail(errorAfterData, url.toDisplayString());
        }
        return Vexa::WorkerResult::pass();
    }

    Vexa::WorkerResult put(const QUrl &url, int permissions, Vexa::JobFlags flags) override
    {
        const QString path = pathOf(url);
        if (path.isEmpty()) {
            return Vexa::WorkerResult::fail(Vexa::ERR_MALFORMED_URL, url.toDisplayString());
        }
        if (QFileInfo::exists(path) && !(flags & (Vexa::OverwriteDestination | Vexa::ResumeTransfer))) {
            return Vexa::WorkerResult::fail(Vexa::ERR_FILE_ALREADY_EXISTS, url.toDisplayString());
        }
        if (option(url, "discard")) {
            return discard(url);
        }
        const QString partPath = path + QStringLiteral(".part");
        QFile part(partPath);
        const qint64 partSize = QFileInfo(partPath).size();
        const bool resume = partSize > 0 && canResume(Vexa::filesize_t(partSize));
        // A job that went away while asked about resuming gets nothing done.
        if (wasKilled()) {
            return Vexa::WorkerResult::fail(Vexa::ERR_USER_CANCELED, url.toDisplayString());
        }
        record(QStringLiteral("PUT ") + url.path() + QStringLiteral(" offset=") + QString::number(resume ? partSize : 0) + QStringLiteral(" flags=")
            + QString::number(int(flags)));
        if (!part.open(resume ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate))) {
            return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_OPEN_FOR_WRITING, url.toDisplayString());
        }
        QByteArray buffer;
        for (;;) {
            dataReq();
            const int n = readData(buffer);
            if (n < 0) {
                return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_WRITE, url.toDisplayString());
            }
            if (n == 0) {
                break;
            }
            part.write(buffer);
        }
        part.close();
        return finishFile(url, partPath, path, permissions);
    }

    Vexa::WorkerResult copy(const QUrl &src, const QUrl &dest, int permissions, Vexa::JobFlags flags) override
    {
        if (option(src, "nocopy")) {
            return Vexa::WorkerResult::fail(Vexa::ERR_UNSUPPORTED_ACTION, Vexa::unsupportedActionErrorString(QStringLiteral("http"), 74));
        }
        const QString from = pathOf(src);
        const QString to = pathOf(dest);
        QFile in(from);
        if (from.isEmpty() || to.isEmpty() || !in.open(QIODevice::ReadOnly)) {
            return Vexa::WorkerResult::fail(Vexa::ERR_DOES_NOT_EXIST, src.toDisplayString());
        }
        if (QFileInfo::exists(to) && !(flags & Vexa::OverwriteDestination)) {
            return Vexa::WorkerResult::fail(Vexa::ERR_FILE_ALREADY_EXISTS, dest.toDisplayString());
        }
        const QString partPath = to + QStringLiteral(".part");
        const qint64 partSize = QFileInfo(partPath).size();
        const bool resume = partSize > 0 && canResume(Vexa::filesize_t(partSize));
        if (wasKilled()) {
            return Vexa::WorkerResult::fail(Vexa::ERR_USER_CANCELED, dest.toDisplayString());
        }
        record(QStringLiteral("COPY ") + src.path() + QStringLiteral(" ") + dest.path() + QStringLiteral(" offset=") + QString::number(resume ? partSize : 0));
        QFile part(partPath);
        if (!part.open(resume ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate))) {
            return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_OPEN_FOR_WRITING, dest.toDisplayString());
        }
        in.seek(resume ? partSize : 0);
        while (!in.atEnd()) {
            part.write(in.read(s_blockSize));
        }
        part.close();
        return finishFile(dest, partPath, to, permissions);
    }

    Vexa::WorkerResult rename(const QUrl &src, const QUrl &dest, Vexa::JobFlags flags) override
    {
        if (option(src, "norename")) {
            return Vexa::WorkerResult::fail(Vexa::ERR_UNSUPPORTED_ACTION, Vexa::unsupportedActionErrorString(QStringLiteral("http"), 73));
        }
        const QString from = pathOf(src);
        const QString to = pathOf(dest);
        record(QStringLiteral("RENAME ") + src.path() + QStringLiteral(" ") + dest.path());
        if (QFileInfo::exists(to) && !(flags & Vexa::OverwriteDestination)) {
            return Vexa::WorkerResult::fail(Vexa::ERR_FILE_ALREADY_EXISTS, dest.toDisplayString());
        }
        if (from.isEmpty() || to.isEmpty() || std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_RENAME, src.toDisplayString());
        }
        return Vexa::WorkerResult::pass();
    }

    Vexa::WorkerResult del(const QUrl &url, bool isFile) override
    {
        record(QStringLiteral("DELETE ") + url.path() + QStringLiteral(" file=") + QString::number(int(isFile)));
        if (!isFile) {
            data(QByteArrayLiteral("DELETE ") + url.toEncoded());
            data(QByteArray());
            return Vexa::WorkerResult::pass();
        }
        if (option(url, "nodelete")) {
            return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_DELETE, url.toDisplayString());
        }
        const QString path = pathOf(url);
        if (path.isEmpty() || !QFile::remove(path)) {
            return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_DELETE, url.toDisplayString());
        }
        return Vexa::WorkerResult::pass();
    }

    Vexa::WorkerResult special(const QByteArray &args) override
    {
        QDataStream stream(args);
        int command = 0;
        QUrl url;
        qint64 declared = -2;
        stream >> command >> url;
        if (command == 7) {
            return webDav(stream, url);
        }
        stream >> declared;
        if (command != 1) {
            return Vexa::WorkerResult::fail(Vexa::ERR_UNSUPPORTED_ACTION, QString::number(command));
        }
        QCryptographicHash hash(QCryptographicHash::Sha1);
        qint64 received = 0;
        qint64 blockCount = 0;
        QStringList blocks;
        QByteArray body;
        char lastByte = 0;
        const bool echo = QUrlQuery(url).hasQueryItem(QStringLiteral("echo"));
        QByteArray buffer;
        for (;;) {
            dataReq();
            const int n = readData(buffer);
            if (n < 0) {
                return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_READ, url.toDisplayString());
            }
            ++blockCount;
            if (blocks.size() < 20) {
                blocks.append(QString::number(n));
            }
            if (n == 0) {
                break;
            }
            received += n;
            lastByte = buffer.at(n - 1);
            if (received <= 64 * 1024 * 1024) {
                hash.addData(buffer);
            }
            if (echo && body.size() < 1024 * 1024) {
                body += buffer;
            }
        }
        record(QStringLiteral("POST ") + url.toString() + QStringLiteral(" declared=") + QString::number(declared) + QStringLiteral(" received=")
            + QString::number(received) + QStringLiteral(" blocks=") + blocks.join(QLatin1Char(',')));
        setMetaData(QStringLiteral("http-test-url"), url.toString());
        setMetaData(QStringLiteral("http-test-declared-size"), QString::number(declared));
        setMetaData(QStringLiteral("http-test-received-size"), QString::number(received));
        setMetaData(QStringLiteral("http-test-block-count"), QString::number(blockCount));
        setMetaData(QStringLiteral("http-test-blocks"), blocks.join(QLatin1Char(',')));
        setMetaData(QStringLiteral("http-test-last-byte"), QString::number(uchar(lastByte)));
        if (received <= 64 * 1024 * 1024) {
            setMetaData(QStringLiteral("http-test-sha1"), QString::fromLatin1(hash.result().toHex()));
        }
        mimeType(QStringLiteral("text/plain"));
        data("POST " + url.toEncoded() + ' ' + QByteArray::number(declared) + ' ' + QByteArray::number(received) + body);
        data(QByteArray());
        return Vexa::WorkerResult::pass();
    }

private:
    /// A WebDAV request: reads the body of the announced size, records method,
    /// depth and body, and answers with a multistatus body in three blocks (the
    /// second cut inside a two-byte character); "?redirect=<path>" redirects
    /// there instead of answering.
    Vexa::WorkerResult webDav(QDataStream &stream, const QUrl &url)
    {
        int method = 0;
        qint64 declared = -2;
        stream >> method >> declared;
        QByteArray body;
        QByteArray buffer;
        while (body.size() < declared) {
            dataReq();
            const int n = readData(buffer);
            if (n < 0) {
                return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_READ, url.toDisplayString());
            }
            if (n == 0) {
                break;
            }
            body += buffer.left(n);
        }
        const QString depth = metaData(QStringLiteral("davDepth"));
        record(QStringLiteral("DAV ") + QString::number(method) + QLatin1Char(' ') + url.toString() + QStringLiteral(" depth=") + depth
            + QStringLiteral(" declared=") + QString::number(declared) + QStringLiteral(" body=") + QString::fromLatin1(body.toBase64()));
        const QString redirect = QUrlQuery(url).queryItemValue(QStringLiteral("redirect"), QUrl::FullyDecoded);
        if (!redirect.isEmpty()) {
            QUrl target = url;
            target.setPath(redirect);
            target.setQuery(QString());
            redirection(target);
            data("<html>moved</html>");
            return Vexa::WorkerResult::pass();
        }
        mimeType(QStringLiteral("application/xml"));
        const QByteArray answer = webDavAnswer(url);
        const qsizetype cut = answer.indexOf("\xc3\xa9") + 1;
        data(answer.left(20));
        data(answer.mid(20, cut - 20));
        data(answer.mid(cut));
        data(QByteArray());
        return Vexa::WorkerResult::pass();
    }

    /// The canned multistatus answer to a WebDAV request on @p url (the tests hold the same bytes).
    static QByteArray webDavAnswer(const QUrl &url)
    {
        return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>") + url.path().toUtf8()
            + QByteArrayLiteral("</d:href><d:propstat><d:prop><d:displayname>caf\xc3\xa9</d:displayname></d:prop>"
                                "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>");
    }

    /// Takes the upload without keeping it, and reports the blocks it came in.
    Vexa::WorkerResult discard(const QUrl &url)
    {
        qint64 received = 0;
        QStringList blocks;
        QByteArray buffer;
        for (;;) {
            dataReq();
            const int n = readData(buffer);
            if (n < 0) {
                return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_WRITE, url.toDisplayString());
            }
            if (blocks.size() < 20) {
                blocks.append(QString::number(n));
            }
            if (n == 0) {
                break;
            }
            received += n;
        }
        setMetaData(QStringLiteral("http-test-received-size"), QString::number(received));
        setMetaData(QStringLiteral("http-test-blocks"), blocks.join(QLatin1Char(',')));
        return Vexa::WorkerResult::pass();
    }

    Vexa::WorkerResult finishFile(const QUrl &url, const QString &partPath, const QString &path, int permissions)
    {
        if (permissions != -1) {
            ::chmod(QFile::encodeName(partPath).constData(), mode_t(permissions));
        }
        const QDateTime modified = QDateTime::fromString(metaData(QStringLiteral("modified")), Qt::ISODate);
        if (modified.isValid()) {
            struct utimbuf times;
            times.actime = modified.toSecsSinceEpoch();
            times.modtime = modified.toSecsSinceEpoch();
            ::utime(QFile::encodeName(partPath).constData(), &times);
        }
        if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(path).constData()) != 0) {
            return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_WRITE, url.toDisplayString());
        }
        return Vexa::WorkerResult::pass();
    }
};

class HttpTestWorkerFactory : public Vexa::WorkerFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.worker.http" FILE "httpworker.json")
public:
    using Vexa::WorkerFactory::WorkerFactory;

    Vexa::WorkerBase *createWorker(const QByteArray &poolSocket, const QByteArray &appSocket) override
    {
        return new HttpTestWorker(poolSocket, appSocket);
    }
};
} // namespace VexaTest

#include "httpworker.moc"
