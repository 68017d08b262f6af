/*
 * Edits the clipboard's URL list after a job succeeds, by swapping moved URLs in place, setting a
 * new list or dropping URLs that are gone. The constructor hooks the job's result and, for copy
 * jobs, the signals that tell where items landed; these fill m_reported while the job runs, and
 * slotResult reads it at the end. A source without a report falls back to the path destinationFor
 * computes. The static update and remove make such edits without a job. All writes go through
 * putUrls, and an edit that matched nothing writes nothing, so the clipboard keeps its other
 * formats.
 */
#include "clipboardupdater.h"

#include "copyjob.h"
#include "deletejob.h"
#include "filecopyjob.h"
#include "job.h"
#include "simplejob.h"
#include "vurlmimedata.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>

namespace Vexa {
namespace {
// Where a source of a copy job ended up: its file name under the destination folder.
QUrl destinationFor(const QUrl &destination, const QUrl &source)
{
    QUrl url = destination.adjusted(QUrl::StripTrailingSlash);
    // Paths are taken decoded and set back in decoded mode, so a literal percent sign in a file
    // name is not read as the start of an escape.
    const QString path = url.path(QUrl::FullyDecoded);
    const QString name = source.fileName(QUrl::FullyDecoded);
    if (path.isEmpty()) {
        url.setPath(name, QUrl::DecodedMode);
    } else {
        // Stripping the trailing slash leaves a root path of "/" alone, hence the check: "/" and
        // "a.txt" give "/a.txt" rather than "//a.txt", while "/home/" becomes "/home" and then
        // "/home/a.txt".
        url.setPath(path + (path.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name, QUrl::DecodedMode);
    }
    return url;
}

void putUrls(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    // With nothing left the clipboard holds no URL format at all, not an empty list.
    if (!urls.isEmpty()) {
        VUrlMimeData::setUrls(urls, data);
    }
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

bool replaceFirst(QList<QUrl> &urls, const QUrl &from, const QUrl &to)
{
    // Only the first match is replaced; a duplicate further on stays. The result tells the caller
    // whether the clipboard needs writing at all.
    const qsizetype index = urls.indexOf(from);
    if (index < 0) {
        return false;
    }
    urls[index] = to;
    return true;
}
} // namespace

ClipboardUpdater::ClipboardUpdater(Job *job, JobUiDelegateExtension::ClipboardUpdaterMode mode)
    : QObject(job)
    , m_mode(mode)
{
    connect(job, &VJob::result, this, &ClipboardUpdater::slotResult);
    // A removal needs no destinations, so that mode skips the bookkeeping.
    if (auto *copyJob = qobject_cast<CopyJob *>(job); copyJob && mode != JobUiDelegateExtension::RemoveContent) {
        const QList<QUrl> sources = copyJob->srcUrls();
        // The lambda keeps its own set of the job's sources and ignores reports about any other
        // URL, so m_reported has at most one entry per source, the latest one.
        auto report = [this, sourceSet = QSet<QUrl>(sources.cbegin(), sources.cend())](const QUrl &from, const QUrl &to) {
            if (sourceSet.contains(from)) {
                m_reported.insert(from, to);
            }
        };
        connect(
            copyJob, &CopyJob::copyingDone, this, [report](Vexa::Job *, const QUrl &from, const QUrl &to, const QDateTime &, bool, bool) { report(from, to); });
        connect(copyJob, &CopyJob::copyingLinkDone, this, [report](Vexa::Job *, const QUrl &from, const QString &, const QUrl &to) { report(from, to); });
    }
}

ClipboardUpdater::~ClipboardUpdater() = default;

void ClipboardUpdater::update(const QUrl &oldUrl, const QUrl &newUrl)
{
    // The clipboard belongs to QGuiApplication; in a process with only a core application there is
    // nothing to update.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return;
    }
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasUrls()) {
        return;
    }
    QList<QUrl> urls = VUrlMimeData::urlsFromMimeData(data);
    if (replaceFirst(urls, oldUrl, newUrl)) {
        putUrls(urls);
    }
}

void ClipboardUpdater::remove(const QList<QUrl> &removed)
{
    if (removed.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return;
    }
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data) {
        return;
    }
    QList<QUrl> urls = VUrlMimeData::urlsFromMimeData(data);
    const qsizetype before = urls.size();
    if (before == 0) {
        return;
    }
    // Up to 8 URLs each cost one pass over the clipboard list; from 9 on, a hash set is built once
    // and a single pass is enough.
    if (removed.size() > 8) {
        // Thousands of deleted copies against a few URLs on the clipboard.
        const QSet<QUrl> gone(removed.cbegin(), removed.cend());
        urls.removeIf([&gone](const QUrl &url) { return gone.contains(url); });
    } else {
        for (const QUrl &url : removed) {
            urls.removeAll(url);
        }
    }
    // Entries are only taken out, so an equal size proves that nothing matched.
    if (urls.size() != before) {
        putUrls(urls);
    }
}

void ClipboardUpdater::slotResult(VJob *job)
{
    // After a failed or cancelled job the clipboard stays as it was, even if some items had
    // already been handled.
    if (job->error()) {
        return;
    }
    auto *copyJob = qobject_cast<CopyJob *>(job);
    auto *fileCopyJob = qobject_cast<FileCopyJob *>(job);
    QClipboard *clipboard = QGuiApplication::clipboard();

    switch (m_mode) {
    case JobUiDelegateExtension::UpdateContent: {
        if (!copyJob && !fileCopyJob) {
            return;
        }
        const QMimeData *data = clipboard->mimeData();
        if (!data) {
            return;
        }
        QList<QUrl> urls = VUrlMimeData::urlsFromMimeData(data);
        bool changed = false;
        if (copyJob) {
            const QList<QUrl> sources = copyJob->srcUrls();
            for (const QUrl &source : sources) {
                // The call must stand to the left of the "or": the other way round, the first hit
                // would short-circuit and the remaining sources would keep their old URLs.
                changed = replaceFirst(urls, source, m_reported.value(source, destinationFor(copyJob->destUrl(), source))) || changed;
            }
        } else {
            changed = replaceFirst(urls, fileCopyJob->srcUrl(), fileCopyJob->destUrl());
        }
        if (changed) {
            putUrls(urls);
        }
        break;
    }
    // Here the current clipboard content does not matter: the list is built from the destinations
    // alone, in the order of the sources.
    case JobUiDelegateExtension::OverwriteContent: {
        QList<QUrl> urls;
        if (copyJob) {
            const QList<QUrl> sources = copyJob->srcUrls();
            for (const QUrl &source : sources) {
                urls.append(m_reported.value(source, destinationFor(copyJob->destUrl(), source)));
            }
        } else if (fileCopyJob) {
            urls.append(fileCopyJob->destUrl());
        } else {
            return;
        }
        putUrls(urls);
        break;
    }
    case JobUiDelegateExtension::RemoveContent: {
        // For a job of neither type the list stays empty, and remove() returns without touching
        // the clipboard.
        QList<QUrl> removed;
        if (auto *simpleJob = qobject_cast<SimpleJob *>(job)) {
            removed.append(simpleJob->url());
        } else if (auto *deleteJob = qobject_cast<DeleteJob *>(job)) {
            removed = deleteJob->urls();
        }
        remove(removed);
        break;
    }
    }
}
} // namespace Vexa
