/*
    Makes sure the icon of a web site is in the favicon cache.
*/
#ifndef FAVICONREQUESTJOB_H
#define FAVICONREQUESTJOB_H

#include "vexagui_export.h"

#include "transferjob.h"

#include <vcompositejob.h>

#include <QUrl>

#include <memory>

namespace Vexa {
class FavIconRequestJobPrivate;

/**
 * Downloads the icon of the page @p hostUrl when the cache has none, when
 * the stored one is older than a week, or when a reload is asked for, and
 * stores it as a 16×16 PNG. The job starts by itself on the next turn of
 * the event loop; iconFile() names the stored icon after a success.
 */
class VEXAGUI_EXPORT FavIconRequestJob : public VCompositeJob
{
    Q_OBJECT
public:
    explicit FavIconRequestJob(const QUrl &hostUrl, Vexa::LoadType reload = Vexa::NormalLoad, QObject *parent = nullptr);
    ~FavIconRequestJob() override;

    /// The icon's own URL when the page names one; before the job starts.
    void setIconUrl(const QUrl &iconUrl);
    QString iconFile() const;
    QUrl hostUrl() const;

    void start() override;

private Q_SLOTS:
    void doStart();
    void slotResult(VJob *job) override;

private:
    std::unique_ptr<FavIconRequestJobPrivate> const d;
};
} // namespace Vexa

#endif
