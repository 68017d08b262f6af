#ifndef VJOB_P_H
#define VJOB_P_H

#include "vjob.h"

#include <QPointer>

#include <array>

class QEventLoop;

class VJobPrivate
{
public:
    VJobPrivate() = default;
    virtual ~VJobPrivate() = default;

    // Ends the job once: finished(), then result() when asked, then the
    // deferred deletion. Safe against slots that delete or kill the job.
    void finishJob(bool emitResult);

    VJob *q_ptr = nullptr;
    QPointer<VJobUiDelegate> uiDelegate;
    QString errorText;
    int error = VJob::NoError;
    VJob::Unit progressUnit = VJob::Bytes;
    std::array<qulonglong, VJob::UnitsCount> processedAmount {};
    std::array<qulonglong, VJob::UnitsCount> totalAmount {};
    unsigned long percentage = 0;
    QEventLoop *eventLoop = nullptr;
    VJob::Capabilities capabilities = VJob::NoCapabilities;
    bool suspended = false;
    bool isAutoDelete = true;
    bool isFinished = false;
    bool finishedNotificationHidden = false;

    Q_DECLARE_PUBLIC(VJob)
};

#endif
