// Undoing a copy of many small files through the file undo manager, with the
// file worker in a separate process, against `rm -rf` of an identical copy
// made in the same run; and what recording costs: the time of the same copy
// with and without the manager, and the heap the recorded command keeps.
//
//   fileundobench [count] [rounds] [folder]
//
// The source tree holds <count> files (default 10000), 1000 to a folder, in a
// temporary folder inside <folder> (default: /dev/shm when it is a tmpfs,
// else the temporary place). On a disk file system `rm -rf` itself waits for
// the journal (tens of seconds for 10,000 files on a loaded machine), which
// hides the cost of the undo: compare on tmpfs. The deletion question is
// asked and answered at once, as by a user who confirms. Each round
// copies it twice, once recorded and once not (in alternating order), then
// removes the plain copy with `rm -rf` and undoes the recorded one (also in
// alternating order). The best time of each way over <rounds> rounds
// (default 3) is reported.
#include "benchtree.h"
#include "copyjob.h"
#include "fileundomanager.h"

#include "askuseractioninterface.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {
/// Confirms every deletion at once: the benchmark times the undo, not a person.
class ConfirmingAskUser : public Vexa::AskUserActionInterface
{
public:
    void askUserDelete(const QList<QUrl> &urls, DeletionType deletionType, ConfirmationType, QWidget *parent) override
    {
        Q_EMIT askUserDeleteResult(true, urls, deletionType, parent);
    }
    void askUserRename(VJob *, const QString &, const QUrl &, const QUrl &, Vexa::RenameDialog_Options, Vexa::filesize_t, Vexa::filesize_t,
        const QDateTime &, const QDateTime &, const QDateTime &, const QDateTime &) override
    {
    }
    void askUserSkip(VJob *, Vexa::SkipDialog_Options, const QString &) override
    {
    }
    void requestUserMessageBox(MessageDialogType, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &,
        const QString &, const QString &, QWidget *) override
    {
    }
    void askIgnoreSslErrors(const QVariantMap &, QWidget *) override
    {
    }
};

class ConfirmingUi : public Vexa::FileUndoManager::UiInterface
{
public:
    ConfirmingUi()
    {
        setShowProgressInfo(false);
    }
    void virtual_hook(int id, void *data) override
    {
        if (id == HookGetAskUserActionInterface) {
            *static_cast<Vexa::AskUserActionInterface **>(data) = &m_askUser;
        }
    }

private:
    ConfirmingAskUser m_askUser;
};

template <typename Done> void waitUntil(const Done &done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

double timeCopy(const QString &src, const QString &dest, bool record)
{
    QDir().mkpath(dest);
    QElapsedTimer timer;
    timer.start();
    Vexa::CopyJob *job = Vexa::copy(QUrl::fromLocalFile(src), QUrl::fromLocalFile(dest), Vexa::HideProgress);
    if (record) {
        Vexa::FileUndoManager::self()->recordCopyJob(job);
    }
    bool done = false;
    int error = 0;
    QObject::connect(job, &VJob::result, [&done, &error](VJob *j) {
        error = j->error();
        done = true;
    });
    waitUntil([&done] { return done; });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return error == 0 ? seconds : -1;
}

double timeRm(const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    QProcess rm;
    rm.start(QStringLiteral("rm"), { QStringLiteral("-rf"), root });
    rm.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return rm.exitCode() == 0 && !QFileInfo::exists(root) ? seconds : -1;
}

double timeUndo(const QString &root)
{
    Vexa::FileUndoManager *manager = Vexa::FileUndoManager::self();
    bool done = false;
    const QMetaObject::Connection connection = QObject::connect(manager, &Vexa::FileUndoManager::undoJobFinished, [&done] { done = true; });
    QElapsedTimer timer;
    timer.start();
    manager->undo();
    waitUntil([&done] { return done; });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QObject::disconnect(connection);
    // The undo removes what the copy made, down to the copied top folder.
    return QDir(root).isEmpty() ? seconds : -1;
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}
} // namespace

