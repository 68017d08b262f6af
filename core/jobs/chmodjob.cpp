#include "chmodjob.h"
#include "chmodjob_p.h"

#include "askuseractioninterface.h"
#include "errorcode.h"
#include "jobcontainment_p.h"
#include "listjob.h"
#include "simplejob.h"
#include "vexacoredebug_p.h"
#include "vexaprivate_p.h"
#include "vi18n.h"

#include <QPointer>

namespace Vexa {
namespace {
/**
 * The new mode of an item whose mode is @p current: the bits inside @p mask
 * from @p permissions, all others as they are. The special bits belong to
 * the others: a mask without them must not clear them.
 */
int maskedPermissions(int permissions, int mask, int current)
{
    return (permissions & mask) | (current & 07777 & ~mask);
}

// What an item reports when its permissions are not known.
constexpr uint UnknownPermissions = 0xFFFFFFFF;

/**
 * Whether the new mode of an item depends on its current one: a bit outside
 * the mask keeps its value, and a listed file's execute bits decide whether
 * it may get new ones (@p executeRule).
 */
bool needsCurrentMode(int permissions, int mask, bool executeRule)
{
    return (07777 & ~mask) != 0 || (executeRule && (permissions & mask & 0111));
}

QString shown(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemovePassword | QUrl::PreferLocalFile);
}
} // namespace

ChmodJobPrivate::ChmodJobPrivate(const VFileItemList &items, int permissions, int mask, VUserId newOwner, VGroupId newGroup, bool recursive)
    : m_permissions(permissions)
    , m_mask(mask)
    , m_newOwner(newOwner)
    , m_newGroup(newGroup)
    , m_recursive(recursive)
    , m_items(items)
{
}

ChmodJobPrivate::~ChmodJobPrivate() = default;

void ChmodJobPrivate::processList()
{
    Q_Q(ChmodJob);
    while (!m_items.isEmpty()) {
        const VFileItem item = m_items.first();
        if (!item.isLink()) {
            const uint current = item.permissions();
            if (current == UnknownPermissions && needsCurrentMode(m_permissions, m_mask, false)) {
                // Bits outside the mask would be made up: the item keeps its mode.
                QPointer<ChmodJob> self(q);
                Q_EMIT q->warning(q, unknownPermissionsText(item.url()));
                if (!self || q->isFinished()) {
                    return;
                }
            } else {
                m_infos.append(ChmodInfo { item.url(), maskedPermissions(m_permissions, m_mask, int(current)) });
            }
            if (item.isDir() && m_recursive) {
                const QUrl folder = item.url();
                ListJob *listJob = listRecursive(folder, HideProgress, ListJob::IncludeHidden);
                QObject::connect(listJob, &ListJob::entries, q, [this, folder](Job *, const UDSEntryList &list) { addListedEntries(folder, list); });
                q->addSubjob(listJob);
                // Goes on when the listing ends.
                return;
            }
        }
        m_items.removeFirst();
    }
    m_state = 1;
    chmodNextFile();
}

QString ChmodJobPrivate::unknownPermissionsText(const QUrl &url)
{
    return i18n("The permissions of %1 are not known; they were left unchanged.", shown(url));
}

void ChmodJobPrivate::addListedEntries(const QUrl &folder, const UDSEntryList &list)
{
    Q_Q(ChmodJob);
    QStringList unknown;
    for (const UDSEntry &entry : list) {
        const QString name = entry.stringValue(UDSEntry::UDS_NAME);
        if (!entry.stringValue(UDSEntry::UDS_LINK_DEST).isEmpty() || name == QLatin1String("..")) {
            continue;
        }
        QUrl url = folder;
        QString path = url.path();
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) {
            path += QLatin1Char('/');
        }
        url.setPath(path + name);
        // "." is the listed folder itself; any other name must stay inside it.
        if (name != QLatin1String(".")) {
            if (!liesInsideFolder(folder, url)) {
                qCWarning(VEXA_CORE) << "Not changing" << shown(url) << "listed in" << shown(folder) << "- it lies outside the folder being changed";
                continue;
            }
            url = url.adjusted(QUrl::NormalizePathSegments);
        }

        const bool executeRule = !entry.isDir();
        if (!entry.contains(UDSEntry::UDS_ACCESS) && needsCurrentMode(m_permissions, m_mask, executeRule)) {
            unknown << unknownPermissionsText(url);
            continue;
        }
        const int current = int(entry.numberValue(UDSEntry::UDS_ACCESS, 0));
        int mask = m_mask;
        // A file that nobody may run gets no execute bit from a folder-wide change,
        // except the group's one where set-group-ID asks for it.
        if (executeRule && (current & 0111) == 0 && (m_permissions & mask & 0111)) {
            mask &= (m_permissions & mask & 02000) ? ~0101 : ~0111;
        }
        m_infos.append(ChmodInfo { url, maskedPermissions(m_permissions, mask, current) });
    }
    // Last: a receiver may end the job.
    QPointer<ChmodJob> self(q);
    for (const QString &text : std::as_const(unknown)) {
        if (!self) {
            return;
        }
        Q_EMIT q->warning(q, text);
    }
}

