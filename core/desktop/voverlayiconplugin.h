/*
    The base of plug-ins that add overlay icons to the icons of URLs.
*/
#ifndef VOVERLAYICONPLUGIN_H
#define VOVERLAYICONPLUGIN_H

#include "vexacore_export.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

/**
 * A plug-in that knows emblems for URLs (a version-control state, a sync
 * state, ...). The host asks overlaysForUrl() for the emblems of a URL and
 * listens to overlaysChanged() for later changes. The library itself loads
 * no such plug-ins.
 */
class VEXACORE_EXPORT VOverlayIconPlugin : public QObject
{
    Q_OBJECT

public:
    explicit VOverlayIconPlugin(QObject *parent = nullptr);
    ~VOverlayIconPlugin() override;

    /// The icon names of the emblems to draw over the icon of @p url.
    virtual QStringList overlaysForUrl(const QUrl &url) = 0;

Q_SIGNALS:
    /// The emblems of @p url are now @p overlays.
    void overlaysChanged(const QUrl &url, const QStringList &overlays);
};

#endif
