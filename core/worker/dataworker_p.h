#ifndef VEXA_DATAWORKER_P_H
#define VEXA_DATAWORKER_P_H

#include "vexacore_export.h"
#include "worker.h"

#include <memory>

namespace Vexa {
class DataWorkerPrivate;

/**
 * A worker handle whose commands run inside the application.
 *
 * Commands are answered with the same signals a worker's messages would
 * give, but never from inside send(): the replies leave from a zero-delay
 * timer, so a job that sends its command while it starts is not called back
 * before it has returned. While suspended, only the replies that the worker
 * would have sent in one go with the data still leave; the end of the data
 * and finished() wait for resume().
 */
class VEXACORE_EXPORT DataWorker : public Vexa::Worker
{
    Q_OBJECT
public:
    /// How a queued reply leaves.
    enum class Delivery
    {
        /// Together with the replies before it, even when the handle is suspended meanwhile.
        WithPrevious,
        /// Together with the replies before it, unless the handle is suspended by then.
        WithPreviousUnlessSuspended,
        /// On an event-loop turn of its own, while not suspended.
        OwnTurn,
    };

    explicit DataWorker(QObject *parent = nullptr);
    ~DataWorker() override;

    /// CMD_GET and CMD_MIMETYPE run; configuration and metadata are ignored; any other command fails.
    void send(int cmd, const QByteArray &arr = QByteArray()) override;
    void suspend() override;
    void resume() override;
    bool suspended() const override;
    void setHost(const QString &host, quint16 port, const QString &user, const QString &passwd) override;
    void setConfig(const Vexa::MetaData &config) override;

    virtual void get(const QUrl &url) = 0;
    virtual void mimetype(const QUrl &url) = 0;

protected:
    void queueMimeType(const QString &type, Delivery delivery = Delivery::WithPrevious);
    void queueTotalSize(Vexa::filesize_t size, Delivery delivery = Delivery::WithPrevious);
    /// Stores @p metaData as the map to report, and queues its report.
    void queueMetaData(const Vexa::MetaData &metaData, Delivery delivery = Delivery::WithPrevious);
    void queueData(const QByteArray &data, Delivery delivery = Delivery::WithPrevious);
    void queueFinished(Delivery delivery = Delivery::OwnTurn);
    void queueError(int errorCode, const QString &text, Delivery delivery = Delivery::WithPrevious);

protected Q_SLOTS:
    /// Delivers the next replies that may leave now; stops the timer once none are left.
    void dispatchNext();

private:
    std::unique_ptr<DataWorkerPrivate> const dw;
};
} // namespace Vexa

#endif
