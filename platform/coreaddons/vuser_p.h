#ifndef VUSER_P_H
#define VUSER_P_H

#include <QByteArray>

#include <grp.h>
#include <pwd.h>

#include <optional>

// Re-entrant reads of the account database. Each answer is copied out of the
// caller's own buffer, so several threads may ask at once.
namespace VUserDatabase {
struct UserRecord
{
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    QByteArray name;
    QByteArray home;
};

struct GroupRecord
{
    gid_t gid = gid_t(-1);
    QByteArray name;
};

std::optional<UserRecord> userById(uid_t uid);
std::optional<UserRecord> userByName(const QByteArray &name);
std::optional<GroupRecord> groupById(gid_t gid);
std::optional<GroupRecord> groupByName(const QByteArray &name);
} // namespace VUserDatabase

#endif
