// The preview job against the real "thumbnail" worker process, the
// "imagethumbnail" plug-in, the file worker and the shared thumbnail cache.
#include "previewjob.h"
#include "device.h"
#include "filecopyjob.h"
#include "thumbnailcache_p.h"
#include "transferjob.h"
#include "vconfiggroup.h"
#include "vfileitem.h"
#include "vsharedconfig.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// Watches the sub-jobs a preview job adds (they become its children) and
// takes down what each of them was given at that moment.
class SubjobWatcher : public QObject
{
public:
    struct Request
    {
        QUrl url;
        QMap<QString, QString> metaData;
    };
    QList<Request> thumbnailRequests;
    QList<QUrl> copyDestinations;
    int subjobs = 0;

    explicit SubjobWatcher(QObject *job)
    {
        job->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            ++subjobs;
            if (auto *get = qobject_cast<Vexa::TransferJob *>(child)) {
                thumbnailRequests.append({ get->url(), get->outgoingMetaData() });
            } else if (auto *copy = qobject_cast<Vexa::FileCopyJob *>(child)) {
                copyDestinations.append(copy->destUrl());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Outcome
{
    QList<QPixmap> previews;
    QList<QUrl> previewUrls;
    QList<QUrl> failedUrls;
};

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QString md5Name(const QByteArray &uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QLatin1String(".png");
}
} // namespace

class PreviewJobTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    const QStringList m_plugins { QStringLiteral("directorythumbnail"), QStringLiteral("imagethumbnail") };

    QString writeImage(const QString &name, const QSize &size, Qt::GlobalColor color = Qt::green, const QString &folder = QString())
    {
        const QString path = (folder.isEmpty() ? m_dir.path() : folder) + QLatin1Char('/') + name;
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        if (!image.save(path, "PNG")) {
            return QString();
        }
        return path;
    }

    static QString root()
    {
        return Vexa::ThumbnailCache::thumbnailRoot();
    }

    static QByteArray uriOf(const QString &path)
    {
        return QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()).toEncoded();
    }

    Outcome run(Vexa::PreviewJob *job, SubjobWatcher *watcher = nullptr)
    {
        Outcome outcome;
        connect(job, &Vexa::PreviewJob::gotPreview, this, [&outcome](const VFileItem &item, const QPixmap &pixmap) {
            outcome.previews.append(pixmap);
            outcome.previewUrls.append(item.url());
        });
        connect(job, &Vexa::PreviewJob::failed, this, [&outcome](const VFileItem &item) { outcome.failedUrls.append(item.url()); });
        Q_UNUSED(watcher)
        QSignalSpy done(job, &VJob::result);
        if (!done.wait(60000)) {
            qWarning("the preview job did not end");
        }
        return outcome;
    }

    Outcome preview(const QStringList &paths, const QSize &size, qreal dpr, SubjobWatcher **watcherOut = nullptr, int sequenceIndex = 0)
    {
        VFileItemList items;
        for (const QString &path : paths) {
            items << VFileItem(QUrl::fromLocalFile(path));
        }
        auto *job = Vexa::filePreview(items, size, &m_plugins);
        job->setDevicePixelRatio(dpr);
        job->setSequenceIndex(sequenceIndex);
        auto *watcher = new SubjobWatcher(job);
        watcher->setParent(this);
        if (watcherOut) {
            *watcherOut = watcher;
        }
        return run(job, watcher);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(Vexa::PreviewJob::availablePlugins().contains(QStringLiteral("imagethumbnail")));
    }

    void init()
    {
        QDir(root()).removeRecursively();
        Quarry::Device::resetStorageTable();
    }

