/*
    A worker for protocol "vexarandom" (always a process of the worker
    launcher) that opens the local file named by the URL's path for random
    access and writes one line per request it handles ("open", "read 5",
    "close", ...) into the file named by the query item "log", so that
    tests see what reached the worker even after it was killed. With
    "die=<request>" it vanishes instead of answering that request (or
    "die=open" the open itself).
*/
#include "errorcode.h"
#include "workerbase.h"
#include "workerfactory.h"

#include <QFile>
#include <QUrlQuery>

#include <unistd.h>

namespace VexaTest {
class RandomAccessWorker : public Vexa::WorkerBase
{
public:
    RandomAccessWorker(const QByteArray &poolSocket, const QByteArray &appSocket)
        : Vexa::WorkerBase("vexarandom", poolSocket, appSocket)
    {
    }

    Vexa::WorkerResult open(const QUrl &url, QIODevice::OpenMode mode) override
    {
        const QUrlQuery query(url);
        m_log = query.queryItemValue(QStringLiteral("log"), QUrl::FullyDecoded);
        m_die = query.queryItemValue(QStringLiteral("die"));
        record("open " + QByteArray::number(int(mode)));
        m_file.setFileName(url.path());
        if (!m_file.open(mode)) {
            return Vexa::WorkerResult::fail(Vexa::ERR_CANNOT_OPEN_FOR_READING, url.path());
        }
        mimeType(QStringLiteral("application/octet-stream"));
        totalSize(Vexa::filesize_t(m_file.size()));
        return Vexa::WorkerResult::pass();
    }

    Vexa::WorkerResult read(Vexa::filesize_t size) override
    {
        record("read " + QByteArray::number(qulonglong(size)));
        data(m_file.read(qint64(size)));
        return Vexa::WorkerResult::pass();
    }

    Vexa::WorkerResult write(const QByteArray &bytes) override
    {
        record("write " + QByteArray::number(bytes.size()));
        written(Vexa::filesize_t(m_file.write(bytes)));
        return Vexa::WorkerResult::pass();
    }

    Vexa::WorkerResult seek(Vexa::filesize_t offset) override
    {
        record("seek " + QByteArray::number(qulonglong(offset)));
        m_file.seek(qint64(offset));
        position(offset);
        return Vexa::WorkerResult::pass();
    }

    Vexa::WorkerResult truncate(Vexa::filesize_t length) override
    {
        record("truncate " + QByteArray::number(qulonglong(length)));
        m_file.resize(qint64(length));
        truncated(length);
        return Vexa::WorkerResult::pass();
    }

    Vexa::WorkerResult close() override
    {
        record("close");
        m_file.close();
        return Vexa::WorkerResult::pass();
    }

private:
    void record(const QByteArray &line)
    {
        if (!m_log.isEmpty()) {
            QFile log(m_log);
            if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
                log.write(line + '\n');
            }
        }
        if (!m_die.isEmpty() && line.startsWith(m_die.toUtf8())) {
            ::_exit(1);
        }
    }

    QFile m_file;
    QString m_log;
    QString m_die;
};

class RandomAccessWorkerFactory : public Vexa::WorkerFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.worker.vexarandom" FILE "randomaccessworker.json")
public:
    using Vexa::WorkerFactory::WorkerFactory;

    Vexa::WorkerBase *createWorker(const QByteArray &poolSocket, const QByteArray &appSocket) override
    {
        return new RandomAccessWorker(poolSocket, appSocket);
    }
};
} // namespace VexaTest

#include "randomaccessworker.moc"
