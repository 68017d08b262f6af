#include "voverlayiconplugin.h"

#include <QFileInfo>
#include <QHash>

// Marks local files that cannot be written with a lock, and lets the test set
// emblems of its own for any URL.
class TestOverlayPlugin : public VOverlayIconPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vexa.test.VOverlayIconPlugin" FILE "testoverlayplugin.json")

public:
    using VOverlayIconPlugin::VOverlayIconPlugin;

    QStringList overlaysForUrl(const QUrl &url) override
    {
        const auto it = m_overlays.constFind(url);
        if (it != m_overlays.constEnd()) {
            return it.value();
        }
        if (url.isLocalFile()) {
            const QFileInfo info(url.toLocalFile());
            if (info.exists() && !info.isWritable()) {
                return { QStringLiteral("emblem-locked") };
            }
        }
        return {};
    }

    Q_INVOKABLE void setOverlays(const QUrl &url, const QStringList &overlays)
    {
        m_overlays.insert(url, overlays);
        Q_EMIT overlaysChanged(url, overlays);
    }

private:
    QHash<QUrl, QStringList> m_overlays;
};

#include "testoverlayplugin.moc"
