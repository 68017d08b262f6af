#ifndef VEXA_WORKERBASE_P_H
#define VEXA_WORKERBASE_P_H

#include "slavebase_p.h"
#include "workerbase.h"

namespace Vexa {
/**
 * The engine as a WorkerBase sees it: every dispatched operation is handed
 * to the worker, and its result becomes the reply.
 */
class WorkerSlaveBaseBridge : public SlaveBase
{
public:
    WorkerSlaveBaseBridge(WorkerBase *base, const QByteArray &protocol, const QByteArray &poolSocket, const QByteArray &appSocket);

    void setHost(const QString &host, quint16 port, const QString &user, const QString &pass) override;
    void openConnection() override;
    void closeConnection() override;
    void get(const QUrl &url) override;
    void open(const QUrl &url, QIODevice::OpenMode mode) override;
    void read(filesize_t size) override;
    void write(const QByteArray &data) override;
    void seek(filesize_t offset) override;
    void close() override;
    void put(const QUrl &url, int permissions, JobFlags flags) override;
    void stat(const QUrl &url) override;
    void mimetype(const QUrl &url) override;
    void listDir(const QUrl &url) override;
    void mkdir(const QUrl &url, int permissions) override;
    void rename(const QUrl &src, const QUrl &dest, JobFlags flags) override;
    void symlink(const QString &target, const QUrl &dest, JobFlags flags) override;
    void chmod(const QUrl &url, int permissions) override;
    void chown(const QUrl &url, const QString &owner, const QString &group) override;
    void setModificationTime(const QUrl &url, const QDateTime &mtime) override;
    void copy(const QUrl &src, const QUrl &dest, int permissions, JobFlags flags) override;
    void del(const QUrl &url, bool isFile) override;
    void special(const QByteArray &data) override;
    void worker_status() override;
    void reparseConfiguration() override;

    using SlaveBase::protocolName;

protected:
    void virtual_hook(int id, void *data) override;

private:
    /// Ends the operation: finished() on pass, error() with the result's code and text on fail.
    void finalize(const WorkerResult &result);
    /// Reports only a failure; a pass is reported by the worker itself.
    void maybeError(const WorkerResult &result);

    WorkerBase *const m_base;
};
} // namespace Vexa

#endif
