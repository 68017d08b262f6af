/*
    The private part of the preview job.
*/
#ifndef VEXA_PREVIEWJOB_P_H
#define VEXA_PREVIEWJOB_P_H

#include "previewjob.h"
#include "statjob.h"
#include <VexaCore/private/job_p.h>

#include <QHash>
#include <QImage>
#include <QMap>
#include <QPointer>

namespace Vexa {
class PreviewJobPrivate : public JobPrivate
{
public:
    PreviewJobPrivate(const VFileItemList &items, const QSize &size);
    ~PreviewJobPrivate() override;

    enum State
    {
        StatItem = 0,
        CopyToTemp = 1,
        CreateThumb = 2,
        DeviceInfo = 3,
    };

    enum CachePolicy
    {
        Prevent = 0,
        Allow = 1,
        Unknown = 2,
    };

    struct PreviewItem
    {
        VFileItem item;
        VPluginMetaData plugin;
    };

    void startPreview();
    void determineNextFile();
    void statDone(StatJob *job);
    /// Whether a valid thumbnail of the current item was found (and emitted).
    bool lookUpCache();
    void getOrCreateThumbnail();
    void createThumbnail(const QString &path);
    void thumbnailData(Job *job, const QByteArray &data);
    void emitPreview(const QImage &image);
    void storeThumbnail(const QImage &image);
    void cleanupTempFile();
    void deviceInfoDone(StatJob *job);

    /// The storage decision for the current item; Unknown while a device lookup runs.
    CachePolicy cachePolicyFor(const QString &localPath);
    /// The device id of @p folder; -1 while its lookup runs.
    qint64 deviceIdFor(const QString &folder);
    CachePolicy checkStorage(const QString &path) const;
    bool isInThumbnailRoot(const VFileItem &item) const;
    bool pluginCaches(const VPluginMetaData &plugin) const;

    State m_state = StatItem;
    VFileItemList m_initialItems;
    QStringList m_enabledPlugins;
    QHash<QString, QStringList> m_remoteProtocolPlugins;
    QList<PreviewItem> m_items;
    PreviewItem m_currentItem;
    qint64 m_mtime = 0;
    quint64 m_size = 0;
    QString m_cacheFolder;
    QByteArray m_cacheKey;
    QString m_cacheFileName;
    int m_width;
    int m_height;
    short m_cacheSize = 0;
    bool m_scale = true;
    bool m_save = true;
    bool m_ignoreMaximumSize = false;
    int m_sequenceIndex = 0;
    bool m_succeeded = false;
    QString m_tempName;
    quint64 m_maximumLocalSize = 0;
    quint64 m_maximumRemoteSize = 0;
    bool m_enableRemoteFolderThumbnail = false;
    QString m_thumbRoot;
    QMap<QString, QString> m_thumbnailWorkerMetaData;
    qreal m_devicePixelRatio;
    qint64 m_currentDeviceId = 0;
    QMap<QString, qint64> m_deviceIds;
    // Remembered per device: a decision for one storage says nothing about another.
    QHash<qint64, CachePolicy> m_devicePolicies;
    // The decision for the item being rendered, which alone may let its thumbnail be stored.
    CachePolicy m_currentPolicy = Prevent;
    // The folder whose device id the running DeviceInfo stat is after.
    QString m_deviceLookupPath;

    static qreal s_defaultDevicePixelRatio;

    Q_DECLARE_PUBLIC(PreviewJob)
};
} // namespace Vexa

#endif
