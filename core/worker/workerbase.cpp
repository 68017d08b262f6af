/*
 * Lets a protocol be written against WorkerBase, whose operations return a WorkerResult, while
 * SlaveBase does the messaging. WorkerBase owns a bridge derived from SlaveBase that points back
 * to it. A command enters through a virtual method of the bridge, runs the matching WorkerBase
 * method, and the result becomes finished(), connected(), opened() or error(). In the other
 * direction, calls such as data() or totalSize() go straight to the bridge. An operation that is
 * not overridden fails with ERR_UNSUPPORTED_ACTION, except mimetype(), which falls back on get(),
 * and the void hooks, which have nothing to fail with.
 */
#include "workerbase.h"
#include "workerbase_p.h"

#include "commands_p.h"
#include "errorcode.h"
#include "vi18n.h"

namespace Vexa {
// Only builds the text. The number is a CMD_ value, or the id of an unknown hook when
// virtual_hook() asks.
QString unsupportedActionErrorString(const QString &protocol, int command)
{
    switch (command) {
    case CMD_OPEN_CONNECTION:
        return i18n("Opening connections is not supported with the protocol %1.", protocol);
    case CMD_CLOSE_CONNECTION:
        return i18n("Closing connections is not supported with the protocol %1.", protocol);
    case CMD_GET:
        return i18n("Retrieving data from %1 is not supported.", protocol);
    case CMD_PUT:
        return i18n("Writing to %1 is not supported.", protocol);
    case CMD_STAT:
        return i18n("Accessing files is not supported with the protocol %1.", protocol);
    case CMD_MIMETYPE:
        return i18n("Retrieving mime type information from %1 is not supported.", protocol);
    case CMD_LIST_DIR:
        return i18n("Listing folders is not supported for protocol %1.", protocol);
    case CMD_MKDIR:
        return i18n("Creating folders is not supported with protocol %1.", protocol);
    case CMD_RENAME:
        return i18n("Renaming or moving files within %1 is not supported.", protocol);
    case CMD_COPY:
        return i18n("Copying files within %1 is not supported.", protocol);
    case CMD_DEL:
        return i18n("Deleting files from %1 is not supported.", protocol);
    case CMD_CHMOD:
        return i18n("Changing the attributes of files is not supported with protocol %1.", protocol);
    case CMD_SPECIAL:
        return i18n("There are no special actions available for protocol %1.", protocol);
    case CMD_SYMLINK:
        return i18n("Creating symlinks is not supported with protocol %1.", protocol);
    case CMD_OPEN:
        return i18n("Opening files is not supported with protocol %1.", protocol);
    case CMD_CHOWN:
        return i18n("Changing the ownership of files is not supported with protocol %1.", protocol);
    default:
        // Commands without a sentence of their own end here, for example CMD_READ, CMD_SEEK,
        // CMD_TRUNCATE and CMD_FREE_SPACE; the user then sees the bare number as %2.
        return i18n("Protocol %1 does not support action %2.", protocol, command);
    }
}

// The WorkerBase is still under construction at this point, so the pointer may be stored but no
// virtual method called through it.
WorkerSlaveBaseBridge::WorkerSlaveBaseBridge(WorkerBase *base, const QByteArray &protocol, const QByteArray &poolSocket, const QByteArray &appSocket)
    : SlaveBase(protocol, poolSocket, appSocket)
    , m_base(base)
{
}

// Gives the closing answer of a command that is over when its method returns. Implementations
// report failure by returning it, so the answer goes out once, after everything they sent while
// running.
void WorkerSlaveBaseBridge::finalize(const WorkerResult &result)
{
    if (result.success()) {
        finished();
    } else {
        error(result.error(), result.errorString());
    }
}

// For steps within an open file. Success sends nothing here, since finished() would declare the
// whole job over; the implementation reports the outcome itself, for instance with data() or
// written().
void WorkerSlaveBaseBridge::maybeError(const WorkerResult &result)
{
    if (!result.success()) {
        error(result.error(), result.errorString());
    }
}

// There is no result to pass on, so an implementation can reject a host only in a later command.
void WorkerSlaveBaseBridge::setHost(const QString &host, quint16 port, const QString &user, const QString &pass)
{
    m_base->setHost(host, port, user, pass);
}

void WorkerSlaveBaseBridge::openConnection()
{
    const WorkerResult result = m_base->openConnection();
    // Success is answered with connected() instead of finished(), so finalize() does not fit here.
    if (result.success()) {
        connected();
    } else {
        error(result.error(), result.errorString());
    }
}

// Sends no answer, whatever the implementation does.
void WorkerSlaveBaseBridge::closeConnection()
{
    m_base->closeConnection();
}

void WorkerSlaveBaseBridge::get(const QUrl &url)
{
    // The call returns only when the operation is done, so all data() calls have to be made inside
    // get(); finished() follows directly.
    finalize(m_base->get(url));
}

void WorkerSlaveBaseBridge::open(const QUrl &url, QIODevice::OpenMode mode)
{
    const WorkerResult result = m_base->open(url, mode);
    // The file stays open for read(), write(), seek() and truncate(), so success is opened();
    // finished() has to wait for close(). Calls such as totalSize() made inside open() come before
    // it.
    if (result.success()) {
        opened();
    } else {
        error(result.error(), result.errorString());
    }
}

void WorkerSlaveBaseBridge::read(filesize_t size)
{
    // An implementation that returns success without calling data() leaves this request without
    // any message.
    maybeError(m_base->read(size));
}

void WorkerSlaveBaseBridge::write(const QByteArray &data)
{
    maybeError(m_base->write(data));
}

void WorkerSlaveBaseBridge::seek(filesize_t offset)
{
    maybeError(m_base->seek(offset));
}

void WorkerSlaveBaseBridge::close()
{
    // Ends what open() began: this is where a file job gets its finished().
    finalize(m_base->close());
}

void WorkerSlaveBaseBridge::put(const QUrl &url, int permissions, JobFlags flags)
{
    // The implementation fetches its input during this call, with dataReq() and readData().
    finalize(m_base->put(url, permissions, flags));
}

void WorkerSlaveBaseBridge::stat(const QUrl &url)
{
    // statEntry() has to be called before stat() returns, or finished() goes out with no entry
    // before it.
    finalize(m_base->stat(url));
}

void WorkerSlaveBaseBridge::mimetype(const QUrl &url)
{
    finalize(m_base->mimetype(url));
}

void WorkerSlaveBaseBridge::listDir(const QUrl &url)
{
    finalize(m_base->listDir(url));
}

void WorkerSlaveBaseBridge::mkdir(const QUrl &url, int permissions)
{
    finalize(m_base->mkdir(url, permissions));
}

void WorkerSlaveBaseBridge::rename(const QUrl &src, const QUrl &dest, JobFlags flags)
{
    finalize(m_base->rename(src, dest, flags));
}

void WorkerSlaveBaseBridge::symlink(const QString &target, const QUrl &dest, JobFlags flags)
{
    finalize(m_base->symlink(target, dest, flags));
}

void WorkerSlaveBaseBridge::chmod(const QUrl &url, int permissions)
{
    finalize(m_base->chmod(url, permissions));
}

void WorkerSlaveBaseBridge::chown(const QUrl &url, const QString &owner, const QString &group)
{
    finalize(m_base->chown(url, owner, group));
}

void WorkerSlaveBaseBridge::setModificationTime(const QUrl &url, const QDateTime &mtime)
{
    finalize(m_base->setModificationTime(url, mtime));
}

void WorkerSlaveBaseBridge::copy(const QUrl &src, const QUrl &dest, int permissions, JobFlags flags)
{
    finalize(m_base->copy(src, dest, permissions, flags));
}

void WorkerSlaveBaseBridge::del(const QUrl &url, bool isFile)
{
    finalize(m_base->del(url, isFile));
}

void WorkerSlaveBaseBridge::special(const QByteArray &data)
{
    finalize(m_base->special(data));
}

// No result is checked and nothing is added here: the reply is the workerStatus() call that the
// implementation makes.
void WorkerSlaveBaseBridge::worker_status()
{
    m_base->worker_status();
}

void WorkerSlaveBaseBridge::reparseConfiguration()
{
    // The implementation runs first, so an override must not count on what SlaveBase does in its
    // own part below.
    m_base->reparseConfiguration();
    SlaveBase::reparseConfiguration();
}

// Carries operations that have no virtual method of their own in the bridge. The id decides what
// `data` points to: a QUrl for GetFileSystemFreeSpace, a filesize_t for Truncate, while
// AppConnectionMade ignores it. The casts are unchecked and the pointer is dereferenced directly,
// so a caller must pass a valid object of exactly that type.
void WorkerSlaveBaseBridge::virtual_hook(int id, void *data)
{
    switch (id) {
    case AppConnectionMade:
        m_base->appConnectionMade();
        break;
    case GetFileSystemFreeSpace:
        finalize(m_base->fileSystemFreeSpace(*static_cast<const QUrl *>(data)));
        break;
    case Truncate:
        // Truncating is a step within an open file, hence maybeError(); finalize() would end the
        // job.
        maybeError(m_base->truncate(*static_cast<const filesize_t *>(data)));
        break;
    default:
        // An id nobody handles is answered with an error, so that the requester is not left
        // without a reply.
        error(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(protocolName()), id));
        break;
    }
}

