/*
    A question handler for tests that answers deletion questions as the test
    says, and helpers to run real jobs on real trees.
*/
#ifndef ASKUSERTESTHELPERS_H
#define ASKUSERTESTHELPERS_H

#include "askuseractioninterface.h"
#include "testenvironment.h"
#include "testfolder.h"
#include "vjob.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

namespace VexaTest {
/**
 * Answers every deletion question one event-loop turn later with allow(),
 * or holds it until answerHeld() when hold is set; other questions are
 * cancelled.
 */
class TestAskUser : public Vexa::AskUserActionInterface
{
    Q_OBJECT

public:
    struct Request
    {
        QList<QUrl> urls;
        DeletionType deletionType;
        ConfirmationType confirmationType;
        QWidget *parent;
    };

    using Vexa::AskUserActionInterface::AskUserActionInterface;

    bool allow = true;
    bool hold = false;
    /// The answer to name conflicts, and the new URL for a rename.
    Vexa::RenameDialog_Result renameResult = Vexa::AnswerCancel;
    QUrl renameUrl;
    QStringList renameTitles;
    QList<Request> requests;

    void askUserDelete(const QList<QUrl> &urls, DeletionType deletionType, ConfirmationType confirmationType, QWidget *parent) override
    {
        requests.append(Request { urls, deletionType, confirmationType, parent });
        Q_EMIT deleteAsked();
        if (!hold) {
            answerHeld(allow);
        }
    }

    /// Answers the last question asked.
    void answerHeld(bool allowDelete)
    {
        const Request request = requests.last();
        QMetaObject::invokeMethod(
            this, [this, request, allowDelete] { Q_EMIT askUserDeleteResult(allowDelete, request.urls, request.deletionType, request.parent); },
            Qt::QueuedConnection);
    }

    void askUserRename(VJob *job, const QString &title, const QUrl &, const QUrl &, Vexa::RenameDialog_Options, Vexa::filesize_t, Vexa::filesize_t,
        const QDateTime &, const QDateTime &, const QDateTime &, const QDateTime &) override
    {
        renameTitles.append(title);
        QPointer<VJob> guard(job);
        QMetaObject::invokeMethod(
            this, [this, guard] { Q_EMIT askUserRenameResult(renameResult, renameUrl, guard); }, Qt::QueuedConnection);
    }
    void askUserSkip(VJob *job, Vexa::SkipDialog_Options, const QString &) override
    {
        QPointer<VJob> guard(job);
        QMetaObject::invokeMethod(
            this, [this, guard] { Q_EMIT askUserSkipResult(Vexa::AnswerCancel, guard); }, Qt::QueuedConnection);
    }
    void requestUserMessageBox(MessageDialogType, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &,
        const QString &, const QString &, QWidget *) override
    {
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT messageBoxResult(2); }, Qt::QueuedConnection);
    }
    void askIgnoreSslErrors(const QVariantMap &, QWidget *) override
    {
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT askIgnoreSslErrorsResult(0); }, Qt::QueuedConnection);
    }

Q_SIGNALS:
    void deleteAsked();
};

/// A temporary folder below the test home, on the same file system as its trash.
inline std::unique_ptr<TestFolder> homeTempDir()
{
    return std::make_unique<TestFolder>(homeDir() + QStringLiteral("/tree-XXXXXX"));
}

/// Every entry below @p root, relative, sorted, folders with a trailing slash, links with "->" and their target.
inline QStringList tree(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString entry = QDir(root).relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            entry += QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isDir()) {
            entry += QLatin1Char('/');
        }
        entries.append(entry);
    }
    entries.sort();
    return entries;
}

/// Waits for @p job's result and gives its error, -1 when none came.
inline int finish(VJob *job)
{
    QPointer<VJob> guard(job);
    int error = -1;
    const QMetaObject::Connection connection = QObject::connect(job, &VJob::result, job, [&error](VJob *j) { error = j->error(); });
    QSignalSpy spy(job, &VJob::result);
    spy.wait(30000);
    QObject::disconnect(connection);
    return error;
}
} // namespace VexaTest

#endif
