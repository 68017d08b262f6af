/*
    A job that decides how to open one URL and opens it.
*/
#ifndef OPENURLJOB_H
#define OPENURLJOB_H

#include "vcompositejob.h"
#include "vexagui_export.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

/// Set by an application to ignore the registered web-browser handlers and use "BrowserApplication".
extern VEXAGUI_EXPORT bool openurljob_force_use_browserapp_brenvoglobals;

namespace Vexa {
class OpenUrlJobPrivate;

/**
 * Opens a URL as its scheme and MIME type call for: web URLs in the
 * browser, schemes with a handler through it, link entries by following
 * them, application entries, scripts and programs by running them (when
 * allowed), anything else with the preferred application or the
 * application the user picks. Applications and programs are started by
 * sub-jobs; the user is asked only through the question handlers.
 */
class VEXAGUI_EXPORT OpenUrlJob : public VCompositeJob
{
    Q_OBJECT

public:
    explicit OpenUrlJob(const QUrl &url, QObject *parent = nullptr);
    /// Dispatches on @p mimeType without looking the type up.
    OpenUrlJob(const QUrl &url, const QString &mimeType, QObject *parent = nullptr);
    ~OpenUrlJob() override;

    void setDeleteTemporaryFile(bool b);
    void setSuggestedFileName(const QString &suggestedFileName);
    void setStartupId(const QByteArray &startupId);
    void setRunExecutables(bool allow);
    void setShowOpenOrExecuteDialog(bool b);
    void setEnableExternalBrowser(bool b);
    void setFollowRedirections(bool b);

    void start() override;

    /// A local, executable file whose type is a program or a script.
    static bool isExecutableFile(const QUrl &url, const QString &mimetypeString);

Q_SIGNALS:
    /// Before anything is opened; a receiver may kill the job to stop it.
    void mimeTypeFound(const QString &mimeType);

protected:
    bool doKill() override;

private Q_SLOTS:
    void slotResult(VJob *job) override;

private:
    friend class OpenUrlJobPrivate;
    std::unique_ptr<OpenUrlJobPrivate> const d;
};
} // namespace Vexa

#endif