WorkerBase::WorkerBase(const QByteArray &protocol, const QByteArray &poolSocket, const QByteArray &appSocket)
    : d(std::make_unique<WorkerSlaveBaseBridge>(this, protocol, poolSocket, appSocket))
{
}

// Defined here because unique_ptr can delete the bridge only where its full class is known.
WorkerBase::~WorkerBase() = default;

namespace {
// Makes a result and sends nothing; the error goes out when the bridge method that made the call
// handles the result.
WorkerResult unsupported(const WorkerSlaveBaseBridge &bridge, int command)
{
    return WorkerResult::fail(ERR_UNSUPPORTED_ACTION, unsupportedActionErrorString(QString::fromLatin1(bridge.protocolName()), command));
}
} // namespace

void WorkerBase::appConnectionMade()
{
}

void WorkerBase::setHost(const QString &, quint16, const QString &, const QString &)
{
}

// A protocol without lasting connections can keep this default: an explicit request to connect
// then gets error() instead of connected().
WorkerResult WorkerBase::openConnection()
{
    return unsupported(*d, CMD_OPEN_CONNECTION);
}

// Quietly does nothing, as there is no connection to close unless openConnection() is overridden
// too.
void WorkerBase::closeConnection()
{
}

WorkerResult WorkerBase::get(const QUrl &)
{
    return unsupported(*d, CMD_GET);
}

