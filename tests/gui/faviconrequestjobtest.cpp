// The favicon request job against the loop-back "http" worker: freshness,
// the failed downloads, the size cap, the accepted formats and schemes.
#include "faviconrequestjob.h"
#include "faviconscache.h"
#include "testfolder.h"

#include "errorcode.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using Vexa::FavIconRequestJob;
using Vexa::FavIconsCache;

// The cases share one cache and one served folder. Host names differ from case to case, so an icon
// stored or a failure noted by one can't change what the next one sees.
class FavIconRequestJobTest : public QObject
{
    Q_OBJECT

    VexaTest::TestFolder m_httpRoot;

    // Encodes a plain red image in memory, so the cases need no image files. The format must be
    // one that Qt can write; otherwise the result is empty.
    static QByteArray image(const char *format, const QSize &size)
    {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, format);
        return bytes;
    }

    // Runs the job to its result; returns its error.
    static int run(FavIconRequestJob *job, QString *iconFile = nullptr, QString *errorText = nullptr)
    {
        // -1 means the job went away without a result, -2 that it still existed after 30 seconds.
        // Neither can pass for the 0 of success.
        int error = -1;
        // The values are copied inside the handler, because the job has been deleted by the time
        // wait() returns.
        QObject::connect(job, &VJob::result, job, [&](VJob *) {
            error = job->error();
            if (iconFile) {
                *iconFile = job->iconFile();
            }
            if (errorText) {
                *errorText = job->errorText();
            }
        });
        // Nothing here calls start(): the job runs from the event loop inside wait(), so
        // setIconUrl() has to come before run(). Once the object is gone, it can no longer touch
        // the cache that the caller checks next.
        QSignalSpy destroyed(job, &QObject::destroyed);
        if (!destroyed.wait(30000)) {
            return -2;
        }
        return error;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the first job runs, since the worker finds its folder through this variable.
        qputenv("VEXA_TEST_HTTP_ROOT", QFile::encodeName(m_httpRoot.path()));
    }

    void downloadsAndStoresPng_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        // The 32x32 PNG has to be scaled down to 16x16; the ICO has that size already and covers
        // the other input format.
        QTest::newRow("png") << QByteArray("png") << QSize(32, 32);
        QTest::newRow("ico") << QByteArray("ico") << QSize(16, 16);
    }
    void downloadsAndStoresPng()
    {
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        // Gives ok-png.example and ok-ico.example. With one host for both, the second row would
        // find the first one's icon still fresh and download nothing.
        const QString host = QStringLiteral("ok-") + QString::fromLatin1(format) + QStringLiteral(".example");
        QVERIFY(m_httpRoot.writeFile(QStringLiteral("favicon.ico"), image(format.constData(), size)));
        QString iconFile;
        // No icon URL is set, so the job has to derive /favicon.ico from the page's host.
        QCOMPARE(run(new FavIconRequestJob(QUrl(QStringLiteral("http://%1/page").arg(host))), &iconFile), 0);
        QCOMPARE(iconFile, FavIconsCache::instance()->cachePathForIconUrl(QUrl(QStringLiteral("http://%1/favicon.ico").arg(host))));
        const QImage stored(iconFile, "PNG");
        QCOMPARE(stored.size(), QSize(16, 16));
        QVERIFY(!FavIconsCache::instance()->isFailedDownload(QUrl(QStringLiteral("http://%1/favicon.ico").arg(host))));
    }

    void freshness_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("downloaded");
        // The border lies between the two rows: a file of 7 days is used as it is, one of 8 days
        // is fetched again.
        QTest::newRow("7 days") << 7 << false;
        QTest::newRow("8 days") << 8 << true;
    }
    void freshness()
    {
        QFETCH(int, age);
        QFETCH(bool, downloaded);
        const QUrl page(QStringLiteral("http://age%1.example/").arg(age));
        const QString path = FavIconsCache::instance()->cachePathForIconUrl(QUrl(QStringLiteral("http://age%1.example/favicon.ico").arg(age)));
        // QFile creates no folders, so the cache folder must exist before the old file can be
        // opened.
        FavIconsCache::instance()->ensureCacheExists();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
            // Without the flush, "old" would be written when the file closes, and that write would
            // set the modification time back to now.
            file.flush();
            // A moment passes before the job looks, so the first row's file is then slightly more
            // than 7 days old and must still count as fresh.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-age), QFileDevice::FileModificationTime));
        }
        QVERIFY(m_httpRoot.writeFile(QStringLiteral("favicon.ico"), image("png", QSize(16, 16))));
        QString iconFile;
        QCOMPARE(run(new FavIconRequestJob(page), &iconFile), 0);
        QCOMPARE(iconFile, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Error and path are the same in both rows; the content alone tells whether a download
        // replaced the file.
        QCOMPARE(file.readAll() != "old", downloaded);
    }

    void notAnImageFailsThenKnownFailure()
    {
        QVERIFY(m_httpRoot.writeFile(QStringLiteral("text/favicon.ico"), QByteArrayLiteral("<html>not an icon</html>")));
        const QUrl page(QStringLiteral("http://text.example/"));
        auto *job = new FavIconRequestJob(page);
        // This differs from the host's default /favicon.ico, so the second request can learn of it
        // only from what the first one recorded.
        job->setIconUrl(QUrl(QStringLiteral("http://text.example/text/favicon.ico")));
        QString iconFile;
        QVERIFY(run(job, &iconFile) != 0);
        QVERIFY(iconFile.isEmpty());
        // A file left here would be taken for a fresh icon by the next request.
        QVERIFY(!QFile::exists(FavIconsCache::instance()->cachePathForIconUrl(QUrl(QStringLiteral("http://text.example/text/favicon.ico")))));

        // The page's icon URL was recorded: the next request knows it failed.
        QString errorText;
        QCOMPARE(run(new FavIconRequestJob(page), nullptr, &errorText), int(Vexa::ERR_DOES_NOT_EXIST));
        QCOMPARE(errorText, QStringLiteral("No favicon found for text.example"));
    }

    void otherFormatsAreNotDecoded()
    {
        // A JPEG is a fine image, but not one of the icon formats.
        QVERIFY(m_httpRoot.writeFile(QStringLiteral("jpg/favicon.jpg"), image("jpg", QSize(16, 16))));
        auto *job = new FavIconRequestJob(QUrl(QStringLiteral("http://jpg.example/")));
        job->setIconUrl(QUrl(QStringLiteral("http://jpg.example/jpg/favicon.jpg")));
        QString iconFile;
        QCOMPARE(run(job, &iconFile), int(Vexa::ERR_DOES_NOT_EXIST));
        QVERIFY(iconFile.isEmpty());
    }

    void sizeCap_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<int>("error");
        // All three totals exceed 65536. In the first row more data is waiting when the first
        // block is already too big, in the second nothing follows, and in the third 40000 bytes
        // pass before the remaining 30000 cross the cap.
        QTest::newRow("70000 in one block, then more") << 140000 << 70000 << int(Vexa::ERR_WORKER_DEFINED);
        QTest::newRow("70000 in one block") << 70000 << 70000 << int(Vexa::ERR_WORKER_DEFINED);
        QTest::newRow("crossing in the second block") << 70000 << 40000 << int(Vexa::ERR_WORKER_DEFINED);
    }
    void sizeCap()
    {
        QFETCH(int, size);
        QFETCH(int, blockSize);
        QFETCH(int, error);
        const QString name = QStringLiteral("big%1-%2.png").arg(size).arg(blockSize);
        QByteArray bytes = image("png", QSize(16, 16));
        // The file still begins with a complete PNG, so its size is the reason for the refusal,
        // not its content.
        bytes.append(QByteArray(size - bytes.size(), 'x'));
        QVERIFY(m_httpRoot.writeFile(name, bytes));
        // The query sets how much the worker sends at once. It is part of the icon URL, so the
        // cache checks below use the same URL.
        const QUrl iconUrl(QStringLiteral("http://big.example/%1?block-size=%2").arg(name).arg(blockSize));
        auto *job = new FavIconRequestJob(QUrl(QStringLiteral("http://big.example/")), Vexa::ForceReload);
        job->setIconUrl(iconUrl);
        QString errorText;
        QCOMPARE(run(job, nullptr, &errorText), error);
        QCOMPARE(errorText, QStringLiteral("Icon file too big, download aborted"));
        QVERIFY(FavIconsCache::instance()->isFailedDownload(iconUrl));
        QVERIFY(!QFile::exists(FavIconsCache::instance()->cachePathForIconUrl(iconUrl)));
    }

    void exactlyAtTheCap()
    {
        QByteArray bytes = image("png", QSize(16, 16));
        // The cap is inclusive: 65536 bytes are accepted, and the padding behind the image must
        // not disturb the decoding.
        bytes.append(QByteArray(65536 - bytes.size(), '\0'));
        QVERIFY(m_httpRoot.writeFile(QStringLiteral("exact.png"), bytes));
        auto *job = new FavIconRequestJob(QUrl(QStringLiteral("http://exact.example/")), Vexa::ForceReload);
        job->setIconUrl(QUrl(QStringLiteral("http://exact.example/exact.png")));
        QString iconFile;
        QCOMPARE(run(job, &iconFile), 0);
        QVERIFY(!iconFile.isEmpty());
    }

    void onlyHttpIconUrls_data()
    {
        QTest::addColumn<QUrl>("iconUrl");
        QTest::newRow("file") << QUrl(QStringLiteral("file:///etc/passwd"));
        QTest::newRow("data") << QUrl(QStringLiteral("data:image/png;base64,AAAA"));
        QTest::newRow("trash") << QUrl(QStringLiteral("trash:/x.png"));
    }
    void onlyHttpIconUrls()
    {
        QFETCH(QUrl, iconUrl);
        const QUrl page(QStringLiteral("http://scheme.example/"));
        auto *job = new FavIconRequestJob(page, Vexa::ForceReload);
        job->setIconUrl(iconUrl);
        QCOMPARE(run(job), int(Vexa::ERR_UNSUPPORTED_PROTOCOL));
        // The refused URL is not remembered for the page: the lookup still gives the host's
        // default.
        QCOMPARE(FavIconsCache::instance()->iconUrlForUrl(page), QUrl(QStringLiteral("http://scheme.example/favicon.ico")));
    }

    void setIconUrlRecordedWhenFresh()
    {
        const QUrl page(QStringLiteral("http://fresh.example/"));
        const QUrl iconUrl(QStringLiteral("http://cdn.example/fresh.png"));
        FavIconsCache::instance()->ensureCacheExists();
        QFile file(FavIconsCache::instance()->cachePathForIconUrl(iconUrl));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty file written just now is enough, because a fresh icon is neither decoded nor
        // downloaded.
        file.close();
        auto *job = new FavIconRequestJob(page);
        job->setIconUrl(iconUrl);
        QCOMPARE(run(job), 0);
        // Page and icon have different hosts, so this link can't be derived. It has to be recorded
        // even when nothing is downloaded.
        QCOMPARE(FavIconsCache::instance()->iconUrlForUrl(page), iconUrl);
    }
};

// The Q_OBJECT class is declared in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(FavIconRequestJobTest)
#include "faviconrequestjobtest.moc"
