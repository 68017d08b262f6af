/*
 * Renames files strictly one at a time through a chain of move subjobs. The private constructor
 * decides once how the number enters the name. renameNext() then builds a target and starts its
 * move, and slotResult() advances position and number and calls it again until the list is used
 * up. Meanwhile a timer reports progress from the same position and URLs.
 */
#include "batchrenamejob.h"
#include "batchrenamejob_p.h"

#include "copyjob.h"
#include "global.h"

#include <QMimeDatabase>
#include <QSet>

namespace Vexa {
namespace {
// In milliseconds.
constexpr int s_renameReportInterval = 200;
} // namespace

BatchRenameJobPrivate::BatchRenameJobPrivate(const QList<QUrl> &sources, const QString &newName, int index, QChar placeholder, JobFlags flags)
    : m_sources(sources)
    , m_newName(newName)
    , m_index(index)
    , m_placeholder(placeholder)
    , m_jobFlags(flags)
{
    // Files that share no suffix get distinct names without a number.
    QMimeDatabase db;
    QSet<QString> extensions;
    for (const QUrl &url : sources) {
        const QString extension = db.suffixForFileName(url.path());
        // Files without a known suffix all yield an empty string, so two of them count as sharing
        // one.
        if (extensions.contains(extension)) {
            m_allExtensionsDifferent = false;
            break;
        }
        extensions.insert(extension);
    }

    // The number goes into one unbroken run of placeholders; a pattern with
    // placeholders elsewhere too has no place for it.
    qsizetype pos = newName.indexOf(placeholder);
    if (pos >= 0) {
        while (pos < newName.size() && newName.at(pos) == placeholder) {
            ++pos;
        }
        // With '#' as placeholder, "a##b" leaves pos at 3 and nothing follows, so the run is used.
        // "a#b#" has another at 3: the number 7 then gives "a#b#7", or no number if all suffixes
        // differ.
        if (newName.indexOf(placeholder, pos) >= 0) {
            if (m_allExtensionsDifferent) {
                m_useIndex = false;
            } else {
                m_appendIndex = true;
            }
        }
    }
}

BatchRenameJobPrivate::~BatchRenameJobPrivate() = default;

QString BatchRenameJobPrivate::indexedName(const QString &name) const
{
    if (!m_useIndex) {
        return name;
    }
    if (m_appendIndex) {
        return name + QString::number(m_index);
    }
    const qsizetype first = name.indexOf(m_placeholder);
    if (first < 0) {
        return name;
    }
    // Counting the whole name gives the run's length, because patterns with a second run have
    // returned above. "img###" with 7 becomes "img007", with 1234 "img1234".
    const qsizetype count = name.count(m_placeholder);
    // A number longer than the run is written whole.
    const QString number = QStringLiteral("%1").arg(m_index, int(count), 10, QLatin1Char('0'));
    QString result = name;
    result.replace(first, count, number);
    return result;
}

void BatchRenameJobPrivate::renameNext()
{
    Q_Q(BatchRenameJob);
    if (m_position == 0) {
        q->setTotalAmount(VJob::Items, qulonglong(m_sources.size()));
    }
    // An empty list ends here on the first call.
    if (m_position >= m_sources.size()) {
        m_renameReportTimer.stop();
        reportRenameProgress();
        q->emitResult();
        return;
    }
    const QUrl &source = m_sources.at(m_position);
    QString name = indexedName(m_newName);
    const QString extension = QMimeDatabase().suffixForFileName(source.path());
    if (!extension.isEmpty()) {
        name += QLatin1Char('.') + extension;
    }
    m_oldUrl = source;
    // RemoveFilename keeps the trailing slash, so the name can be appended directly: "/d/x.txt"
    // becomes "/d/", then "/d/img007.txt".
    m_newUrl = source.adjusted(QUrl::RemoveFilename);
    m_newUrl.setPath(m_newUrl.path() + encodeFileName(name));

    CopyJob *job = moveAs(m_oldUrl, m_newUrl, HideProgress);
    job->setParentJob(q);
    q->addSubjob(job);
}

void BatchRenameJobPrivate::reportRenameProgress()
{
    Q_Q(BatchRenameJob);
    q->setProcessedAmount(VJob::Items, qulonglong(m_position));
    q->emitPercent(qulonglong(m_position), qulonglong(m_sources.size()));
    emitRenaming(q, m_oldUrl, m_newUrl);
}

BatchRenameJob::BatchRenameJob(BatchRenameJobPrivate &dd)
    : Job(dd)
{
    Q_D(BatchRenameJob);
    // Waits for the event loop, so that newJob() can finish its setup and the caller can connect
    // to signals before the first move.
    QTimer::singleShot(0, this, [this] { d_func()->renameNext(); });
    connect(&d->m_renameReportTimer, &QTimer::timeout, this, [this] { d_func()->reportRenameProgress(); });
    d->m_renameReportTimer.start(s_renameReportInterval);
}

BatchRenameJob::~BatchRenameJob() = default;

void BatchRenameJob::slotResult(VJob *job)
{
    Q_D(BatchRenameJob);
    // The position is not advanced on failure, so the last report counts only the files already
    // renamed.
    if (job->error()) {
        d->m_renameReportTimer.stop();
        d->reportRenameProgress();
        Job::slotResult(job);
        return;
    }
    removeSubjob(job);
    // Must precede the increment and renameNext(), which move on to the next file and overwrite
    // m_newUrl.
    Q_EMIT fileRenamed(d->m_sources.at(d->m_position), d->m_newUrl);
    ++d->m_position;
    ++d->m_index;
    d->renameNext();
}

BatchRenameJob *BatchRenameJobPrivate::newJob(const QList<QUrl> &sources, const QString &newName, int index, QChar placeholder, JobFlags flags)
{
    auto *d = new BatchRenameJobPrivate(sources, newName, index, placeholder, flags);
    auto *job = new BatchRenameJob(*d);
    setUpNewJob(job, flags, Rename);
    return job;
}

BatchRenameJob *batchRename(const QList<QUrl> &sources, const QString &newName, int index, QChar placeholder, JobFlags flags)
{
    return BatchRenameJobPrivate::newJob(sources, newName, index, placeholder, flags);
}
} // namespace Vexa
