/*
    The ports "OverriddenPorts" of "vexa_httprc" lists are open to a POST;
    the list is read once per process, so it is written before the first
    POST of this executable.
*/
#include "errorcode.h"
#include "recordingjob.h"
#include "storedtransferjob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class HttpPostOverrideTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("VEXA_TEST_HTTP_ROOT", QFile::encodeName(m_dir.path()));
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(QDir().mkpath(dir));
        QFile rc(dir + QStringLiteral("/vexa_httprc"));
        QVERIFY(rc.open(QIODevice::WriteOnly));
        rc.write("OverriddenPorts=25,119\n");
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void overriddenPorts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("error");

        QTest::newRow("port 25, listed") << QStringLiteral("http://loopback:25/form") << 0;
        QTest::newRow("port 119, listed") << QStringLiteral("http://loopback:119/form") << 0;
        QTest::newRow("port 587, not listed") << QStringLiteral("http://loopback:587/form") << int(Vexa::ERR_POST_DENIED);
        QTest::newRow("ftp on port 25, listed") << QStringLiteral("ftp://loopback:25/form") << int(Vexa::ERR_POST_DENIED);
    }

    void overriddenPorts()
    {
        QFETCH(QString, url);
        QFETCH(int, error);

        Vexa::StoredTransferJob *job = Vexa::storedHttpPost(QByteArray("x=1"), QUrl(url), Vexa::HideProgress);
        job->setAutoDelete(false);
        const std::unique_ptr<Vexa::StoredTransferJob> guard(job);
        QSignalSpy result(job, &VJob::result);
        QVERIFY(result.wait(60000));
        QCOMPARE(job->error(), error);
        if (!error) {
            QCOMPARE(job->queryMetaData(QStringLiteral("http-test-url")), url);
            QCOMPARE(job->queryMetaData(QStringLiteral("http-test-received-size")), QStringLiteral("3"));
        }
    }
};

QTEST_GUILESS_MAIN(HttpPostOverrideTest)
#include "httppostoverridetest.moc"
