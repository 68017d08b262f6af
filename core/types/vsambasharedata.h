/*
    One user share of the local Samba server.
*/
#ifndef VSAMBASHAREDATA_H
#define VSAMBASHAREDATA_H

#include "vexacore_export.h"

#include <QExplicitlySharedDataPointer>
#include <QString>

class VSambaShareDataPrivate;

/**
 * An explicitly shared value: copies share one data block and see each
 * other's changes (except that renaming a named, shared value detaches it).
 * The setters check what they are given and answer with a status.
 */
class VEXACORE_EXPORT VSambaShareData
{
public:
    enum GuestPermission
    {
        GuestsDenied = 0,
        GuestsPermitted = 1,
    };

    enum ShareStatus
    {
        StatusOk = 0,
        StatusNameValid = 2,
        StatusNameInvalid = 3,
        StatusNameInUse = 4,
        StatusPathValid = 5,
        StatusPathEmpty = 6,
        StatusPathMissing = 7,
        StatusPathNotDirectory = 8,
        StatusPathRelative = 9,
        StatusPathNotPermitted = 10,
        StatusAclValid = 11,
        StatusAclInvalid = 12,
        StatusCommentValid = 14,
        StatusGuestsValid = 15,
        StatusGuestsForbidden = 17,
        StatusToolError = 18,
    };

    VSambaShareData();
    VSambaShareData(const VSambaShareData &other);
    VSambaShareData &operator=(const VSambaShareData &other);
    ~VSambaShareData();

    /// True when both share one data block.
    bool operator==(const VSambaShareData &other) const;
    bool operator!=(const VSambaShareData &other) const;

    QString name() const;
    QString path() const;
    QString comment() const;
    QString acl() const;
    GuestPermission guestPermission() const;

    ShareStatus setName(const QString &name);
    ShareStatus setPath(const QString &path);
    ShareStatus setComment(const QString &comment);
    ShareStatus setAcl(const QString &acl);
    ShareStatus setGuestPermission(GuestPermission permission = GuestsDenied);

    /// Adds the share to the server.
    ShareStatus save();
    /// Deletes the share from the server.
    ShareStatus remove();

private:
    QExplicitlySharedDataPointer<VSambaShareDataPrivate> d;
    friend class VSambaShare;
    friend class VSambaSharePrivate;
};

#endif
