#include "promptqueue_p.h"

#include "openorexecutefileinterface.h"
#include "openwithhandlerinterface.h"
#include "untrustedprogramhandlerinterface.h"
#include "vjob.h"

#include <QHash>
#include <QPointer>

namespace Vexa {
namespace {
struct Pending
{
    QPointer<VJob> job;
    std::function<void()> ask;
};

struct HandlerQueue
{
    bool busy = false;
    QList<Pending> pending;
};

QHash<QObject *, HandlerQueue> &queues()
{
    thread_local QHash<QObject *, HandlerQueue> all;
    return all;
}

void askNext(QObject *handler)
{
    auto it = queues().find(handler);
    if (it == queues().end() || it->busy) {
        return;
    }
    while (!it->pending.isEmpty()) {
        Pending next = it->pending.takeFirst();
        // Killed or ended otherwise while it waited: it has nothing to ask.
        if (!next.job || next.job->isFinished()) {
            continue;
        }
        it->busy = true;
        next.ask(); // may answer at once, and may touch the hash
        return;
    }
}

// Called from each answer signal of the handler; the next prompt goes out
// on a later turn, after every receiver of this answer has seen it.
void answered(QObject *handler)
{
    QMetaObject::invokeMethod(
        handler,
        [handler] {
            auto it = queues().find(handler);
            if (it != queues().end()) {
                it->busy = false;
                askNext(handler);
            }
        },
        Qt::QueuedConnection);
}

template <typename Handler> void enqueue(Handler *handler, VJob *job, const std::function<void()> &ask, const std::function<void()> &watch)
{
    if (!queues().contains(handler)) {
        queues().insert(handler, HandlerQueue());
        QObject::connect(handler, &QObject::destroyed, [handler] { queues().remove(handler); });
        watch();
    }
    // A job that ends stops listening to the handler, so that an answer to
    // a question it asked can no longer move it. The handler's question
    // stays open until it is answered; that answer lets the next job ask.
    QObject::connect(job, &VJob::finished, handler, [handler, job] { QObject::disconnect(handler, nullptr, job, nullptr); });
    queues()[handler].pending.append(Pending { job, ask });
    askNext(handler);
}
} // namespace

void queuePrompt(UntrustedProgramHandlerInterface *handler, VJob *job, const std::function<void()> &ask)
{
    enqueue(handler, job, ask, [handler] { QObject::connect(handler, &UntrustedProgramHandlerInterface::result, handler, [handler] { answered(handler); }); });
}

void queuePrompt(OpenWithHandlerInterface *handler, VJob *job, const std::function<void()> &ask)
{
    enqueue(handler, job, ask, [handler] {
        const auto done = [handler] { answered(handler); };
        QObject::connect(handler, &OpenWithHandlerInterface::serviceSelected, handler, done);
        QObject::connect(handler, &OpenWithHandlerInterface::canceled, handler, done);
        QObject::connect(handler, &OpenWithHandlerInterface::handled, handler, done);
    });
}

void queuePrompt(OpenOrExecuteFileInterface *handler, VJob *job, const std::function<void()> &ask)
{
    enqueue(handler, job, ask, [handler] {
        const auto done = [handler] { answered(handler); };
        QObject::connect(handler, &OpenOrExecuteFileInterface::executeFile, handler, done);
        QObject::connect(handler, &OpenOrExecuteFileInterface::canceled, handler, done);
    });
}
} // namespace Vexa
