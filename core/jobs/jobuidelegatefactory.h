/*
    Where jobs get their UI delegate from.
*/
#ifndef VEXA_JOBUIDELEGATEFACTORY_H
#define VEXA_JOBUIDELEGATEFACTORY_H

#include "vexacore_export.h"
#include "vjobuidelegate.h"

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace Vexa {
class JobUiDelegateFactoryPrivate;

/**
 * Supplied by a user-interface layer through
 * setDefaultJobUiDelegateFactory(). Each delegate it creates is new and is
 * handed to a job, which owns it.
 */
class VEXACORE_EXPORT JobUiDelegateFactory
{
protected:
    JobUiDelegateFactory();

public:
    virtual ~JobUiDelegateFactory();

    virtual VJobUiDelegate *createDelegate() const = 0;
    virtual VJobUiDelegate *createDelegate(VJobUiDelegate::Flags flags, QWidget *window) const = 0;

private:
    Q_DISABLE_COPY(JobUiDelegateFactory)
    JobUiDelegateFactoryPrivate *const d = nullptr;
};

/// The installed factory; null until a user-interface layer installs one.
VEXACORE_EXPORT JobUiDelegateFactory *defaultJobUiDelegateFactory();
/// Installs @p factory (not owned) for jobs created from now on.
VEXACORE_EXPORT void setDefaultJobUiDelegateFactory(JobUiDelegateFactory *factory);

/// A new delegate from the installed factory, or null: the job then runs without a user interface.
VEXACORE_EXPORT VJobUiDelegate *createDefaultJobUiDelegate();
/// The same, passing @p flags and @p window to the factory.
VEXACORE_EXPORT VJobUiDelegate *createDefaultJobUiDelegate(VJobUiDelegate::Flags flags, QWidget *window);
} // namespace Vexa

#endif