int main(int argc, char **argv)
{
    // The worker mode is read once, at the first worker of the process.
    qputenv("VEXA_ENABLE_WORKER_THREADS", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 10000;
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 3;
    Vexa::FileUndoManager::self()->setUiInterface(new ConfirmingUi);

    QString folder = args.size() > 3 ? args.at(3) : QString();
    if (folder.isEmpty() && QStorageInfo(QStringLiteral("/dev/shm")).fileSystemType() == "tmpfs") {
        folder = QStringLiteral("/dev/shm");
    }
    QTemporaryDir tmp(!folder.isEmpty() ? folder + QStringLiteral("/fileundobench-XXXXXX") : QString());
    const QString src = tmp.path() + QStringLiteral("/src");
    if (!tmp.isValid() || !VexaBench::makeTree(src, count)) {
        std::fprintf(stderr, "cannot make the source tree\n");
        return 1;
    }
    double bestPlain = 1e99;
    double bestRecorded = 1e99;
    double bestRm = 1e99;
    double bestUndo = 1e99;
    double bytesPerFile = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString plain = tmp.path() + QStringLiteral("/plain-%1").arg(round);
        const QString recorded = tmp.path() + QStringLiteral("/recorded-%1").arg(round);
        double plainSeconds = 0;
        double recordedSeconds = 0;
        const size_t heapBefore = heapInUse();
        if (round % 2 == 0) {
            plainSeconds = timeCopy(src, plain, false);
            recordedSeconds = timeCopy(src, recorded, true);
        } else {
            recordedSeconds = timeCopy(src, recorded, true);
            plainSeconds = timeCopy(src, plain, false);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const size_t heapAfter = heapInUse();
        bytesPerFile = (double(heapAfter) - double(heapBefore)) / count;
        // Both removals start from written-back trees, in alternating order.
        double rmSeconds = 0;
        double undoSeconds = 0;
        if (round % 2 == 0) {
            ::sync();
            rmSeconds = timeRm(plain);
            ::sync();
            undoSeconds = timeUndo(recorded);
        } else {
            ::sync();
            undoSeconds = timeUndo(recorded);
            ::sync();
            rmSeconds = timeRm(plain);
        }
        if (plainSeconds < 0 || recordedSeconds < 0 || rmSeconds < 0 || undoSeconds < 0) {
            std::fprintf(stderr, "a step failed (copy %.3f, recorded copy %.3f, rm %.3f, undo %.3f)\n", plainSeconds, recordedSeconds, rmSeconds, undoSeconds);
            return 1;
        }
        std::printf("round %d: copy %7.3f s, recorded copy %7.3f s, rm -rf %7.3f s, undo %7.3f s, %.0f bytes kept per file\n", round + 1, plainSeconds,
            recordedSeconds, rmSeconds, undoSeconds, bytesPerFile);
        bestPlain = std::min(bestPlain, plainSeconds);
        bestRecorded = std::min(bestRecorded, recordedSeconds);
        bestRm = std::min(bestRm, rmSeconds);
        bestUndo = std::min(bestUndo, undoSeconds);
    }
    std::printf("%d files in %s (%s), best of %d rounds\n", count, qPrintable(tmp.path()), QStorageInfo(tmp.path()).fileSystemType().constData(), rounds);
    std::printf("copy without the undo manager:  %8.3f s\n", bestPlain);
    std::printf("copy recorded for undo:         %8.3f s  (%+.1f %%, goal at most +5 %%)\n", bestRecorded, (bestRecorded / bestPlain - 1) * 100);
    std::printf("heap kept by the command:       %8.0f bytes per file (last round)\n", bytesPerFile);
    std::printf("rm -rf of the copy:             %8.3f s\n", bestRm);
    std::printf("undo of the copy:               %8.3f s  (%.2f x rm -rf, goal at most 2.0)\n", bestUndo, bestUndo / bestRm);
    return 0;
}
