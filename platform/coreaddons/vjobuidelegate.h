/*
    The user-interface side of a job.
*/
#ifndef VJOBUIDELEGATE_H
#define VJOBUIDELEGATE_H

#include "vcoreaddons_export.h"

#include <QObject>

#include <memory>

class VJob;
class VJobUiDelegatePrivate;

/**
 * Shows what a job needs to show: its error when it fails (automatic error
 * handling) and its warnings (automatic warning handling). A job owns its
 * delegate (VJob::setUiDelegate); a delegate serves one job in its life.
 * This base shows errors as log warnings; dialog-showing delegates derive
 * from it.
 */
class VCOREADDONS_EXPORT VJobUiDelegate : public QObject
{
    Q_OBJECT

public:
    enum Flag
    {
        NoFlag = 0,
        AutoErrorHandlingEnabled = 1,
        AutoWarningHandlingEnabled = 2,
        AutoHandlingEnabled = AutoErrorHandlingEnabled | AutoWarningHandlingEnabled,
    };
    Q_DECLARE_FLAGS(Flags, Flag)
    Q_FLAG(Flags)

    explicit VJobUiDelegate(Flags flags = NoFlag);
    ~VJobUiDelegate() override;

    /// The job this delegate serves, or null before it is handed to one.
    VJob *job() const;

    /// Shows the job's errorString() to the user.
    virtual void showErrorMessage();

    void setAutoErrorHandlingEnabled(bool enable);
    bool isAutoErrorHandlingEnabled() const;
    void setAutoWarningHandlingEnabled(bool enable);
    bool isAutoWarningHandlingEnabled() const;

protected Q_SLOTS:
    /// Called for the job's warnings while automatic warning handling is on.
    virtual void slotWarning(VJob *job, const QString &message);

protected:
    /// Attaches the delegate to @p job; refused (false) when it already serves another job.
    virtual bool setJob(VJob *job);

private:
    friend class VJob;
    void connectJob(VJob *job);

    std::unique_ptr<VJobUiDelegatePrivate> const d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VJobUiDelegate::Flags)

#endif