void ChmodJobPrivate::chmodNextFileLater()
{
    Q_Q(ChmodJob);
    QMetaObject::invokeMethod(
        q, [this] { chmodNextFile(); }, Qt::QueuedConnection);
}

void ChmodJobPrivate::chmodNextFile()
{
    Q_Q(ChmodJob);
    if (m_infos.isEmpty()) {
        q->emitResult();
        return;
    }
    const ChmodInfo info = m_infos.takeLast();
    if (info.url.isLocalFile() && (m_newOwner.isValid() || m_newGroup.isValid())) {
        const QString path = info.url.toLocalFile();
        if (!VexaPrivate::changeOwnership(path, m_newOwner, m_newGroup)) {
            AskUserActionInterface *askUser = delegateExtension<AskUserActionInterface>(q);
            if (!askUser) {
                Q_EMIT q->warning(q, i18n("Could not modify the ownership of file %1", path));
            } else if (!m_autoSkip) {
                const SkipDialog_Options options = m_infos.size() >= 2 ? SkipOptionMultipleItems : SkipDialog_Options();
                // The interface may serve other jobs as well: only the answer about this job counts.
                m_skipConnection
                    = QObject::connect(askUser, &AskUserActionInterface::askUserSkipResult, q, [this, q, info](SkipDialog_Result result, VJob *parentJob) {
                          if (parentJob != q) {
                              return;
                          }
                          QObject::disconnect(m_skipConnection);
                          skipAnswer(result, info);
                      });
                askUser->askUserSkip(q, options,
                    xi18nc("@info",
                        "Could not modify the ownership of file <filename>%1</filename>. You have insufficient access to the file to perform the change.",
                        path));
                return;
            }
        }
    }
    SimpleJob *job = chmod(info.url, info.permissions);
    job->setParentJob(q);
    q->addSubjob(job);
}

void ChmodJobPrivate::skipAnswer(SkipDialog_Result result, const ChmodInfo &info)
{
    Q_Q(ChmodJob);
    switch (result) {
    case AnswerSkip:
        chmodNextFileLater();
        return;
    case AnswerRetry:
        m_infos.append(info);
        chmodNextFileLater();
        return;
    case AnswerAutoSkip:
        m_autoSkip = true;
        chmodNextFileLater();
        return;
    default:
        q->setError(ERR_USER_CANCELED);
        q->emitResult();
        return;
    }
}

ChmodJob::ChmodJob(ChmodJobPrivate &dd)
    : Job(dd)
{
    QMetaObject::invokeMethod(
        this, [this] { d_func()->processList(); }, Qt::QueuedConnection);
}

ChmodJob::~ChmodJob() = default;

void ChmodJob::slotResult(VJob *job)
{
    Q_D(ChmodJob);
    if (job->error()) {
        Job::slotResult(job);
        return;
    }
    removeSubjob(job);
    if (d->m_state == 0) {
        d->m_items.removeFirst();
        d->processList();
    } else {
        d->chmodNextFile();
    }
}

ChmodJob *ChmodJobPrivate::newJob(const VFileItemList &items, int permissions, int mask, VUserId newOwner, VGroupId newGroup, bool recursive, JobFlags flags)
{
    auto *d = new ChmodJobPrivate(items, permissions, mask, newOwner, newGroup, recursive);
    auto *job = new ChmodJob(*d);
    setUpNewJob(job, flags, ChangeAttr);
    return job;
}

ChmodJob *chmod(const VFileItemList &items, int permissions, int mask, const QString &newOwner, const QString &newGroup, bool recursive, JobFlags flags)
{
    return ChmodJobPrivate::newJob(items, permissions, mask, VUserId::fromName(newOwner), VGroupId::fromName(newGroup), recursive, flags);
}
} // namespace Vexa
