/*
    The asynchronous job base of the core add-ons library.
*/
#ifndef VJOB_H
#define VJOB_H

#include "vcoreaddons_export.h"

#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class VJobUiDelegate;
class VJobPrivate;

/**
 * An asynchronous operation. A job ends exactly once: either through
 * emitResult() (or a kill with EmitResult), which emits finished() and then
 * result(), or through a quiet kill, which emits finished() only. With
 * auto-deletion on (the default) the job then deletes itself on a later turn
 * of the event loop, never inside one of its own signals.
 */
class VCOREADDONS_EXPORT VJob : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int error READ error NOTIFY result)
    Q_PROPERTY(QString errorText READ errorText NOTIFY result)
    Q_PROPERTY(QString errorString READ errorString NOTIFY result)
    Q_PROPERTY(ulong percent READ percent NOTIFY percentChanged)
    Q_PROPERTY(Capabilities capabilities READ capabilities)

public:
    enum Unit
    {
        Bytes = 0,
        Files = 1,
        Directories = 2,
        Items = 3,
        UnitsCount = 4,
    };
    Q_ENUM(Unit)

    enum Capability
    {
        NoCapabilities = 0x0000,
        Killable = 0x0001,
        Suspendable = 0x0002,
    };
    Q_DECLARE_FLAGS(Capabilities, Capability)
    Q_FLAG(Capabilities)

    enum KillVerbosity
    {
        Quietly = 0,
        EmitResult = 1,
    };
    Q_ENUM(KillVerbosity)

    enum
    {
        NoError = 0,
        KilledJobError = 1,
        UserDefinedError = 100,
    };

    explicit VJob(QObject *parent = nullptr);
    ~VJob() override;

    /// The job takes ownership of @p delegate (null removes the current one).
    void setUiDelegate(VJobUiDelegate *delegate);
    VJobUiDelegate *uiDelegate() const;

    Capabilities capabilities() const;
    void setCapabilities(Capabilities capabilities);

    bool isSuspended() const;
    /// True once the job has ended (result emitted or killed).
    bool isFinished() const;

    /// Starts the work. Jobs that start themselves implement it as a no-op.
    /// Invokable, so that a queued call can start a job on the next turn.
    Q_INVOKABLE virtual void start() = 0;

    /**
     * Starts the job and runs a local event loop until it ends. Returns true
     * when it ended without error. With auto-deletion on, the job is deleted
     * after exec() returns (on the next event-loop turn).
     */
    bool exec();

    int error() const;
    QString errorText() const;

    void setError(int errorCode);
    void setErrorText(const QString &errorText);

    qulonglong totalAmount(Unit unit) const;
    qulonglong processedAmount(Unit unit) const;
    unsigned long percent() const;

    void setTotalAmount(Unit unit, qulonglong amount);
    void setProcessedAmount(Unit unit, qulonglong amount);
    /// The unit whose processed and total amounts give the percentage.
    void setProgressUnit(Unit unit);
    void emitPercent(qulonglong processedAmount, qulonglong totalAmount);
    void setPercent(unsigned long percentage);
    void emitSpeed(unsigned long bytesPerSecond);

    bool isAutoDelete() const;
    void setAutoDelete(bool autoDelete);

    bool isFinishedNotificationHidden() const;
    void setFinishedNotificationHidden(bool hide = true);

    /// Ends the job with its current error data. Only the first call counts.
    void emitResult();

public Q_SLOTS:
    /**
     * Asks doKill() to stop the work. When it agrees, the job ends: quietly
     * without result, or with error KilledJobError and the result. Killing
     * a job that has already ended does nothing and returns true.
     */
    bool kill(VJob::KillVerbosity verbosity = Quietly);
    bool suspend();
    bool resume();

Q_SIGNALS:
    /// Emitted once when the job ends, before result(), also on a quiet kill.
    void finished(VJob *job, QPrivateSignal);
    /// Emitted once with the outcome; never after a quiet kill.
    void result(VJob *job, QPrivateSignal);

    void suspended(VJob *job);
    void resumed(VJob *job);

    void description(VJob *job, const QString &title, const QPair<QString, QString> &field1 = QPair<QString, QString>(),
        const QPair<QString, QString> &field2 = QPair<QString, QString>());
    void infoMessage(VJob *job, const QString &message);
    void warning(VJob *job, const QString &message);

    void totalAmountChanged(VJob *job, VJob::Unit unit, qulonglong amount);
    void processedAmountChanged(VJob *job, VJob::Unit unit, qulonglong amount);
    void totalSize(VJob *job, qulonglong size);
    void processedSize(VJob *job, qulonglong size);
    void percentChanged(VJob *job, unsigned long percent);
    void speed(VJob *job, unsigned long speed);

protected:
    VJob(VJobPrivate &dd, QObject *parent);

    /// Stops the work; return true when the job can be considered ended.
    virtual bool doKill();
    virtual bool doSuspend();
    virtual bool doResume();

public:
    /// The message shown to the user; by default the error text.
    virtual QString errorString() const;

protected:
    std::unique_ptr<VJobPrivate> const d_ptr;

private:
    Q_DECLARE_PRIVATE(VJob)
    friend class VJobPrivate;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VJob::Capabilities)

#endif
