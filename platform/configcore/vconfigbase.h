/*
    Common base of configuration objects and their groups.
*/
#ifndef VCONFIGBASE_H
#define VCONFIGBASE_H

#include "vconfigcore_export.h"

#include <QAnyStringView>
#include <QFlags>
#include <QStringList>

class VConfigGroup;

/// What a configuration object and a group have in common: groups below them.
class VCONFIGCORE_EXPORT VConfigBase
{
public:
    enum WriteConfigFlag
    {
        /// The change is written to the user's file at the next sync; without it the change lives in memory only.
        Persistent = 0x01,
        /// The key is written for the current language ("Key[ll_CC]").
        Localized = 0x04,
        Normal = Persistent,
    };
    Q_DECLARE_FLAGS(WriteConfigFlags, WriteConfigFlag)

    virtual ~VConfigBase();

    /// Names of the groups directly below this object.
    virtual QStringList groupList() const = 0;
    /// Whether the group holds at least one entry (itself or in a group below it).
    bool hasGroup(QAnyStringView group) const;
    VConfigGroup group(QAnyStringView group);
    const VConfigGroup group(QAnyStringView group) const;
    /// Removes the group, the groups below it and all their entries.
    void deleteGroup(QAnyStringView group, WriteConfigFlags flags = Normal);
    /// Writes pending persistent changes to disk; false when they could not be written.
    virtual bool sync() = 0;

protected:
    VConfigBase() = default;
    VConfigBase(const VConfigBase &) = default;
    VConfigBase &operator=(const VConfigBase &) = default;

    virtual bool hasGroupImpl(const QString &group) const = 0;
    virtual VConfigGroup groupImpl(const QString &group) const = 0;
    virtual void deleteGroupImpl(const QString &group, WriteConfigFlags flags) = 0;

    friend class VConfigGroup;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VConfigBase::WriteConfigFlags)

#endif
