/*
 * Reads user and group records from the system's account database and builds user snapshots on
 * them. The lookup functions share one retry loop around the re-entrant C calls and return copied
 * records, or nothing when an entry is unknown or the call fails. A user object does its lookup
 * once, in the constructor, and its simple getters then read only the stored copy. Group lists and
 * the list of accounts are not stored: each call asks the system again.
 */
#include "vuser.h"
#include "vuser_p.h"
#include "vusergroup.h"

#include <QFile>
#include <QMutex>

#include <cerrno>
#include <vector>

#include <unistd.h>

namespace VUserDatabase {
namespace {
// Records with very long member lists need more than the suggested size;
// the buffer grows on ERANGE up to this bound.
constexpr size_t maxBufferSize = 1 << 20;

size_t initialBufferSize(int which)
{
    // sysconf gives -1 when the system suggests no size, so the search then starts at 1024 bytes.
    const long suggested = ::sysconf(which);
    return suggested > 0 ? size_t(suggested) : 1024;
}

std::optional<UserRecord> toRecord(const passwd &pw)
{
    return UserRecord { pw.pw_uid, pw.pw_gid, QByteArray(pw.pw_name), QByteArray(pw.pw_dir) };
}

std::optional<GroupRecord> toRecord(const group &gr)
{
    return GroupRecord { gr.gr_gid, QByteArray(gr.gr_name) };
}

// Calls the re-entrant lookup @p call(entry, buffer, size, &result) until the
// buffer is large enough, and copies the entry out while the buffer lives.
template <typename Entry, typename Call> auto lookup(int sizeHint, Call call) -> decltype(toRecord(std::declval<const Entry &>()))
{
    std::vector<char> buffer(initialBufferSize(sizeHint));
    for (;;) {
        Entry entry {};
        Entry *result = nullptr;
        const int rc = call(&entry, buffer.data(), buffer.size(), &result);
        if (rc == 0) {
            // A return code of 0 with a null result means that no such entry exists; callers get
            // the same empty answer as for an error.
            if (!result) {
                return std::nullopt;
            }
            return toRecord(*result);
        }
        // Only ERANGE is worth another try. From 1024 bytes, ten doublings reach the bound of
        // 1048576; one more ERANGE at that size gives up.
        if (rc != ERANGE || buffer.size() >= maxBufferSize) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}
} // namespace

std::optional<UserRecord> userById(uid_t uid)
{
    return lookup<passwd>(
        _SC_GETPW_R_SIZE_MAX, [uid](passwd *entry, char *buf, size_t size, passwd **result) { return ::getpwuid_r(uid, entry, buf, size, result); });
}

std::optional<UserRecord> userByName(const QByteArray &name)
{
    // Capturing the name by reference is enough because lookup() runs the lambda only before it
    // returns.
    return lookup<passwd>(_SC_GETPW_R_SIZE_MAX,
        [&name](passwd *entry, char *buf, size_t size, passwd **result) { return ::getpwnam_r(name.constData(), entry, buf, size, result); });
}

std::optional<GroupRecord> groupById(gid_t gid)
{
    return lookup<group>(
        _SC_GETGR_R_SIZE_MAX, [gid](group *entry, char *buf, size_t size, group **result) { return ::getgrgid_r(gid, entry, buf, size, result); });
}

std::optional<GroupRecord> groupByName(const QByteArray &name)
{
    return lookup<group>(_SC_GETGR_R_SIZE_MAX,
        [&name](group *entry, char *buf, size_t size, group **result) { return ::getgrnam_r(name.constData(), entry, buf, size, result); });
}
} // namespace VUserDatabase

// The data shared by copies of a user. It is written only during construction, so sharing it needs
// no later detaching.
class VUserPrivate : public QSharedData
{
public:
    VUserPrivate() = default;
    // Without a record the defaults stay: not valid, both ids invalid, texts empty.
    explicit VUserPrivate(const std::optional<VUserDatabase::UserRecord> &record)
    {
        if (record) {
            valid = true;
            uid = VUserId(record->uid);
            gid = VGroupId(record->gid);
            loginName = QFile::decodeName(record->name);
            homeDir = QFile::decodeName(record->home);
        }
    }

