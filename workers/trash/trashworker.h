/*
    The worker for the user's trash (protocol "trash").
*/
#ifndef VEXA_TRASHWORKER_H
#define VEXA_TRASHWORKER_H

#include "workerbase.h"

#include <memory>

class TrashWorkerPrivate;

/**
 * Keeps the user's trash in the shared desktop layout below the data
 * folder ($XDG_DATA_HOME/Trash): every trashed item lies in "files/" and
 * has an info file of the same name in "info/" that tells where it came
 * from and when it was trashed, so that other desktop tools see and restore
 * what is trashed here, and the other way round.
 *
 * "trash:/<name>" is a trashed item, "trash:/<name>/<path>" an item inside a
 * trashed folder. Listed and stated items of the top level carry their
 * original path in UDS_EXTRA and their deletion date in UDS_EXTRA + 1, and
 * the original file name as display name.
 *
 * Items come in by a rename from a local file (the new place is reported in
 * the metadata "trashURL-" + source path), go out for good by del, all of
 * them by special command 1 and back to where they were by special
 * command 3.
 */
class TrashWorker : public Vexa::WorkerBase
{
public:
    TrashWorker(const QByteArray &poolSocket, const QByteArray &appSocket);
    ~TrashWorker() override;

    Vexa::WorkerResult stat(const QUrl &url) override;
    Vexa::WorkerResult listDir(const QUrl &url) override;
    Vexa::WorkerResult get(const QUrl &url) override;
    Vexa::WorkerResult rename(const QUrl &src, const QUrl &dest, Vexa::JobFlags flags) override;
    Vexa::WorkerResult del(const QUrl &url, bool isFile) override;
    Vexa::WorkerResult special(const QByteArray &data) override;

private:
    friend class TrashWorkerPrivate;
    std::unique_ptr<TrashWorkerPrivate> d;
};

#endif
