/*
 * Holds the state behind the application launcher job: the service to run, the URLs, and the
 * runners and process ids kept for the launch. A null service is accepted and leaves the entry
 * path empty. q points back to the job, which owns this object.
 */
#ifndef APPLICATIONLAUNCHERJOB_P_H
#define APPLICATIONLAUNCHERJOB_P_H

#include "applicationlauncherjob.h"
#include "promptqueue_p.h"
#include "vprocessrunner.h"

#include <QPointer>

namespace Vexa {
class ApplicationLauncherJobPrivate
{
public:
    explicit ApplicationLauncherJobPrivate(ApplicationLauncherJob *job, const VService::Ptr &service)
        : m_service(service)
        , q(job)
    {
        if (service) {
            m_serviceEntryPath = service->entryPath();
        }
    }

    void fail(int code, const QString &text = QString());
    void checkTrust();
    void startProcesses();
    void connectRunner(VProcessRunner *runner);
    void askForApplication();
    void promptForApplication();
    void setExec(const QString &exec);

    VService::Ptr m_service;
    QString m_serviceEntryPath;
    QList<QUrl> m_urls;
    ApplicationLauncherJob::RunFlags m_runFlags;
    QString m_suggestedFileName;
    QString m_mimeTypeName;
    QByteArray m_startupId;
    QList<qint64> m_pids;
    // An entry turns null once its runner is deleted, so test each before use.
    QList<QPointer<VProcessRunner>> m_processRunners;
    int m_numProcessesPending = 0;
    ApplicationLauncherJob *q;
    PromptConnections m_prompt;
};
} // namespace Vexa

#endif