WorkerResult WorkerBase::open(const QUrl &, QIODevice::OpenMode)
{
    return unsupported(*d, CMD_OPEN);
}

WorkerResult WorkerBase::read(filesize_t)
{
    return unsupported(*d, CMD_READ);
}

WorkerResult WorkerBase::write(const QByteArray &)
{
    return unsupported(*d, CMD_WRITE);
}

WorkerResult WorkerBase::seek(filesize_t)
{
    return unsupported(*d, CMD_SEEK);
}

WorkerResult WorkerBase::truncate(filesize_t)
{
    return unsupported(*d, CMD_TRUNCATE);
}

WorkerResult WorkerBase::close()
{
    return unsupported(*d, CMD_CLOSE);
}

WorkerResult WorkerBase::put(const QUrl &, int, JobFlags)
{
    return unsupported(*d, CMD_PUT);
}

WorkerResult WorkerBase::stat(const QUrl &)
{
    return unsupported(*d, CMD_STAT);
}

WorkerResult WorkerBase::mimetype(const QUrl &url)
{
    // A worker that implements get() thus answers mimetype requests too, at the cost of running a
    // whole get(). If get() is missing as well, the user reads the CMD_GET text, "Retrieving data
    // from ...", and not the one for CMD_MIMETYPE.
    return get(url);
}

WorkerResult WorkerBase::listDir(const QUrl &)
{
    return unsupported(*d, CMD_LIST_DIR);
}

WorkerResult WorkerBase::mkdir(const QUrl &, int)
{
    return unsupported(*d, CMD_MKDIR);
}

WorkerResult WorkerBase::rename(const QUrl &, const QUrl &, JobFlags)
{
    return unsupported(*d, CMD_RENAME);
}

WorkerResult WorkerBase::symlink(const QString &, const QUrl &, JobFlags)
{
    return unsupported(*d, CMD_SYMLINK);
}

WorkerResult WorkerBase::chmod(const QUrl &, int)
{
    return unsupported(*d, CMD_CHMOD);
}

