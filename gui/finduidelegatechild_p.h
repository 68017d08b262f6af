#ifndef FINDUIDELEGATECHILD_P_H
#define FINDUIDELEGATECHILD_P_H

#include "job.h"
#include "vcompositejob.h"
#include "vjob.h"
#include "vjobuidelegate.h"

namespace Vexa {
/**
 * The question handler of type T for @p job: a direct child of the job's UI
 * delegate; without a delegate, of its parent job's; without that either,
 * of the delegate of the nearest composite job among its object parents
 * (the walk stops at the first parent that is no composite job). Only the
 * one delegate found is searched, and only its direct children.
 */
template <typename T> T *findUiDelegateChild(VJob *job)
{
    if (!job) {
        return nullptr;
    }
    VJobUiDelegate *delegate = job->uiDelegate();
    if (!delegate) {
        if (auto *vexaJob = qobject_cast<Vexa::Job *>(job); vexaJob && vexaJob->parentJob()) {
            delegate = vexaJob->parentJob()->uiDelegate();
        }
    }
    for (QObject *parent = job->parent(); !delegate && parent; parent = parent->parent()) {
        auto *composite = qobject_cast<VCompositeJob *>(parent);
        if (!composite) {
            break;
        }
        delegate = composite->uiDelegate();
    }
    if (!delegate) {
        return nullptr;
    }
    const QObjectList children = delegate->children();
    for (QObject *child : children) {
        if (T *handler = qobject_cast<T *>(child)) {
            return handler;
        }
    }
    return nullptr;
}
} // namespace Vexa

#endif
