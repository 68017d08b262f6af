/*
    The application menu as a tree of groups.
*/
#ifndef VSERVICEGROUP_H
#define VSERVICEGROUP_H

#include "vservice.h"
#include "vservice_export.h"
#include "vsycocaentry.h"

#include <memory>

class VServiceGroupPrivate;

/**
 * The menu is made from the installed applications, read afresh for each
 * root(): an application goes into the group of the first main category of
 * its "Categories" (AudioVideo, Development, Education, Game, Graphics,
 * Network, Office, Science, Settings, System, Utility), one without a main
 * category into the root itself. Groups come first, ordered by caption,
 * then applications, ordered by name. Applications with "NoDisplay" are
 * entries too; a group all of whose applications have it has noDisplay().
 */
class VSERVICE_EXPORT VServiceGroup : public VSycocaEntry
{
public:
    using Ptr = QExplicitlySharedDataPointer<VServiceGroup>;
    using List = QList<Ptr>;

    ~VServiceGroup() override;

    static Ptr root();
    /// The group at @p relPath ("" or "/" the root, "Development/"); null when there is none.
    static Ptr group(const QString &relPath);

    Type sycocaType() const override;
    /// The path below the menu root, ending in '/' (empty for the root).
    QString relPath() const;
    QString name() const override;
    QString entryPath() const override;
    bool isValid() const override;
    QString caption() const;
    QString icon() const;
    bool noDisplay() const;
    /// The applications shown (without "NoDisplay") in this group and below it.
    int childCount() const;
    /// The sub-groups and applications, in menu order.
    VSycocaEntry::List entries() const;

private:
    VServiceGroup();
    friend class VServiceGroupPrivate;
    std::unique_ptr<VServiceGroupPrivate> const d;
};

#endif