    void cacheFolder_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QString>("folder");
        QTest::newRow("200x100 at 1") << QSize(200, 100) << 1.0 << QStringLiteral("large/");
        QTest::newRow("200x100 at 2") << QSize(200, 100) << 2.0 << QStringLiteral("x-large/");
        QTest::newRow("600x600 at 2") << QSize(600, 600) << 2.0 << QString();
        QTest::newRow("100x100 at 1") << QSize(100, 100) << 1.0 << QStringLiteral("normal/");
    }

    void cacheFolder()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, dpr);
        QFETCH(QString, folder);
        const QString path = writeImage(QStringLiteral("a b.png"), QSize(300, 200));
        const Outcome outcome = preview({ path }, size, dpr);
        QCOMPARE(outcome.previews.size(), 1);
        QVERIFY(outcome.failedUrls.isEmpty());

        const QByteArray uri = uriOf(path);
        QVERIFY(uri.endsWith("/a%20b.png"));
        const QString file = root() + folder + md5Name(uri);
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QImage stored;
        QVERIFY(stored.load(file, "PNG"));
        QCOMPARE(stored.text(QStringLiteral("Thumb::URI")), QString::fromLatin1(uri));
        QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
        QCOMPARE(stored.text(QStringLiteral("Thumb::Size")), QString::number(QFileInfo(path).size()));
        QCOMPARE(stored.text(QStringLiteral("Thumb::Mimetype")), QStringLiteral("image/png"));
        QCOMPARE(stored.text(QStringLiteral("Software")), QStringLiteral("Brenvo Thumbnail Generator Images (v1)"));

        // What the cache shows of the user's files is the user's alone.
        QCOMPARE(modeOf(file), mode_t(0600));
        QCOMPARE(modeOf(root()), mode_t(0700));
        QCOMPARE(modeOf(root() + folder), mode_t(0700));
    }

    void existingFoldersBecomePrivate()
    {
        QVERIFY(QDir().mkpath(root() + QStringLiteral("large")));
        QVERIFY(::chmod(QFile::encodeName(root()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(root() + QStringLiteral("large")).constData(), 0755) == 0);
        const QString path = writeImage(QStringLiteral("existing.png"), QSize(300, 200));
        QCOMPARE(preview({ path }, QSize(256, 256), 1).previews.size(), 1);
        QCOMPARE(modeOf(root()), mode_t(0700));
        QCOMPARE(modeOf(root() + QStringLiteral("large")), mode_t(0700));
    }

    void requestMetaData_data()
    {
        QTest::addColumn<int>("sequenceIndex");
        QTest::newRow("normal preview") << 0;
        QTest::newRow("frame 3") << 3;
    }

    void requestMetaData()
    {
        QFETCH(int, sequenceIndex);
        const QString path = writeImage(QStringLiteral("meta.png"), QSize(400, 300));
        SubjobWatcher *watcher = nullptr;
        const Outcome outcome = preview({ path }, QSize(200, 100), 2, &watcher, sequenceIndex);
        QCOMPARE(outcome.previews.size(), 1);
        QCOMPARE(watcher->thumbnailRequests.size(), 1);
        const SubjobWatcher::Request &request = watcher->thumbnailRequests.first();
        QCOMPARE(request.url.scheme(), QStringLiteral("thumbnail"));
        QCOMPARE(request.url.path(), path);
        const QMap<QString, QString> &m = request.metaData;
        QCOMPARE(m.value(QStringLiteral("mimeType")), QStringLiteral("image/png"));
        QCOMPARE(m.value(QStringLiteral("devicePixelRatio")), QStringLiteral("2"));
        QCOMPARE(m.value(QStringLiteral("cache")), QStringLiteral("1"));
        QCOMPARE(m.value(QStringLiteral("enabledPlugins")), QStringLiteral("directorythumbnail,imagethumbnail"));
        const QList<VPluginMetaData> plugins = Vexa::PreviewJob::availableThumbnailerPlugins();
        const auto plugin
            = std::find_if(plugins.begin(), plugins.end(), [](const VPluginMetaData &p) { return p.pluginId() == QLatin1String("imagethumbnail"); });
        QCOMPARE(m.value(QStringLiteral("plugin")), plugin->fileName());

        const QString cacheFile = root() + QStringLiteral("x-large/") + md5Name(uriOf(path));
        if (sequenceIndex == 0) {
            QCOMPARE(m.value(QStringLiteral("width")), QStringLiteral("256"));
            QCOMPARE(m.value(QStringLiteral("height")), QStringLiteral("256"));
            QVERIFY(!m.contains(QStringLiteral("sequence-index")));
            QVERIFY(QFile::exists(cacheFile));
        } else {
            // A frame is not meant for the cache: the size asked for goes out, and nothing is stored.
            QCOMPARE(m.value(QStringLiteral("width")), QStringLiteral("200"));
            QCOMPARE(m.value(QStringLiteral("height")), QStringLiteral("100"));
            QCOMPARE(m.value(QStringLiteral("sequence-index")), QString::number(sequenceIndex));
            QVERIFY(!QFile::exists(cacheFile));
        }
    }

    void cachedThumbnailIsUsedUntilTheFileChanges()
    {
        const QString path = writeImage(QStringLiteral("touch.png"), QSize(300, 300));
        SubjobWatcher *watcher = nullptr;
        QCOMPARE(preview({ path }, QSize(128, 128), 1, &watcher).previews.size(), 1);
        QCOMPARE(watcher->thumbnailRequests.size(), 1);

        const Outcome cached = preview({ path }, QSize(128, 128), 1, &watcher);
        QCOMPARE(cached.previews.size(), 1);
        QCOMPARE(watcher->thumbnailRequests.size(), 0);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QFileInfo(path).lastModified().addSecs(-100), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(preview({ path }, QSize(128, 128), 1, &watcher).previews.size(), 1);
        QCOMPARE(watcher->thumbnailRequests.size(), 1);
    }

    void storedThumbnailValidity_data()
    {
        QTest::addColumn<QString>("software");
        QTest::addColumn<bool>("withSize");
        QTest::addColumn<bool>("used");
        QTest::newRow("same version") << QStringLiteral("Brenvo Thumbnail Generator Images (v1)") << true << true;
        QTest::newRow("older version") << QStringLiteral("Brenvo Thumbnail Generator Images (v0)") << true << false;
        QTest::newRow("no version") << QStringLiteral("Brenvo Thumbnail Generator Images") << true << false;
        QTest::newRow("foreign software") << QStringLiteral("Some Other Thumbnailer 3.2") << true << true;
        QTest::newRow("no software") << QString() << true << true;
        QTest::newRow("no Thumb::Size") << QStringLiteral("Brenvo Thumbnail Generator Images (v1)") << false << true;
    }

    void storedThumbnailValidity()
    {
        QFETCH(QString, software);
        QFETCH(bool, withSize);
        QFETCH(bool, used);
        const QString path = writeImage(QStringLiteral("planted.png"), QSize(300, 300), Qt::green);
        const QByteArray uri = uriOf(path);
        QVERIFY(QDir().mkpath(root() + QStringLiteral("normal")));
        QImage planted(16, 16, QImage::Format_RGB32);
        planted.fill(Qt::red);
        planted.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
        planted.setText(QStringLiteral("Thumb::MTime"), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
        if (withSize) {
            planted.setText(QStringLiteral("Thumb::Size"), QString::number(QFileInfo(path).size()));
        }
        if (!software.isEmpty()) {
            planted.setText(QStringLiteral("Software"), software);
        }
        QVERIFY(planted.save(root() + QStringLiteral("normal/") + md5Name(uri), "PNG"));

        SubjobWatcher *watcher = nullptr;
        const Outcome outcome = preview({ path }, QSize(128, 128), 1, &watcher);
        QCOMPARE(outcome.previews.size(), 1);
        const QImage shown = outcome.previews.first().toImage();
        QCOMPARE(watcher->thumbnailRequests.isEmpty(), used);
        QCOMPARE(shown.pixelColor(0, 0) == QColor(Qt::red), used);
    }

    void scaling_data()
    {
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("512x512 shrinks") << QSize(512, 512) << QSize(128, 128);
        QTest::newRow("100x50 stays") << QSize(100, 50) << QSize(100, 50);
        QTest::newRow("400x100 keeps its aspect") << QSize(400, 100) << QSize(128, 32);
    }

    void scaling()
    {
        QFETCH(QSize, imageSize);
        QFETCH(QSize, expected);
        const QString path = writeImage(QStringLiteral("scale.png"), imageSize);
        const Outcome outcome = preview({ path }, QSize(128, 128), 1);
        QCOMPARE(outcome.previews.size(), 1);
        QCOMPARE(outcome.previews.first().size(), expected);
    }

    void thumbnailsOfThumbnailsAreNotStored_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("in a size folder") << QStringLiteral("normal");
        QTest::newRow("straight in the root") << QString();
    }

    void thumbnailsOfThumbnailsAreNotStored()
    {
        QFETCH(QString, folder);
        const QString where = root() + folder;
        QVERIFY(QDir().mkpath(where));
        const QString path = writeImage(QStringLiteral("inside.png"), QSize(300, 300), Qt::green, QDir::cleanPath(where));
        const QStringList before = QDir(root() + QStringLiteral("normal")).entryList(QDir::Files);
        SubjobWatcher *watcher = nullptr;
        const Outcome outcome = preview({ path }, QSize(128, 128), 1, &watcher);
        QCOMPARE(outcome.previews.size(), 1);
        QCOMPARE(watcher->thumbnailRequests.size(), 1);
        QCOMPARE(QDir(root() + QStringLiteral("normal")).entryList(QDir::Files), before);
    }

    void noPluginFailsBeforeAnySubjob()
    {
        const QString path = m_dir.path() + QStringLiteral("/plain.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text");
        file.close();
        const QString image = writeImage(QStringLiteral("after.png"), QSize(50, 50));
        VFileItemList items { VFileItem(QUrl::fromLocalFile(path)), VFileItem(QUrl::fromLocalFile(image)) };
        auto *job = Vexa::filePreview(items, QSize(128, 128), &m_plugins);
        SubjobWatcher watcher(job);
        int subjobsAtFailure = -1;
        connect(job, &Vexa::PreviewJob::failed, this, [&](const VFileItem &item) {
            QCOMPARE(item.url(), QUrl::fromLocalFile(path));
            subjobsAtFailure = watcher.subjobs;
        });
        const Outcome outcome = run(job);
        QCOMPARE(subjobsAtFailure, 0);
        QCOMPARE(outcome.failedUrls, QList<QUrl> { QUrl::fromLocalFile(path) });
        QCOMPARE(outcome.previewUrls, QList<QUrl> { QUrl::fromLocalFile(image) });
    }

    void emptyListEndsWithoutSignals()
    {
        const Outcome outcome = preview({}, QSize(128, 128), 1);
        QVERIFY(outcome.previews.isEmpty());
        QVERIFY(outcome.failedUrls.isEmpty());
    }

    void scaleOnlyNeverTouchesTheCache_data()
    {
        QTest::addColumn<int>("scaleType");
        QTest::newRow("ScaleOnly") << int(Vexa::PreviewJob::ScaleOnly);
        QTest::newRow("ScaleNone") << int(Vexa::PreviewJob::ScaleNone);
    }

    void scaleOnlyNeverTouchesTheCache()
    {
        QFETCH(int, scaleType);
        const QString path = writeImage(QStringLiteral("nocache.png"), QSize(300, 300));
        auto *job = Vexa::filePreview({ VFileItem(QUrl::fromLocalFile(path)) }, QSize(100, 100), &m_plugins);
        job->setScaleType(Vexa::PreviewJob::ScaleType(scaleType));
        QCOMPARE(int(job->scaleType()), scaleType);
        const Outcome outcome = run(job);
        QCOMPARE(outcome.previews.size(), 1);
        QCOMPARE(outcome.previews.first().size(), QSize(100, 100));
        QVERIFY(!QDir(root()).exists());
    }

    // The storage decision belongs to the device an item lies on: that a
    // file beside the cache may be stored says nothing of a file on an
    // encrypted volume.
    void encryptedStorage_data()
    {
        QTest::addColumn<bool>("unencryptedFirst");
        QTest::newRow("encrypted alone") << false;
        QTest::newRow("after a file on the cache's device") << true;
    }

    void encryptedStorage()
    {
        QFETCH(bool, unencryptedFirst);
        struct stat shm
        {
        };
        struct stat home
        {
        };
        QTemporaryDir encrypted(QStringLiteral("/dev/shm/vexa-preview-XXXXXX"));
        if (!encrypted.isValid() || ::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(QDir::homePath()).constData(), &home) != 0
            || shm.st_dev == home.st_dev) {
            QSKIP("needs a writable /dev/shm on another device than the home folder");
        }
        Quarry::Device::setStorageTable({ { QStringLiteral("/"), false }, { encrypted.path(), true } });
        const QString secret = writeImage(QStringLiteral("secret.png"), QSize(200, 200), Qt::green, encrypted.path());
        const QString plain = writeImage(QStringLiteral("plain.png"), QSize(200, 200));
        QStringList paths { secret };
        if (unencryptedFirst) {
            paths.prepend(plain);
        }
        SubjobWatcher *watcher = nullptr;
        const Outcome outcome = preview(paths, QSize(128, 128), 1, &watcher);
        QCOMPARE(outcome.previews.size(), paths.size());
        QVERIFY(!QFile::exists(root() + QStringLiteral("normal/") + md5Name(uriOf(secret))));
        QCOMPARE(watcher->thumbnailRequests.last().metaData.value(QStringLiteral("cache")), QStringLiteral("0"));
        if (unencryptedFirst) {
            QVERIFY(QFile::exists(root() + QStringLiteral("normal/") + md5Name(uriOf(plain))));
            QCOMPARE(watcher->thumbnailRequests.first().metaData.value(QStringLiteral("cache")), QStringLiteral("1"));
        }
    }

    void remoteItemIsDownloadedAndTheCopyRemoved()
    {
        // A text image format, so that the test worker can serve it.
        const QString ppm = QStringLiteral("P3 2 2 255 255 0 0 255 0 0 255 0 0 255 0 0");
        QUrl url(QStringLiteral("vexatest:/remote/pic.ppm"));
        url.setQuery(QStringLiteral("data=") + QString::fromLatin1(QUrl::toPercentEncoding(ppm)));
        VFileItem item(url, QStringLiteral("image/x-portable-pixmap"), 0100644);
        auto *job = Vexa::filePreview({ item }, QSize(64, 64), &m_plugins);
        SubjobWatcher watcher(job);
        const Outcome outcome = run(job);
        QCOMPARE(outcome.previews.size(), 1);
        QCOMPARE(outcome.previews.first().size(), QSize(2, 2));
        QCOMPARE(watcher.copyDestinations.size(), 1);
        const QString temp = watcher.copyDestinations.first().toLocalFile();
        QVERIFY(temp.endsWith(QLatin1String(".ppm")));
        QVERIFY(!QFile::exists(temp));
        QVERIFY(!QDir(root()).exists(QStringLiteral("normal")) || QDir(root() + QStringLiteral("normal")).isEmpty());
    }

    void suffixOfRemoteNameIsSanitised()
    {
        Vexa::UDSEntry entry;
        entry.fastInsert(Vexa::UDSEntry::UDS_NAME, QStringLiteral("evil.XXXXXX/../../x y"));
        entry.fastInsert(Vexa::UDSEntry::UDS_FILE_TYPE, 0100000);
        entry.fastInsert(Vexa::UDSEntry::UDS_MIME_TYPE, QStringLiteral("image/png"));
        entry.fastInsert(Vexa::UDSEntry::UDS_URL, QStringLiteral("vexatest:/remote/evil?data=x&delay=200"));
        VFileItem item(entry, QUrl(QStringLiteral("vexatest:/remote/evil?data=x&delay=200")));
        auto *job = Vexa::filePreview({ item }, QSize(64, 64), &m_plugins);
        SubjobWatcher watcher(job);
        const Outcome outcome = run(job);
        QCOMPARE(outcome.failedUrls.size(), 1);
        QCOMPARE(watcher.copyDestinations.size(), 1);
        const QString temp = watcher.copyDestinations.first().toLocalFile();
        QCOMPARE(QFileInfo(temp).absolutePath(), QDir::tempPath());
        QVERIFY2(!temp.contains(QLatin1String("XXXXXX")) && !temp.contains(QLatin1Char(' ')), qPrintable(temp));
        QVERIFY(!QFile::exists(temp));
    }

    void temporaryCopyIsRemoved_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("kill") << QStringLiteral("kill");
        QTest::newRow("removeItem") << QStringLiteral("removeItem");
        QTest::newRow("destroy") << QStringLiteral("destroy");
    }

    void temporaryCopyIsRemoved()
    {
        QFETCH(QString, how);
        const QUrl url(QStringLiteral("vexatest:/remote/slow.png?data=x&delay=1500"));
        VFileItem item(url, QStringLiteral("image/png"), 0100644);
        QPointer<Vexa::PreviewJob> job = Vexa::filePreview({ item }, QSize(64, 64), &m_plugins);
        job->setAutoDelete(how != QLatin1String("destroy"));
        SubjobWatcher watcher(job);
        QList<QUrl> failed;
        connect(job, &Vexa::PreviewJob::failed, this, [&failed](const VFileItem &i) { failed << i.url(); });
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.copyDestinations.isEmpty(), 30000);
        const QString temp = watcher.copyDestinations.first().toLocalFile();
        QVERIFY(QFile::exists(temp));
        if (how == QLatin1String("kill")) {
            QVERIFY(job->kill(VJob::Quietly));
        } else if (how == QLatin1String("removeItem")) {
            QSignalSpy done(job, &VJob::result);
            job->removeItem(url);
            QVERIFY(done.count() == 1 || done.wait(10000));
            QCOMPARE(failed, QList<QUrl> { url });
        } else {
            delete job;
        }
        QVERIFY(!QFile::exists(temp));
        QVERIFY(!QFile::exists(temp + QLatin1String(".part")));
        QTRY_VERIFY(job.isNull() || how == QLatin1String("destroy"));
    }

    void sizeLimits_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("ignoreSize");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("local above MaximumSize") << false << false << false;
        QTest::newRow("local above MaximumSize, sizes ignored") << false << true << true;
        QTest::newRow("remote above MaximumRemoteSize") << true << false << false;
        QTest::newRow("remote above MaximumRemoteSize, sizes ignored") << true << true << true;
    }

    void sizeLimits()
    {
        QFETCH(bool, remote);
        QFETCH(bool, ignoreSize);
        QFETCH(bool, goesOn);
        const VSharedConfig::Ptr config = VSharedConfig::openConfig();
        VConfigGroup group(config, QStringLiteral("PreviewSettings"));
        group.writeEntry("MaximumSize", 10ULL);
        VFileItem item;
        if (remote) {
            item = VFileItem(QUrl(QStringLiteral("vexatest:/remote/big.png?size=5&data=xxxxx")), QStringLiteral("image/png"), 0100644);
        } else {
            item = VFileItem(QUrl::fromLocalFile(writeImage(QStringLiteral("big.png"), QSize(64, 64))));
        }
        auto *job = Vexa::filePreview({ item }, QSize(32, 32), &m_plugins);
        job->setIgnoreMaximumSize(ignoreSize);
        SubjobWatcher watcher(job);
        const Outcome outcome = run(job);
        group.deleteEntry("MaximumSize");
        // One stat, and then either nothing or the work on the item.
        QCOMPARE(watcher.subjobs > 1, goesOn);
        if (!remote) {
            QCOMPARE(outcome.previews.size(), goesOn ? 1 : 0);
        }
        QCOMPARE(outcome.failedUrls.size(), outcome.previews.isEmpty() ? 1 : 0);
    }

    void removingAPendingItemIsSilent()
    {
        const QString first = writeImage(QStringLiteral("first.png"), QSize(20, 20));
        const QString second = writeImage(QStringLiteral("second.png"), QSize(20, 20));
        auto *job = Vexa::filePreview({ VFileItem(QUrl::fromLocalFile(first)), VFileItem(QUrl::fromLocalFile(second)) }, QSize(32, 32), &m_plugins);
        connect(job, &Vexa::PreviewJob::gotPreview, job, [job, second] { job->removeItem(QUrl::fromLocalFile(second)); });
        const Outcome outcome = run(job);
        QCOMPARE(outcome.previewUrls, QList<QUrl> { QUrl::fromLocalFile(first) });
        QVERIFY(outcome.failedUrls.isEmpty());
    }

    // The receiver of a preview takes its item out of the job: that item is
    // done, and every other item still ends in exactly one signal, whatever
    // other receivers the preview has before or after it.
    void removingTheCurrentItemFromItsPreview_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("removerFirst");
        QTest::newRow("rendered, removed before the others see it") << false << true;
        QTest::newRow("rendered, removed after the others saw it") << false << false;
        QTest::newRow("from the cache, removed before the others see it") << true << true;
        QTest::newRow("from the cache, removed after the others saw it") << true << false;
    }

    void removingTheCurrentItemFromItsPreview()
    {
        QFETCH(bool, cached);
        QFETCH(bool, removerFirst);
        const QString shown = writeImage(QStringLiteral("shown.png"), QSize(40, 40));
        const QString missing = m_dir.path() + QStringLiteral("/missing.png");
        QVERIFY(!QFile::exists(missing));
        if (cached) {
            QCOMPARE(preview({ shown }, QSize(128, 128), 1).previews.size(), 1);
        }
        auto *job = Vexa::filePreview({ VFileItem(QUrl::fromLocalFile(shown)), VFileItem(QUrl::fromLocalFile(missing)) }, QSize(128, 128), &m_plugins);
        SubjobWatcher watcher(job);
        const auto remover = [job](const VFileItem &item) { job->removeItem(item.url()); };
        if (removerFirst) {
            connect(job, &Vexa::PreviewJob::gotPreview, job, remover);
        }
        QStringList events;
        connect(job, &Vexa::PreviewJob::gotPreview, this, [&events](const VFileItem &item) { events << QStringLiteral("gotPreview ") + item.name(); });
        connect(job, &Vexa::PreviewJob::failed, this, [&events](const VFileItem &item) { events << QStringLiteral("failed ") + item.name(); });
        if (!removerFirst) {
            connect(job, &Vexa::PreviewJob::gotPreview, job, remover);
        }
        QSignalSpy done(job, &VJob::result);
        QVERIFY(done.wait(60000));
        QCOMPARE(events, (QStringList { QStringLiteral("gotPreview shown.png"), QStringLiteral("failed missing.png") }));
        // The cache answered without the worker, or it did not.
        QCOMPARE(watcher.thumbnailRequests.size(), cached ? 0 : 1);
    }

    void remotePluginGetsNoPassword()
    {
        const QUrl url(QStringLiteral("vexatest://user:secret@host/remote/file.tst"));
        VFileItem item(url, QStringLiteral("text/plain"), 0100644);
        // Not among the enabled plug-ins: declaring the protocol is enough.
        auto *job = Vexa::filePreview({ item }, QSize(32, 32), &m_plugins);
        SubjobWatcher watcher(job);
        const Outcome outcome = run(job);
        QCOMPARE(watcher.thumbnailRequests.size(), 1);
        const QString path = watcher.thumbnailRequests.first().url.path();
        QVERIFY2(!path.contains(QLatin1String("secret")), qPrintable(path));
        QCOMPARE(path, QStringLiteral("vexatest://user@host/remote/file.tst"));
        QVERIFY(watcher.copyDestinations.isEmpty());
        QCOMPARE(outcome.previews.size(), 1);
        QCOMPARE(outcome.previews.first().toImage().pixelColor(0, 0), QColor(Qt::blue));
    }

    // By the scheme first, then the exact type, its ancestors nearest first,
    // and last the "major/*" wildcard, among the enabled plug-ins only.
    void pluginChoice_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QColor>("colour");
        const QString image = QStringLiteral("imagethumbnail");
        const QString text = QStringLiteral("testthumbnail");
        const QString wild = QStringLiteral("testwildthumbnail");
        QTest::newRow("exact type before the wildcard") << QStringLiteral("a.png") << QStringList { wild, image } << image << QColor(Qt::green);
        QTest::newRow("by an ancestor") << QStringLiteral("a.c") << QStringList { image, text } << text << QColor(Qt::blue);
        QTest::newRow("by the wildcard") << QStringLiteral("a.svg") << QStringList { image, wild } << wild << QColor(Qt::yellow);
        QTest::newRow("ancestor before the wildcard") << QStringLiteral("b.svg") << QStringList { wild, text } << text << QColor(Qt::blue);
        QTest::newRow("wildcard of another major type") << QStringLiteral("b.c") << QStringList { wild } << QString() << QColor();
    }

    void pluginChoice()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, enabled);
        QFETCH(QString, plugin);
        QFETCH(QColor, colour);
        QString path;
        if (fileName.endsWith(QLatin1String(".png"))) {
            path = writeImage(fileName, QSize(20, 20));
        } else {
            path = m_dir.path() + QLatin1Char('/') + fileName;
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileName.endsWith(QLatin1String(".svg")) ? QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>\n")
                                                                : QByteArrayLiteral("int main() { return 0; }\n"));
        }
        auto *job = Vexa::filePreview({ VFileItem(QUrl::fromLocalFile(path)) }, QSize(16, 16), &enabled);
        SubjobWatcher watcher(job);
        const Outcome outcome = run(job);
        if (plugin.isEmpty()) {
            QCOMPARE(watcher.subjobs, 0);
            QCOMPARE(outcome.failedUrls, QList<QUrl> { QUrl::fromLocalFile(path) });
            return;
        }
        QCOMPARE(watcher.thumbnailRequests.size(), 1);
        const QList<VPluginMetaData> plugins = Vexa::PreviewJob::availableThumbnailerPlugins();
        const auto chosen = std::find_if(plugins.begin(), plugins.end(), [&plugin](const VPluginMetaData &p) { return p.pluginId() == plugin; });
        QVERIFY(chosen != plugins.end());
        QCOMPARE(watcher.thumbnailRequests.first().metaData.value(QStringLiteral("plugin")), chosen->fileName());
        QCOMPARE(outcome.previews.size(), 1);
        QCOMPARE(outcome.previews.first().toImage().pixelColor(0, 0), colour);
    }

    // A plug-in that knows no frames answers every frame with its normal
    // thumbnail: the cache is read, though a frame is never written to it.
    void framesReadTheCacheOfPluginsWithoutSequences()
    {
        const QString path = writeImage(QStringLiteral("frames.png"), QSize(300, 300));
        SubjobWatcher *watcher = nullptr;
        QCOMPARE(preview({ path }, QSize(128, 128), 1, &watcher).previews.size(), 1);
        QCOMPARE(watcher->thumbnailRequests.size(), 1);
        const QString cacheFile = root() + QStringLiteral("normal/") + md5Name(uriOf(path));
        QVERIFY(QFile::exists(cacheFile));
        const QDateTime written = QFileInfo(cacheFile).lastModified();

        const Outcome frame = preview({ path }, QSize(128, 128), 1, &watcher, 3);
        QCOMPARE(frame.previews.size(), 1);
        QCOMPARE(watcher->thumbnailRequests.size(), 0);
        QCOMPARE(QFileInfo(cacheFile).lastModified(), written);
    }
};

QTEST_MAIN(PreviewJobTest)
#include "previewjobtest.moc"
