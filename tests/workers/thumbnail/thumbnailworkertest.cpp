/*
    The "thumbnail" worker asked for the thumbnail of a local file: it renders
    regular files and refuses, without waiting, whatever else stands at the
    path by the time it looks.
*/
#include "errorcode.h"
#include "jobtesthelpers.h"
#include "recordingjob.h"
#include "transferjob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using VexaTest::owned;
using VexaTest::runToEnd;

class ThumbnailWorkerTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    void cleanup()
    {
        QVERIFY(VexaTest::resetSchedulerAndWait());
    }

    void localFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("image") << QStringLiteral("image") << 0;
        // A file replaced by a pipe after the job looked at it: opening it for
        // reading would wait for a writer for ever.
        QTest::newRow("pipe") << QStringLiteral("pipe") << int(Vexa::ERR_CANNOT_OPEN_FOR_READING);
        QTest::newRow("folder") << QStringLiteral("folder") << int(Vexa::ERR_CANNOT_OPEN_FOR_READING);
        QTest::newRow("missing") << QStringLiteral("missing") << int(Vexa::ERR_DOES_NOT_EXIST);
    }

    void localFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        const QString path = m_dir.filePath(kind + QStringLiteral(".png"));
        if (kind == QLatin1String("image")) {
            QImage image(64, 32, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QVERIFY(image.save(path, "PNG"));
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        }

        QUrl url;
        url.setScheme(QStringLiteral("thumbnail"));
        url.setPath(path);
        auto job = owned(Vexa::get(url, Vexa::NoReload, Vexa::HideProgress));
        job->addMetaData(QStringLiteral("mimeType"), QStringLiteral("image/png"));
        job->addMetaData(QStringLiteral("width"), QStringLiteral("128"));
        job->addMetaData(QStringLiteral("height"), QStringLiteral("128"));
        job->addMetaData(QStringLiteral("plugin"), QStringLiteral(VEXA_PLUGIN_OUTPUT_DIR "/vx6/thumbcreator/imagethumbnail.so"));
        QByteArray reply;
        connect(job.get(), &Vexa::TransferJob::data, this, [&reply](Vexa::Job *, const QByteArray &data) { reply += data; });
        int result = runToEnd(job.get());
        if (result == -1 && kind == QLatin1String("pipe")) {
            // The worker hangs in open(): a writer lets it go, so that the
            // test ends; the hang is the failure.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
            }
            runToEnd(job.get());
            QFAIL("the worker waited for a writer of the pipe");
        }
        QCOMPARE(result, error);
        if (error == 0) {
            QVERIFY(!reply.isEmpty());
        } else {
            QCOMPARE(job->errorText(), path);
            QVERIFY(reply.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(ThumbnailWorkerTest)

#include "thumbnailworkertest.moc"
