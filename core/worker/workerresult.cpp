/*
 * Carries the outcome of an operation as a flag, a code and a text behind an owned pointer.
 * Results start in pass() or fail(); copies are deep, and the getters accept the null pointer that
 * move construction leaves behind.
 */
#include "workerresult.h"

#include <utility>

namespace Vexa {
class WorkerResultPrivate
{
public:
    bool success;
    int error;
    QString errorString;
};

WorkerResult::WorkerResult(bool success, int error, const QString &errorString)
    : d(new WorkerResultPrivate { success, error, errorString })
{
}

// A moved-from result has no private part: it reads as a failure without
// text, and copying or assigning it stays defined.
WorkerResult::WorkerResult(const WorkerResult &other)
    : d(other.d ? std::make_unique<WorkerResultPrivate>(*other.d) : nullptr)
{
}

WorkerResult &WorkerResult::operator=(const WorkerResult &other)
{
    // Assigning a result to itself would only allocate the same data again.
    if (this != &other) {
        d = other.d ? std::make_unique<WorkerResultPrivate>(*other.d) : nullptr;
    }
    return *this;
}

WorkerResult::WorkerResult(WorkerResult &&other) noexcept
    : d(std::exchange(other.d, nullptr))
{
}

WorkerResult &WorkerResult::operator=(WorkerResult &&other) noexcept
{
    // The other result receives the old value of this one, so unlike after move construction it
    // need not be empty.
    std::swap(d, other.d);
    return *this;
}

WorkerResult::~WorkerResult() = default;

bool WorkerResult::success() const
{
    return d && d->success;
}

int WorkerResult::error() const
{
    return d ? d->error : ERR_UNKNOWN;
}

QString WorkerResult::errorString() const
{
    return d ? d->errorString : QString();
}

WorkerResult WorkerResult::fail(int error, const QString &errorString)
{
    // The code is stored as given, even 0: success() looks at the flag alone.
    return WorkerResult(false, error, errorString);
}

WorkerResult WorkerResult::pass()
{
    return WorkerResult(true, 0, QString());
}
} // namespace Vexa
