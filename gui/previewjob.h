/*
    The job that makes preview pixmaps of file items.
*/
#ifndef VEXA_PREVIEWJOB_H
#define VEXA_PREVIEWJOB_H

#include "job.h"
#include "vexagui_export.h"
#include "vfileitem.h"
#include "vfileitemlist.h"
#include "vpluginmetadata.h"

#include <QList>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <QUrl>

namespace Vexa {
class PreviewJobPrivate;

/**
 * Turns file items into preview pixmaps, one item after the other. For each
 * item it picks a thumbnailer plug-in by URL scheme and MIME type, takes a
 * still valid thumbnail from the shared per-user thumbnail cache, and
 * otherwise has the "thumbnail" worker render one (downloading a remote file
 * first when no plug-in reads it in place), storing it in the cache where
 * allowed. Every item that is not removed ends in gotPreview or failed; the
 * job itself never fails. It starts on the next event-loop turn.
 */
class VEXAGUI_EXPORT PreviewJob : public Job
{
    Q_OBJECT

public:
    enum ScaleType
    {
        ScaleNone = 0,
        ScaleOnly = 1,
        /// The default: previews may be read from and written to the cache.
        ScaleAndCache = 2,
    };

    /**
     * Previews of @p items at @p size (logical pixels). Without
     * @p enabledPlugins the plug-ins come from the "PreviewSettings" group,
     * key "Plugins", of the application's configuration.
     */
    PreviewJob(const VFileItemList &items, const QSize &size, const QStringList *enabledPlugins = nullptr);
    ~PreviewJob() override;

    /// Before the job starts; an unknown value is ignored.
    void setScaleType(ScaleType type);
    ScaleType scaleType() const;

    /// Skips the "MaximumSize" and "MaximumRemoteSize" limits.
    void setIgnoreMaximumSize(bool ignoreSize = true);

    /// The frame to ask for; a non-zero frame is never written to the cache.
    void setSequenceIndex(int index);
    int sequenceIndex() const;
    /// From the last reply: the index after which the frames repeat, -1 when unknown.
    float sequenceIndexWraparoundPoint() const;
    /// From the last reply: whether the plug-in renders frame sequences.
    bool handlesSequences() const;

    void setDevicePixelRatio(qreal dpr);
    /// The ratio of jobs made from now on; 1 at first.
    static void setDefaultDevicePixelRatio(qreal dpr);

    /// Drops the item of @p url: a pending one silently, the current one as failed.
    void removeItem(const QUrl &url);

    static QList<VPluginMetaData> availableThumbnailerPlugins();
    static QStringList availablePlugins();
    /// The available plug-ins but "textthumbnail".
    static QStringList defaultPlugins();
    /// The MIME types of all plug-ins, in plug-in order (duplicates stay).
    static QStringList supportedMimeTypes();

Q_SIGNALS:
    void gotPreview(const VFileItem &item, const QPixmap &preview);
    void failed(const VFileItem &item);

protected Q_SLOTS:
    void slotResult(VJob *job) override;

protected:
    bool doKill() override;

private:
    Q_DECLARE_PRIVATE(PreviewJob)
};

/// A new PreviewJob for @p items.
VEXAGUI_EXPORT PreviewJob *filePreview(const VFileItemList &items, const QSize &size, const QStringList *enabledPlugins = nullptr);
} // namespace Vexa

#endif