    bool valid = false;
    VUserId uid;
    VGroupId gid;
    QString loginName;
    QString homeDir;
};

VUser::VUser(UIDMode mode)
    : VUser(mode == UseEffectiveUID ? VUserId::currentEffectiveUserId() : VUserId::currentUserId())
{
}

VUser::VUser(VUserId uid)
    : d(new VUserPrivate(uid.isValid() ? VUserDatabase::userById(uid.nativeId()) : std::nullopt))
{
    // An id the database does not know is kept, so userId() still returns it while isValid() is
    // false. An object made from an unknown name has no id to keep.
    if (!d->valid) {
        d->uid = uid;
    }
}

VUser::VUser(const QString &name)
    : d(new VUserPrivate(name.isEmpty() ? std::nullopt : VUserDatabase::userByName(QFile::encodeName(name))))
{
}

// The copy operations and destructor are defined here because QSharedDataPointer needs the
// complete VUserPrivate for them, and the header only declares it.
VUser::VUser(const VUser &other) = default;
VUser &VUser::operator=(const VUser &other) = default;
VUser::~VUser() = default;

bool VUser::isValid() const
{
    return d->valid;
}

VUserId VUser::userId() const
{
    return d->uid;
}

VGroupId VUser::groupId() const
{
    return d->gid;
}

bool VUser::isSuperUser() const
{
    // Id 0 alone is not enough: without a database record for it the answer is false.
    return d->valid && d->uid.nativeId() == 0;
}

QString VUser::loginName() const
{
    return d->loginName;
}

QString VUser::homeDir() const
{
    return d->homeDir;
}

// Collects raw ids with getgrouplist first and turns them into group objects afterwards, stopping
// at maxCount.
QList<VUserGroup> VUser::groups(uint maxCount) const
{
    QList<VUserGroup> result;
    if (!d->valid || maxCount == 0) {
        return result;
    }
    const QByteArray name = QFile::encodeName(d->loginName);
    std::vector<gid_t> ids(32);
    for (;;) {
        // Goes in as the room in ids and comes back as the number of groups, so it must be set
        // again before each try.
        int count = int(ids.size());
        if (::getgrouplist(name.constData(), d->gid.nativeId(), ids.data(), &count) >= 0) {
            ids.resize(size_t(count));
            break;
        }
        // count now holds the number needed; grow at least twofold in case it does not.
        const size_t needed = std::max(size_t(count), ids.size() * 2);
        // Sizes up to 65536 are tried; plain doubling from 32 gets there in eleven steps.
        if (needed > 65536) {
            break;
        }
        ids.resize(needed);
    }

    // The primary group first, each group once.
    const gid_t primary = d->gid.nativeId();
    // There is room for this one because a maxCount of 0 has already returned.
    result.append(VUserGroup(VGroupId(primary)));
    for (gid_t id : ids) {
        if (uint(result.size()) >= maxCount) {
            break;
        }
        // getgrouplist also reports the group passed to it. With primary 100, maxCount 2 and ids
        // 100, 27, 44, the result is 100, 27.
        if (id == primary) {
            continue;
        }
        // Each construction is a database lookup, so leaving the loop at the limit also saves
        // lookups.
        const VUserGroup group { VGroupId(id) };
        if (!result.contains(group)) {
            result.append(group);
        }
    }
    return result;
}

QStringList VUser::groupNames(uint maxCount) const
{
    QStringList names;
    const QList<VUserGroup> all = groups(maxCount);
    for (const VUserGroup &group : all) {
        // The limit was applied to the groups before this filter, so fewer than maxCount names may
        // come back even when more named groups exist.
        if (!group.name().isEmpty()) {
            names.append(group.name());
        }
    }
    return names;
}

QStringList VUser::allUserNames(uint maxCount)
{
    // getpwent walks one database cursor per process; the lock keeps two
    // walks from interleaving. Other code calling setpwent/getpwent directly
    // would still disturb it, which is why nothing else here uses them.
    static QMutex cursorLock;
    // Held until the function returns, so rewinding, walking and closing the cursor form one unit.
    QMutexLocker locker(&cursorLock);
    QStringList names;
    ::setpwent();
    while (uint(names.size()) < maxCount) {
        const passwd *entry = ::getpwent();
        // A null entry ends the walk both at the end of the database and on an error; the names
        // read so far are returned.
        if (!entry) {
            break;
        }
        names.append(QFile::decodeName(entry->pw_name));
    }
    ::endpwent();
    return names;
}

bool VUser::operator==(const VUser &other) const
{
    // An invalid user equals nothing, not even its own copy.
    return d->valid && other.d->valid && d->uid == other.d->uid;
}
