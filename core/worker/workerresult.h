/*
    The outcome of one worker operation.
*/
#ifndef VEXA_WORKERRESULT_H
#define VEXA_WORKERRESULT_H

#include "errorcode.h"
#include "vexacore_export.h"

#include <QString>

#include <memory>

namespace Vexa {
class WorkerResultPrivate;

/**
 * What every operation of a WorkerBase returns: pass, or fail with an error
 * code (ErrorCode) and its text. The worker base turns it into the reply the
 * application waits for.
 */
class VEXACORE_EXPORT WorkerResult
{
public:
    WorkerResult(const WorkerResult &other);
    WorkerResult &operator=(const WorkerResult &other);
    WorkerResult(WorkerResult &&other) noexcept;
    WorkerResult &operator=(WorkerResult &&other) noexcept;
    ~WorkerResult();

    [[nodiscard]] bool success() const;
    [[nodiscard]] int error() const;
    [[nodiscard]] QString errorString() const;

    [[nodiscard]] static WorkerResult fail(int error = ERR_UNKNOWN, const QString &errorString = QString());
    [[nodiscard]] static WorkerResult pass();

private:
    WorkerResult(bool success, int error, const QString &errorString);
    std::unique_ptr<WorkerResultPrivate> d;
};
} // namespace Vexa

#endif