WorkerResult WorkerBase::chown(const QUrl &, const QString &, const QString &)
{
    return unsupported(*d, CMD_CHOWN);
}

WorkerResult WorkerBase::setModificationTime(const QUrl &, const QDateTime &)
{
    return unsupported(*d, CMD_SET_MODIFICATION_TIME);
}

WorkerResult WorkerBase::copy(const QUrl &, const QUrl &, int, JobFlags)
{
    return unsupported(*d, CMD_COPY);
}

WorkerResult WorkerBase::del(const QUrl &, bool)
{
    return unsupported(*d, CMD_DEL);
}

WorkerResult WorkerBase::special(const QByteArray &)
{
    return unsupported(*d, CMD_SPECIAL);
}

// Reached through the GetFileSystemFreeSpace hook; an override returns its result like any other
// operation and the bridge finishes the command.
WorkerResult WorkerBase::fileSystemFreeSpace(const QUrl &)
{
    return unsupported(*d, CMD_FREE_SPACE);
}

void WorkerBase::worker_status()
{
    // Default reply: no host and not connected. A worker that keeps a connection overrides this to
    // report its own state.
    d->workerStatus(QString(), false);
}

void WorkerBase::reparseConfiguration()
{
}

void WorkerBase::dispatchLoop()
{
    // While the loop runs, commands come back into this object through the overrides of the
    // bridge.
    d->dispatchLoop();
}

void WorkerBase::connectWorker(const QString &address)
{
    d->connectWorker(address);
}

void WorkerBase::disconnectWorker()
{
    d->disconnectWorker();
}

void WorkerBase::exit()
{
    d->exit();
}

// The bridge calls operations directly and cannot break into them, so a long get() or listDir()
// has to ask for this itself and return early.
bool WorkerBase::wasKilled() const
{
    return d->wasKilled();
}

void WorkerBase::setRunInThread(bool runInThread)
{
    d->setRunInThread(runInThread);
}

void WorkerBase::setMetaData(const QString &key, const QString &value)
{
    d->setMetaData(key, value);
}

QString WorkerBase::metaData(const QString &key) const
{
    return d->metaData(key);
}

MetaData WorkerBase::allMetaData() const
{
    return d->allMetaData();
}

bool WorkerBase::hasMetaData(const QString &key) const
{
    return d->hasMetaData(key);
}

void WorkerBase::setIncomingMetaData(const MetaData &metaData)
{
    d->setIncomingMetaData(metaData);
}

QMap<QString, QVariant> WorkerBase::mapConfig() const
{
    return d->mapConfig();
}

// The type of the default picks the overload. A plain string literal converts to bool before it
// converts to QString, so configValue(key, "x") would land here; pass a QString to get the text
// version.
bool WorkerBase::configValue(const QString &key, bool defaultValue) const
{
    return d->configValue(key, defaultValue);
}

int WorkerBase::configValue(const QString &key, int defaultValue) const
{
    return d->configValue(key, defaultValue);
}

QString WorkerBase::configValue(const QString &key, const QString &defaultValue) const
{
    return d->configValue(key, defaultValue);
}

VConfigGroup *WorkerBase::config()
{
    return d->config();
}

void WorkerBase::sendMetaData()
{
    d->sendMetaData();
}

void WorkerBase::sendAndKeepMetaData()
{
    d->sendAndKeepMetaData();
}

VRemoteEncoding *WorkerBase::remoteEncoding()
{
    return d->remoteEncoding();
}

void WorkerBase::data(const QByteArray &data)
{
    d->data(data);
}

void WorkerBase::dataReq()
{
    d->dataReq();
}

int WorkerBase::readData(QByteArray &buffer)
{
    return d->readData(buffer);
}

// This overload only tells and returns nothing; the one with an offset returns an answer that the
// caller has to act on.
void WorkerBase::canResume()
{
    d->canResume();
}

bool WorkerBase::canResume(filesize_t offset)
{
    return d->canResume(offset);
}

void WorkerBase::totalSize(filesize_t bytes)
{
    d->totalSize(bytes);
}

void WorkerBase::processedSize(filesize_t bytes)
{
    d->processedSize(bytes);
}

