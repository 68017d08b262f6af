/*
    HTTP POST and DELETE end to end through the loop-back "http" worker (a
    launcher process), and the check that refuses a POST before any worker
    is asked. "OverriddenPorts" is read once per process: the test with an
    override list is httppostoverridetest.
*/
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"
#include "storedtransferjob.h"
#include "testfolder.h"
#include "vauthorized.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
// Two gibibytes through a worker process: most of the test's own limit
// (scaled for sanitizer builds), as the other functions take seconds.
constexpr int s_hugeTimeout = VEXA_TEST_TIMEOUT_SECONDS * 1000 * 2 / 3;

using VexaTest::owned;
using VexaTest::runToEnd;

QStringList s_messages;
QtMessageHandler s_previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    s_messages.append(message);
    s_previousHandler(type, context, message);
}

enum Factory
{
    PostData,
    PostDevice,
    StoredPostData,
    StoredPostDevice,
};

/// Posts @p body with one of the four factories; a device is made a child of @p parent.
Vexa::TransferJob *post(Factory factory, const QUrl &url, const QByteArray &body, QObject *parent)
{
    QBuffer *device = nullptr;
    if (factory == PostDevice || factory == StoredPostDevice) {
        device = new QBuffer(parent);
        device->setData(body);
        device->open(QIODevice::ReadOnly);
    }
    switch (factory) {
    case PostData:
        return Vexa::http_post(url, body, Vexa::HideProgress);
    case PostDevice:
        return Vexa::http_post(url, device, -1, Vexa::HideProgress);
    case StoredPostData:
        return Vexa::storedHttpPost(body, url, Vexa::HideProgress);
    case StoredPostDevice:
        return Vexa::storedHttpPost(device, url, -1, Vexa::HideProgress);
    }
    return nullptr;
}
} // namespace

class HttpPostTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_httpRoot;

    QStringList httpLog() const
    {
        return QString::fromUtf8(VexaTest::readFile(m_httpRoot + QStringLiteral("/.http-log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void writeGlobals(const QByteArray &contents)
    {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(QDir().mkpath(dir));
        QFile file(dir + QStringLiteral("/vexaglobals"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();
        VAuthorizedInternal::reloadRestrictions();
    }

    static void addFactoryRows(const char *name, const QString &url, int error)
    {
        for (const auto &[factory, label] : { std::pair { PostData, "post" }, std::pair { PostDevice, "post device" },
                 std::pair { StoredPostData, "stored post" }, std::pair { StoredPostDevice, "stored post device" } }) {
            QTest::addRow("%s, %s", name, label) << int(factory) << url << error;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_httpRoot = m_dir.filePath(QStringLiteral("http"));
        QVERIFY(QDir().mkpath(m_httpRoot));
        qputenv("VEXA_TEST_HTTP_ROOT", QFile::encodeName(m_httpRoot));
        s_previousHandler = qInstallMessageHandler(recordMessage);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(s_previousHandler);
    }

    void init()
    {
        QFile::remove(m_httpRoot + QStringLiteral("/.http-log"));
        s_messages.clear();
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void postCheck_data()
    {
        QTest::addColumn<int>("factory");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("error");

        addFactoryRows("no port", QStringLiteral("http://loopback/form"), 0);
        addFactoryRows("port 80", QStringLiteral("http://loopback:80/form"), 0);
        addFactoryRows("port not blocked", QStringLiteral("http://loopback:8080/form"), 0);
        addFactoryRows("port 25", QStringLiteral("http://loopback:25/form"), int(Vexa::ERR_POST_DENIED));
        addFactoryRows("port 6667", QStringLiteral("http://loopback:6667/form"), int(Vexa::ERR_POST_DENIED));
        addFactoryRows("https on port 25", QStringLiteral("https://loopback:25/form"), int(Vexa::ERR_POST_DENIED));
        addFactoryRows("ftp on port 80", QStringLiteral("ftp://loopback:80/form"), int(Vexa::ERR_POST_DENIED));
        addFactoryRows("ftp", QStringLiteral("ftp://loopback/form"), int(Vexa::ERR_POST_DENIED));
    }

    void postCheck()
    {
        QFETCH(int, factory);
        QFETCH(QString, url);
        QFETCH(int, error);

        const QByteArray body = QByteArrayLiteral("name=value&other=1");
        QObject parent;
        const auto job = owned(post(Factory(factory), QUrl(url), body, &parent));
        QCOMPARE(runToEnd(job.get()), error);
        if (error) {
            QVERIFY(qobject_cast<Vexa::PostErrorJob *>(job.get()));
            QCOMPARE(job->errorText(), url);
            // No worker was asked.
            QCOMPARE(httpLog(), QStringList());
            return;
        }
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-url")), url);
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-declared-size")), QString::number(body.size()));
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-received-size")), QString::number(body.size()));
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-sha1")), QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex()));
        QCOMPARE(job->mimetype(), QStringLiteral("text/plain"));
        if (auto *stored = qobject_cast<Vexa::StoredTransferJob *>(job.get())) {
            QCOMPARE(stored->data(), "POST " + QUrl(url).toEncoded() + ' ' + QByteArray::number(body.size()) + ' ' + QByteArray::number(body.size()));
        }
    }

    void postCommandCarriesItsArguments()
    {
        // Sub-command 1, the URL and the size, then the body, as the worker received them.
        const QByteArray body = QByteArrayLiteral("abc");
        const auto job = owned(Vexa::storedHttpPost(body, QUrl(QStringLiteral("http://loopback/echo?echo=1")), Vexa::HideProgress));
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(httpLog(), QStringList { QStringLiteral("POST http://loopback/echo?echo=1 declared=3 received=3 blocks=3,0") });
        QCOMPARE(job->data(), QByteArray("POST http://loopback/echo?echo=1 3 3abc"));
    }

    void postOfUnknownSize()
    {
        // A sequential device has no size: -1 goes to the worker.
        QProcess process;
        const QByteArray body(100000, 'b');
        QFile source(m_dir.filePath(QStringLiteral("body")));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write(body);
        source.close();
        process.start(QStringLiteral("cat"), { source.fileName() });
        QVERIFY(process.waitForStarted());
        const auto job = owned(Vexa::storedHttpPost(&process, QUrl(QStringLiteral("http://loopback/unknown")), -1, Vexa::HideProgress));
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-declared-size")), QStringLiteral("-1"));
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-received-size")), QString::number(body.size()));
    }

    void postWithoutPath_data()
    {
        QTest::addColumn<bool>("stored");

        QTest::newRow("post") << false;
        QTest::newRow("stored post") << true;
    }

    void postWithoutPath()
    {
        QFETCH(bool, stored);

        const QUrl url(QStringLiteral("http://loopback"));
        const auto job
            = owned(stored ? Vexa::storedHttpPost(QByteArray("x"), url, Vexa::HideProgress) : Vexa::http_post(url, QByteArray("x"), Vexa::HideProgress));
        QSignalSpy redirections(job.get(), &Vexa::TransferJob::redirection);
        QCOMPARE(job->url(), QUrl(QStringLiteral("http://loopback/")));
        QCOMPARE(redirections.count(), 0);
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-url")), QStringLiteral("http://loopback/"));
        if (stored) {
            QCOMPARE(redirections.count(), 0);
        } else {
            QCOMPARE(redirections.count(), 1);
            QCOMPARE(redirections.first().at(1).toUrl(), QUrl(QStringLiteral("http://loopback/")));
        }
    }

    void refusedPostKeepsThePasswordToItself()
    {
        const QUrl url(QStringLiteral("http://user:secret@loopback:25/form"));
        const auto job = owned(Vexa::http_post(url, QByteArray("x"), Vexa::HideProgress));
        QCOMPARE(runToEnd(job.get()), int(Vexa::ERR_POST_DENIED));
        QCOMPARE(job->errorText(), QStringLiteral("http://user@loopback:25/form"));
        QVERIFY(!job->errorString().contains(QLatin1String("secret")));
        QVERIFY(!s_messages.isEmpty());
        for (const QString &message : std::as_const(s_messages)) {
            QVERIFY2(!message.contains(QLatin1String("secret")), qPrintable(message));
        }
    }

    void unauthorisedPostIsRefused()
    {
        writeGlobals("[URL Restrictions]\nrule_count=1\nrule_1=open,,,,http,,,false\n");
        const auto job = owned(Vexa::storedHttpPost(QByteArray("x"), QUrl(QStringLiteral("http://loopback/form")), Vexa::HideProgress));
        const int error = runToEnd(job.get());
        writeGlobals(QByteArray());
        QCOMPARE(error, int(Vexa::ERR_ACCESS_DENIED));
        QCOMPARE(job->errorText(), QStringLiteral("http://loopback/form"));
        QCOMPARE(httpLog(), QStringList());
    }

    void postOfTwoGibibytesIsFedWhole()
    {
        const qint64 size = (qint64(1) << 31) + 1;
        QFile sparse(m_dir.filePath(QStringLiteral("sparse-body")));
        QVERIFY(sparse.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QVERIFY(sparse.resize(size - 1));
        QVERIFY(sparse.seek(size - 1));
        QVERIFY(sparse.putChar('z'));
        QVERIFY(sparse.seek(0));
        const auto job = owned(Vexa::storedHttpPost(&sparse, QUrl(QStringLiteral("http://loopback/huge")), -1, Vexa::HideProgress));
        QCOMPARE(runToEnd(job.get(), s_hugeTimeout), 0);
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-declared-size")), QString::number(size));
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-received-size")), QString::number(size));
        QCOMPARE(job->queryMetaData(QStringLiteral("http-test-last-byte")), QString::number(int('z')));
    }

    void httpDelete()
    {
        const auto job = owned(Vexa::http_delete(QUrl(QStringLiteral("http://loopback/item")), Vexa::HideProgress));
        QByteArray received;
        connect(job.get(), &Vexa::TransferJob::data, this, [&received](Vexa::Job *, const QByteArray &data) { received += data; });
        QCOMPARE(runToEnd(job.get()), 0);
        QCOMPARE(httpLog(), QStringList { QStringLiteral("DELETE /item file=0") });
        QCOMPARE(received, QByteArray("DELETE http://loopback/item"));
    }
};

QTEST_GUILESS_MAIN(HttpPostTest)
#include "httpposttest.moc"
