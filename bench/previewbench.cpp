// Previews of 1,000 photos (1920x1080 JPEGs written here) at 256x256 through
// the preview job, the "thumbnail" worker process and the image thumbnailer:
// once with an empty thumbnail cache, once with the cache the first pass
// filled. The warm pass should cost one open and one PNG decode per photo
// and no worker request.
#include "previewjob.h"
#include "transferjob.h"
#include "vfileitem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// Counts the Vexa::TransferJob children that the watched object gains, which here stand for the
// worker requests of a pass. Qt sends ChildAdded at once from setParent(), so the cast succeeds
// just for a job that is fully constructed when it gets its parent; one that hands the parent to
// its QObject constructor is still a plain QObject at that moment.
class RequestCounter : public QObject
{
public:
    int requests = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && qobject_cast<Vexa::TransferJob *>(static_cast<QChildEvent *>(event)->child())) {
            ++requests;
        }
        // Passes the event on, so that counting does not change what the job receives.
        return QObject::eventFilter(watched, event);
    }
};

struct Pass
{
    double seconds = 0;
    int previews = 0;
    int failed = 0;
    int requests = 0;
};

// Runs one preview job over the items and blocks in a local event loop until its result. The
// filter and the connections are in place before the loop starts, so what happens inside it is
// counted.
Pass run(const VFileItemList &items)
{
    const QStringList plugins { QStringLiteral("imagethumbnail") };
    auto *job = Vexa::filePreview(items, QSize(256, 256), &plugins);
    RequestCounter counter;
    job->installEventFilter(&counter);
    Pass pass;
    QObject::connect(job, &Vexa::PreviewJob::gotPreview, [&pass] { ++pass.previews; });
    QObject::connect(job, &Vexa::PreviewJob::failed, [&pass] { ++pass.failed; });
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QObject::connect(job, &VJob::result, &loop, &QEventLoop::quit);
    loop.exec();
    pass.seconds = timer.nsecsElapsed() / 1e9;
    pass.requests = counter.requests;
    return pass;
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Never the user's own cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    // Has to come before QGuiApplication, which picks its platform plugin in the constructor; a
    // value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;

    QTemporaryDir photos;
    std::printf("writing %d photos of 1920x1080 ...\n", count);
    QImage photo(1920, 1080, QImage::Format_RGB32);
    VFileItemList items;
    for (int i = 0; i < count; ++i) {
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, 1920, 1080);
        // Both hues step by a number coprime to 360, so the colour pair repeats after 360 photos:
        // photo 10 starts at hue 10 (370 % 360) and ends at hue 190 (910 % 360).
        gradient.setColorAt(0, QColor::fromHsv(i * 37 % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv(i * 91 % 360, 160, 90));
        painter.fillRect(photo.rect(), gradient);
        // Drawing has to end before the image is saved and before the next turn opens a new
        // painter on it.
        painter.end();
        const QString path = photos.filePath(QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        photo.save(path, "JPEG", 85);
        items << VFileItem(QUrl::fromLocalFile(path));
    }

    const Pass cold = run(items);
    const Pass warm = run(items);
    for (const auto &[name, pass] : { std::pair { "cold", cold }, std::pair { "warm", warm } }) {
        std::printf("%s cache: %d previews, %d failed, %d worker requests, %.2f s, %.1f images/s\n", name, pass.previews, pass.failed, pass.requests,
            pass.seconds, pass.previews / pass.seconds);
    }
    std::printf("warm/cold speed ratio: %.1f\n", cold.seconds / warm.seconds);
    // Success needs a preview for every photo in both passes and no request in the warm one; the
    // speeds do not decide.
    return cold.previews == count && warm.previews == count && warm.requests == 0 ? 0 : 1;
}