// The bridge is silent after a successful write(), so the implementation has to call this itself.
// The same holds for position() after seek() and truncated() after truncate().
void WorkerBase::written(filesize_t bytes)
{
    d->written(bytes);
}

void WorkerBase::position(filesize_t pos)
{
    d->position(pos);
}

void WorkerBase::truncated(filesize_t length)
{
    d->truncated(length);
}

void WorkerBase::speed(unsigned long bytesPerSecond)
{
    d->speed(bytesPerSecond);
}

// Does not end the command: the operation must still return a result, from which the bridge makes
// the closing answer.
void WorkerBase::redirection(const QUrl &url)
{
    d->redirection(url);
}

void WorkerBase::mimeType(const QString &type)
{
    d->mimeType(type);
}

// The command goes on after a warning; to make it fail, return WorkerResult::fail() from the
// operation.
void WorkerBase::warning(const QString &message)
{
    d->warning(message);
}

void WorkerBase::infoMessage(const QString &message)
{
    d->infoMessage(message);
}

void WorkerBase::statEntry(const UDSEntry &entry)
{
    d->statEntry(entry);
}

// Call it while listDir() runs, since finished() is sent as soon as that returns successfully.
void WorkerBase::listEntry(const UDSEntry &entry)
{
    d->listEntry(entry);
}

void WorkerBase::listEntries(const UDSEntryList &entries)
{
    d->listEntries(entries);
}

// The message that answers a status request, not to be confused with worker_status(), the hook in
// which the request arrives.
void WorkerBase::workerStatus(const QString &host, bool connected)
{
    d->workerStatus(host, connected);
}

int WorkerBase::messageBox(MessageBoxType type, const QString &text, const QString &title, const QString &primaryActionText, const QString &secondaryActionText)
{
    // Text and type swap places on the way to the bridge, and the empty last argument means that
    // no dontAskAgainName is given.
    return d->messageBox(text, type, title, primaryActionText, secondaryActionText, QString());
}

int WorkerBase::messageBox(const QString &text, MessageBoxType type, const QString &title, const QString &primaryActionText, const QString &secondaryActionText,
    const QString &dontAskAgainName)
{
    return d->messageBox(text, type, title, primaryActionText, secondaryActionText, dontAskAgainName);
}

int WorkerBase::sslError(const QVariantMap &sslData)
{
    return d->sslError(sslData);
}

int WorkerBase::waitForAnswer(int expected1, int expected2, QByteArray &data, int *pCmd)
{
    return d->waitForAnswer(expected1, expected2, data, pCmd);
}

void WorkerBase::setTimeoutSpecialCommand(int timeout, const QByteArray &data)
{
    d->setTimeoutSpecialCommand(timeout, data);
}

void WorkerBase::lookupHost(const QString &host)
{
    d->lookupHost(host);
}

int WorkerBase::waitForHostInfo(QHostInfo &info)
{
    return d->waitForHostInfo(info);
}

PrivilegeStatus WorkerBase::requestPrivilegeOperation(const QString &operationDetails)
{
    return d->requestPrivilegeOperation(operationDetails);
}

void WorkerBase::addTemporaryAuthorization(const QString &action)
{
    d->addTemporaryAuthorization(action);
}

// The bridge gets `info` as a modifiable reference and can change it, as in
// checkCachedAuthentication(); keep a copy if the original values are still needed.
// cacheAuthentication() takes it as const.
int WorkerBase::openPasswordDialog(AuthInfo &info, const QString &errorMessage)
{
    return d->openPasswordDialog(info, errorMessage);
}

bool WorkerBase::checkCachedAuthentication(AuthInfo &info)
{
    return d->checkCachedAuthentication(info);
}

bool WorkerBase::cacheAuthentication(const AuthInfo &info)
{
    return d->cacheAuthentication(info);
}

int WorkerBase::connectTimeout()
{
    return d->connectTimeout();
}

int WorkerBase::proxyConnectTimeout()
{
    return d->proxyConnectTimeout();
}

int WorkerBase::responseTimeout()
{
    return d->responseTimeout();
}

int WorkerBase::readTimeout()
{
    return d->readTimeout();
}

// Not forwarded to the bridge, unlike its neighbours: a call sends nothing and does not end the
// command.
void WorkerBase::errorPage()
{
}
} // namespace Vexa
