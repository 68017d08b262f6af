#include "pastejob.h"
#include "pastejob_p.h"

#include "paste.h"

#include "askuseractioninterface.h"
#include "copyjob.h"
#include "errorcode.h"
#include "fileundomanager.h"
#include "global.h"
#include "jobuidelegatefactory.h"
#include "pastedialog.h"
#include "simplejob.h"
#include "statjob.h"
#include "storedtransferjob.h"
#include "vi18n.h"
#include "vjobwidgets.h"
#include "vmessagebox.h"
#include "vurlmimedata.h"
#include <VexaGui/private/finduidelegatechild_p.h>

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QInputDialog>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>

namespace Vexa {
namespace {
/// True for a name that stands for an entry of its own: "." and ".." name the folder or its parent.
bool isUsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

/// @p destDir's entry @p name; a '/' in the name is replaced, so that the name stays one entry of that folder.
QUrl appendedName(const QUrl &destDir, const QString &name)
{
    QUrl url = destDir;
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    url.setPath(path + encodeFileName(name), QUrl::DecodedMode);
    return url;
}

/// The error of stating @p url, 0 when it exists; its entry in @p entry.
int statNow(const QUrl &url, StatDetails details, QWidget *widget, UDSEntry *entry = nullptr)
{
    StatJob *statJob = Vexa::stat(url, StatJob::DestinationSide, details, url.isLocalFile() ? HideProgress : DefaultFlags);
    VJobWidgets::setWindow(statJob, widget);
    QPointer<StatJob> guard(statJob);
    if (!statJob->exec()) {
        return guard && guard->error() ? guard->error() : ERR_UNKNOWN;
    }
    if (entry && guard) {
        *entry = guard->statResult();
    }
    return 0;
}

/// Where a paste writes: a URL and whether the user chose to write over what is there.
struct PasteTarget
{
    QUrl url;
    bool overwrite = false;
};

/**
 * @p newUrl when it is free; otherwise the user's choice, asked through the
 * job's question handler: an empty URL for cancel. A new name is looked at
 * again, until it is free or the user chooses to write over it. The
 * questions and their answers belong to @p job alone.
 */
PasteTarget askNameIfExists(PasteJob *job, const QUrl &destDir, const QUrl &newUrl, QWidget *widget)
{
    QPointer<PasteJob> guard(job);
    QUrl url = newUrl;
    for (;;) {
        if (statNow(url, StatBasic, widget) != 0) {
            return { url, false };
        }
        if (!guard) {
            return {};
        }
        QPointer<AskUserActionInterface> askUser = findUiDelegateChild<AskUserActionInterface>(job);
        if (!askUser) {
            return {};
        }
        QEventLoop loop;
        int result = AnswerCancel;
        QUrl chosen;
        QObject::connect(
            askUser, &AskUserActionInterface::askUserRenameResult, &loop, [&, guard](RenameDialog_Result answer, const QUrl &answeredUrl, VJob *parentJob) {
                if (!guard || parentJob != guard) {
                    return;
                }
                result = answer;
                chosen = answeredUrl;
                loop.quit();
            });
        QObject::connect(askUser, &QObject::destroyed, &loop, &QEventLoop::quit);
        QObject::connect(job, &QObject::destroyed, &loop, &QEventLoop::quit);
        askUser->askUserRename(job, i18n("File Already Exists"), destDir, url, RenameOptionOverwrite, filesize_t(-1), filesize_t(-1), QDateTime(), QDateTime(),
            QDateTime(), QDateTime());
        loop.exec();
        if (!guard) {
            return {};
        }
        switch (result) {
        case AnswerOverwrite:
        case AnswerOverwriteAll:
            return { url, true };
        case AnswerRename:
        case AnswerAutoRename:
            if (chosen.isEmpty()) {
                return {};
            }
            url = chosen;
            break;
        default:
            // Cancel, and any answer that does not choose between a new name and overwriting.
            return {};
        }
    }
}

/// The stored put job writing the raw data, or null with the error that ends the paste.
struct RawPaste
{
    StoredTransferJob *job = nullptr;
    int error = ERR_NO_CONTENT;
    QString errorText;
};

RawPaste pasteRawClipboardData(PasteJob *job, const QMimeData *mimeData, const QUrl &destDir, const QString &dialogText, QWidget *widget, bool clipboard)
{
    // What is needed from the data is copied before the first dialog: any
    // nested event loop may free it (a clipboard change, the end of a drop).
    // A format chosen from the clipboard is read from its data of that moment.
    const QString suggestedName = QString::fromUtf8(mimeData->data(QStringLiteral("application/x-brenvo-suggestedfilename")));
    const QString label = dialogText.isEmpty() ? i18n("Filename for clipboard content:") : dialogText;
    QPointer<PasteJob> guard(job);
    QByteArray data;
    QString name;
    if (!mimeData->hasText()) {
        const QStringList formats = pastableFormats(mimeData);
        if (formats.isEmpty()) {
            return {};
        }
        if (formats.size() > 1) {
            QStringList formatLabels;
            QList<QByteArray> dropped;
            const QMimeDatabase db;
            for (const QString &format : formats) {
                const QMimeType type = db.mimeTypeForName(format);
                formatLabels.append(type.isValid() ? i18n("%1 (%2)", type.comment(), format) : format);
                if (!clipboard) {
                    dropped.append(mimeData->data(format));
                }
            }
            mimeData = nullptr;
            QPointer<PasteDialog> dialog = new PasteDialog(QString(), label, suggestedName, formatLabels, widget);
            const int accepted = dialog->exec();
            if (!dialog || !guard || accepted != QDialog::Accepted || !isUsableName(dialog->enteredName())) {
                delete dialog.data();
                return {};
            }
            const int index = dialog->formatIndex();
            name = dialog->enteredName();
            delete dialog.data();
            if (index < 0 || index >= formats.size()) {
                return {};
            }
            const QString formatChosen = formats.at(index);
            if (clipboard) {
                const QMimeData *current = QApplication::clipboard()->mimeData();
                if (!current || !current->hasFormat(formatChosen)) {
                    VMessageBox::information(widget,
                        i18n("The clipboard has changed since you used 'paste': the chosen data format is no longer applicable. "
                             "Please copy again what you wanted to paste."));
                    return {};
                }
                data = current->data(formatChosen);
            } else {
                data = dropped.at(index);
            }
        } else {
            data = mimeData->data(formats.first());
        }
    } else {
        data = mimeData->text().toLocal8Bit();
    }
    mimeData = nullptr;
    if (name.isEmpty()) {
        QString proposed = suggestedName;
        do {
            bool ok = false;
            proposed = QInputDialog::getText(widget, QString(), label, QLineEdit::Normal, proposed, &ok);
            if (!ok || !guard) {
                return {};
            }
        } while (!isUsableName(proposed));
        name = proposed;
    }
    if (data.isEmpty()) {
        return {};
    }
    // The folder may have gone while the user chose the name.
    UDSEntry destEntry;
    const int destError = statNow(destDir, StatBasic | StatResolveSymlink, widget, &destEntry);
    if (!guard) {
        return {};
    }
    if (destError != 0 || !destEntry.isDir()) {
        return { nullptr, destError == 0 ? ERR_DOES_NOT_EXIST : destError, destDir.toDisplayString(QUrl::PreferLocalFile) };
    }
    const PasteTarget target = askNameIfExists(job, destDir, appendedName(destDir, name), widget);
    if (!guard || target.url.isEmpty()) {
        return {};
    }
    // Written over only where the user said so: a file that appeared since the question makes the put fail.
    StoredTransferJob *putJob = Vexa::storedPut(data, target.url, -1, target.overwrite ? JobFlags(OverwriteDestination) : JobFlags(DefaultFlags));
    VJobWidgets::setWindow(putJob, widget);
    return { putJob, 0, QString() };
}
} // namespace

QStringList pastableFormats(const QMimeData *data)
{
    QStringList formats;
    const QStringList all = data->formats();
    for (const QString &format : all) {
        if (format == QLatin1String("application/x-brenvo-suggestedfilename") || format == QLatin1String("application/x-brenvo-cutselection")
            || format == QLatin1String("application/x-qiconlist") || format.startsWith(QLatin1String("application/x-qt-"))
            || format.startsWith(QLatin1String("x-vmail-drag/")) || !format.contains(QLatin1Char('/'))) {
            continue;
        }
        formats.append(format);
    }
    return formats;
}

PasteJob *PasteJobPrivate::newJob(const QMimeData *mimeData, const QUrl &destDir, JobFlags flags, bool clipboard)
{
    auto *job = new PasteJob(*new PasteJobPrivate(mimeData, destDir, flags, clipboard));
    return job;
}

PasteJob::PasteJob(PasteJobPrivate &dd)
    : Job(dd)
{
    QTimer::singleShot(0, this, [this] {
        Q_D(PasteJob);
        d->slotStart();
    });
}

PasteJob::~PasteJob() = default;

void PasteJobPrivate::slotStart()
{
    Q_Q(PasteJob);
    if (!m_mimeData) {
        q->setError(ERR_NO_CONTENT);
        q->emitResult();
        return;
    }
    // A folder that is gone or is no folder takes nothing: a copy into it
    // would make the first item take its name instead.
    m_destStat = Vexa::stat(m_destDir, StatJob::DestinationSide, StatBasic | StatResolveSymlink, HideProgress);
    q->addSubjob(m_destStat);
}

void PasteJobPrivate::destinationStated(StatJob *statJob)
{
    Q_Q(PasteJob);
    m_destStat = nullptr;
    const int error = statJob->error();
    const QString errorText = error ? statJob->errorText() : m_destDir.toDisplayString(QUrl::PreferLocalFile);
    const bool isDir = !error && statJob->statResult().isDir();
    q->removeSubjob(statJob);
    if (!isDir) {
        q->setError(error ? error : int(ERR_DOES_NOT_EXIST));
        q->setErrorText(errorText);
        q->emitResult();
        return;
    }
    startPaste();
}

void PasteJobPrivate::startPaste()
{
    Q_Q(PasteJob);
    if (!m_mimeData) {
        q->setError(ERR_NO_CONTENT);
        q->emitResult();
        return;
    }
    const bool move = isClipboardDataCut(m_mimeData);
    if (m_mimeData->hasUrls()) {
        const QList<QUrl> urls = VUrlMimeData::urlsFromMimeData(m_mimeData, VUrlMimeData::PreferLocalUrls);
        if (urls.isEmpty()) {
            q->setError(ERR_NO_CONTENT);
            q->emitResult();
            return;
        }
        CopyJob *copyJob = move ? Vexa::move(urls, m_destDir, m_flags) : Vexa::copy(urls, m_destDir, m_flags);
        QObject::connect(copyJob, &CopyJob::copyingDone, q, [q](Job *, const QUrl &, const QUrl &to) { Q_EMIT q->itemCreated(to); });
        QObject::connect(copyJob, &CopyJob::copyingLinkDone, q, [q](Job *, const QUrl &, const QString &, const QUrl &to) { Q_EMIT q->itemCreated(to); });
        if (FileUndoManager *manager = FileUndoManager::self()) {
            manager->recordJob(move ? FileUndoManager::Move : FileUndoManager::Copy, QList<QUrl>(), m_destDir, copyJob);
        }
        q->addSubjob(copyJob);
        Q_EMIT q->copyJobStarted(copyJob);
        return;
    }
    const QString dialogText = m_clipboard ? i18n("Filename for clipboard content:") : i18n("Filename for dropped contents:");
    QPointer<PasteJob> guard(q);
    const RawPaste raw = pasteRawClipboardData(q, m_mimeData, m_destDir, dialogText, VJobWidgets::window(q), m_clipboard);
    if (!guard) {
        return;
    }
    if (!raw.job) {
        q->setError(raw.error);
        q->setErrorText(raw.errorText);
        q->emitResult();
        return;
    }
    if (FileUndoManager *manager = FileUndoManager::self()) {
        manager->recordJob(FileUndoManager::Put, QList<QUrl>(), raw.job->url(), raw.job);
    }
    q->addSubjob(raw.job);
}

void PasteJob::slotResult(VJob *job)
{
    Q_D(PasteJob);
    if (job == d->m_destStat) {
        d->destinationStated(d->m_destStat);
        return;
    }
    if (job->error()) {
        Job::slotResult(job);
        return;
    }
    if (auto *simpleJob = qobject_cast<SimpleJob *>(job)) {
        Q_EMIT itemCreated(simpleJob->url());
    }
    removeSubjob(job);
    emitResult();
}

// ---------------------------------------------------------------- the functions

PasteJob *paste(const QMimeData *mimeData, const QUrl &destDir, JobFlags flags)
{
    PasteJob *job = PasteJobPrivate::newJob(mimeData, destDir, flags, true);
    job->setUiDelegate(createDefaultJobUiDelegate());
    return job;
}

bool canPasteMimeData(const QMimeData *data)
{
    return data->hasText() || !pastableFormats(data).isEmpty();
}

void setClipboardDataCut(QMimeData *mimeData, bool cut)
{
    mimeData->setData(QStringLiteral("application/x-brenvo-cutselection"), cut ? QByteArray("1") : QByteArray("0"));
}

bool isClipboardDataCut(const QMimeData *mimeData)
{
    const QByteArray cut = mimeData->data(QStringLiteral("application/x-brenvo-cutselection"));
    return !cut.isEmpty() && cut.at(0) == '1';
}
} // namespace Vexa
