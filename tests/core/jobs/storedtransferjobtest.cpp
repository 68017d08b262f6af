/*
    Stored transfer jobs end to end: downloads through the "file" worker and
    the loop-back "http" worker, uploads to the "http" worker, which reports
    the blocks it received.
*/
#include "storedtransferjob.h"
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"
#include "testfolder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mman.h>
#include <unistd.h>

namespace {
// Two gibibytes through a worker process: a share of the test's own limit,
// which is scaled for sanitizer builds.
constexpr int s_hugeTimeout = VEXA_TEST_TIMEOUT_SECONDS * 1000 / 3;

// Fills the buffer with a xorshift sequence from a fixed start value, so equal sizes give equal
// bytes and a shorter pattern is the beginning of a longer one. The three shift steps are
// invertible, so x, which starts nonzero, never becomes zero and the sequence can't get stuck. A
// lost, doubled or swapped block therefore shows when the received bytes are compared.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

using VexaTest::owned;
using VexaTest::runToEnd;

/// 2 GiB and one byte that cost no memory: untouched pages of an anonymous mapping read as zeros.
class ZeroMapping
{
public:
    static constexpr qsizetype s_size = (qsizetype(1) << 31) + 1;

    // MAP_NORESERVE asks for no swap space to be set aside for the two gibibytes. A failed mapping
    // is kept as MAP_FAILED rather than null, and a constructor can't report it, so the test asks
    // isValid() before it uses bytes().
    ZeroMapping()
        : m_data(::mmap(nullptr, size_t(s_size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
    {
        if (m_data != MAP_FAILED) {
            // The last byte tells that the end arrived.
            static_cast<char *>(m_data)[s_size - 1] = 'z';
        }
    }
    ~ZeroMapping()
    {
        if (m_data != MAP_FAILED) {
            ::munmap(m_data, size_t(s_size));
        }
    }
    bool isValid() const
    {
        return m_data != MAP_FAILED;
    }
    // fromRawData() makes no copy: the array is a view into the mapping. This object has to
    // outlive it and the copies that share its data, since the destructor unmaps the pages under
    // them.
    QByteArray bytes() const
    {
        return QByteArray::fromRawData(static_cast<const char *>(m_data), s_size);
    }

private:
    void *m_data;
};
} // namespace

class StoredTransferJobTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_httpRoot;

    // The name becomes the path below the host, which is where the tests look for it below
    // m_httpRoot. The query is set only when there is one, so a plain URL carries no trailing
    // question mark.
    static QUrl httpUrl(const QString &name, const QString &query = QString())
    {
        QUrl url(QStringLiteral("http://loopback/") + name);
        if (!query.isEmpty()) {
            url.setQuery(query);
        }
        return url;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_httpRoot = m_dir.filePath(QStringLiteral("http"));
        QVERIFY(QDir().mkpath(m_httpRoot));
        // Set before the first test function runs, so it is in place before a job needs a worker.
        qputenv("VEXA_TEST_HTTP_ROOT", QFile::encodeName(m_httpRoot));
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void storedGetCollectsEverything_data()
    {
        QTest::addColumn<bool>("http");
        QTest::addColumn<qsizetype>("size");

        QTest::newRow("file") << false << qsizetype(3 * 1024 * 1024 + 11);
        QTest::newRow("file, empty") << false << qsizetype(0);
        QTest::newRow("http") << true << qsizetype(1024 * 1024 + 3);
    }

    // The data tag makes the file name, so the rows don't share files: "file, empty" becomes
    // "get-file,-empty". The http row writes its file below m_httpRoot and asks for the same name
    // by URL.
    void storedGetCollectsEverything()
    {
        QFETCH(bool, http);
        QFETCH(qsizetype, size);

        const QByteArray content = pattern(size);
        const QString name = QStringLiteral("get-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString path = (http ? m_httpRoot : m_dir.path()) + QLatin1Char('/') + name;
        QVERIFY(VexaTest::writeFile(path, content));
        const auto job = owned(Vexa::storedGet(http ? httpUrl(name) : QUrl::fromLocalFile(path), Vexa::NoReload, Vexa::HideProgress));
        QCOMPARE(runToEnd(job.get()), 0);
        // The size goes first because its failure message says something; the contents are
        // compared with QVERIFY, which doesn't print megabytes.
        QCOMPARE(job->data().size(), content.size());
        QVERIFY(job->data() == content);
    }

    // The expected text lists the block sizes in the order the worker got them, closed by the
    // empty block that ends the data. 200,000 bytes are three blocks of 65,536 (196,608) and a
    // rest of 3,392. A size that fills its block exactly, such as 65,536, must not give an
    // additional short block.
    void storedPutFeedsBlocks_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QString>("blocks");

        QTest::newRow("empty") << qsizetype(0) << QStringLiteral("0");
        QTest::newRow("one byte") << qsizetype(1) << QStringLiteral("1,0");
        QTest::newRow("65,535 bytes") << qsizetype(65535) << QStringLiteral("65535,0");
        QTest::newRow("65,536 bytes") << qsizetype(65536) << QStringLiteral("65536,0");
        QTest::newRow("65,537 bytes") << qsizetype(65537) << QStringLiteral("65536,1,0");
        QTest::newRow("200,000 bytes") << qsizetype(200000) << QStringLiteral("65536,65536,65536,3392,0");
    }

    void storedPutFeedsBlocks()
    {
        QFETCH(qsizetype, size);
        QFETCH(QString, blocks);

        const QByteArray content = pattern(size);
        const auto job = owned(Vexa::storedPut(content, httpUrl(QStringLiteral("blocks"), QStringLiteral("discard=1")), -1, Vexa::HideProgress));
        // The total is known as soon as the job is made, before it has run.
        QCOMPARE(job->totalAmount(VJob::Bytes), qulonglong(size));
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-blocks")), blocks);
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-received-size")), QString::number(size));
        // A finished upload keeps nothing.
        QVERIFY(job->data().isEmpty());
    }

    void storedPutWritesTheFile()
    {
        const QByteArray content = pattern(1000000);
        const auto job = owned(Vexa::storedPut(content, httpUrl(QStringLiteral("written")), 0640, Vexa::HideProgress));
        QCOMPARE(runToEnd(job.get()), 0);
        QVERIFY(VexaTest::readFile(m_httpRoot + QStringLiteral("/written")) == content);
    }

    void storedPutFromDevice_data()
    {
        QTest::addColumn<bool>("sequential");

        QTest::newRow("file") << false;
        QTest::newRow("sequential") << true;
    }

    // The device is declared before the job, so it is destroyed after it: the job reads from a
    // device it was only lent.
    void storedPutFromDevice()
    {
        QFETCH(bool, sequential);

        const QByteArray content = pattern(150000);
        const QString source = m_dir.filePath(QStringLiteral("device-source"));
        QVERIFY(VexaTest::writeFile(source, content));
        std::unique_ptr<QIODevice> device;
        if (sequential) {
            // A process's output: sequential, of no known size.
            auto *process = new QProcess;
            device.reset(process);
            process->start(QStringLiteral("cat"), { source });
            QVERIFY(process->waitForStarted());
        } else {
            auto *file = new QFile(source);
            device.reset(file);
            QVERIFY(file->open(QIODevice::ReadOnly));
        }
        const auto job = owned(Vexa::storedPut(device.get(), httpUrl(QStringLiteral("from-device"), QStringLiteral("discard=1")), -1, Vexa::HideProgress));
        // A sequential device can't tell its size, so the total stays 0 for it, although all
        // 150,000 bytes must still arrive.
        QCOMPARE(job->totalAmount(VJob::Bytes), sequential ? qulonglong(0) : qulonglong(content.size()));
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-received-size")), QString::number(content.size()));
    }

    void uploadsOfTwoGibibytesArriveWhole_data()
    {
        QTest::addColumn<bool>("fromDevice");

        QTest::newRow("stored data") << false;
        QTest::newRow("sparse file") << true;
    }

    // The size is 2,147,483,649, two more than a 32-bit int can hold; cut to 32 bits it would read
    // as -2,147,483,647. Totals, offsets and progress must all be 64 bits wide for the comparisons
    // below to hold.
    void uploadsOfTwoGibibytesArriveWhole()
    {
        QFETCH(bool, fromDevice);

        const qint64 size = ZeroMapping::s_size;
        std::unique_ptr<ZeroMapping> mapping;
        std::unique_ptr<QFile> sparse;
        Vexa::StoredTransferJob *job = nullptr;
        const QUrl url = httpUrl(QStringLiteral("huge"), QStringLiteral("discard=1"));
        if (fromDevice) {
            sparse = std::make_unique<QFile>(m_dir.filePath(QStringLiteral("sparse")));
            QVERIFY(sparse->open(QIODevice::ReadWrite | QIODevice::Truncate));
            // Growing the file without writing leaves a hole where the file system supports it.
            // The single byte written at offset size - 1 then brings the file to its full size.
            QVERIFY(sparse->resize(size - 1));
            QVERIFY(sparse->seek(size - 1));
            QVERIFY(sparse->putChar('z'));
            // The write left the position at the end of the file, where the upload would find
            // nothing to read.
            QVERIFY(sparse->seek(0));
            job = Vexa::storedPut(sparse.get(), url, -1, Vexa::HideProgress);
        } else {
            mapping = std::make_unique<ZeroMapping>();
            QVERIFY(mapping->isValid());
            job = Vexa::storedPut(mapping->bytes(), url, -1, Vexa::HideProgress);
        }
        // Declared after the mapping and the file, so it goes first: the job may still refer to
        // their data when it is destroyed.
        const auto guard = owned(job);
        QCOMPARE(job->totalAmount(VJob::Bytes), qulonglong(size));
        QCOMPARE(runToEnd(job, s_hugeTimeout), 0);
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-received-size")), QString::number(size));
        QCOMPARE(job->processedAmount(VJob::Bytes), qulonglong(size));
    }
};

QTEST_GUILESS_MAIN(StoredTransferJobTest)
#include "storedtransferjobtest.moc"
