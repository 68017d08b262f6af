/*
    A worker for protocol "vexatest" that does what a test tells it to.
*/
#ifndef VEXATEST_TESTWORKER_H
#define VEXATEST_TESTWORKER_H

#include "workerbase.h"

namespace VexaTest {
/**
 * A worker whose behaviour is set by the request itself, so that tests of
 * the engine, the scheduler and the jobs can make it slow, failing, chatty
 * or dying on demand.
 *
 * Every option is read from the URL's query ("vexatest:/x?entries=3") and,
 * when the query lacks it, from the job's metadata under "vexatest-<name>"
 * (so options also reach operations whose URL a job builds itself). Options
 * understood by every operation that takes a URL:
 *
 *  - delay=<ms>       wait this long first; the wait ends early when the worker is killed
 *  - error=<code>     fail with this error code at the end ...
 *  - errortext=<text> ... and this text (default: the URL)
 *  - die=1            vanish at the end instead of replying: a worker process ends
 *                     with status 1, a worker thread drops its connection
 *  - hops=<n>         redirect to the same URL with hops=<n-1>; at 0 the operation runs
 *  - circle=1         redirect to the very same URL, for ever
 *  - redirect=<url>   redirect to that URL (percent-encoded in the query)
 *  - permanent=1      mark the redirection permanent ("permanent-redirect")
 *  - late=1           send the redirection after the operation's work (a put's data,
 *                     a get's data, a stat's entry, a listing), before its end, so
 *                     that it can come with error= or die=
 *                     (redirections apply to get, put, stat, listDir and the simple operations)
 *
 * listDir: entries=<n> entries "entry0" ... (files, size i, mode 0644), preceded by
 * "." unless dot=0; batch=1 sends them with one listEntries() call; access=0
 * leaves UDS_ACCESS out of every listed entry. Lying entries
 * follow: lieurl=<url> a file "lieurl" whose UDS_URL is <url>, liepath=<path> a
 * file "liepath" whose UDS_LOCAL_PATH is <path>, liename=<name> a file named
 * <name> (which may hold "/" or ".."). faildir=<name> adds a folder <name>
 * whose own listing fails with ERR_CANNOT_ENTER_FOLDER.
 * get (and so mimetype): mimetype=<type> reports a MIME type first; data=<text>
 * sends that text, otherwise size=<n> bytes of a repeating pattern in blocks of
 * block=<n> (default 65536), with total and processed sizes, then the empty block.
 * put: requests data until the end, then sets the metadata "vexatest-received-size"
 * and "vexatest-received-sha1" (hex) of what arrived.
 * stat: one entry named after the URL's file name; type=dir makes it a folder,
 * size=<n> its size.
 *
 * special takes its payload as a query string: ask=<text> asks a message box
 * and reports the answer as an info message (and the metadata "probe", if it
 * arrived meanwhile, as a warning); ssl=<host> asks the SSL question and
 * resume=<offset> offers a resume offset, each reporting the answer the same
 * way; lookup=<name> asks the application to look a host up and reports
 * "<name>|<error>|<error text>|<addresses>"; privilege=<details> reports the
 * privilege status; auth reports openPasswordDialog, checkCachedAuthentication
 * and cacheAuthentication as "<int> <0|1> <0|1>"; info=<text> sends an info
 * message; timeout=<s>&then=<query> schedules the timeout special command with
 * that payload; exit calls exit(). delay, error and die work as above.
 */
class TestWorker : public Vexa::WorkerBase
{
public:
    TestWorker(const QByteArray &poolSocket, const QByteArray &appSocket);
    ~TestWorker() override;

    /// Called after every listed entry and every data block sent, on the worker's thread;
    /// lets a test move its own clock between them. nullptr removes it.
    static void setStepHook(void (*hook)());

    void setHost(const QString &host, quint16 port, const QString &user, const QString &pass) override;
    Vexa::WorkerResult get(const QUrl &url) override;
    Vexa::WorkerResult put(const QUrl &url, int permissions, Vexa::JobFlags flags) override;
    Vexa::WorkerResult stat(const QUrl &url) override;
    Vexa::WorkerResult listDir(const QUrl &url) override;
    Vexa::WorkerResult mkdir(const QUrl &url, int permissions) override;
    Vexa::WorkerResult rename(const QUrl &src, const QUrl &dest, Vexa::JobFlags flags) override;
    Vexa::WorkerResult symlink(const QString &target, const QUrl &dest, Vexa::JobFlags flags) override;
    Vexa::WorkerResult chmod(const QUrl &url, int permissions) override;
    Vexa::WorkerResult chown(const QUrl &url, const QString &owner, const QString &group) override;
    Vexa::WorkerResult setModificationTime(const QUrl &url, const QDateTime &mtime) override;
    Vexa::WorkerResult copy(const QUrl &src, const QUrl &dest, int permissions, Vexa::JobFlags flags) override;
    Vexa::WorkerResult del(const QUrl &url, bool isFile) override;
    Vexa::WorkerResult special(const QByteArray &data) override;
    Vexa::WorkerResult fileSystemFreeSpace(const QUrl &url) override;

private:
    class Request;
    Vexa::WorkerResult simple(const QUrl &url);
};
} // namespace VexaTest

#endif
