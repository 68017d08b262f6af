/*
 * Builds an application menu one level deep from the installed entries. root() sorts each valid
 * application into the group of its first known category, or into the root itself when it has
 * none, and then orders everything by visible name. group() builds that whole tree again and picks
 * one child, so two calls return separate objects. Applications marked NoDisplay stay in the tree;
 * childCount() leaves them out, and noDisplay() uses that count to tell whether a group has
 * anything to show.
 */
#include "vservicegroup.h"
#include "vservice_p.h"

#include <QCollator>

#include <algorithm>

namespace {
struct Category
{
    const char *key;
    const char *caption;
    const char *icon;
};

// The key is matched exactly against an entry's "Categories" and, with a slash added, becomes the
// group's relative path. The order of the rows does not affect the menu, because groups are sorted
// by caption.
constexpr Category s_categories[] = {
    { "AudioVideo", "Multimedia", "applications-multimedia" },
    { "Development", "Development", "applications-development" },
    { "Education", "Education", "applications-education" },
    { "Game", "Games", "applications-games" },
    { "Graphics", "Graphics", "applications-graphics" },
    { "Network", "Internet", "applications-internet" },
    { "Office", "Office", "applications-office" },
    { "Science", "Science", "applications-science" },
    { "Settings", "Settings", "preferences-system" },
    { "System", "System", "applications-system" },
    { "Utility", "Utilities", "applications-utilities" },
};
} // namespace

class VServiceGroupPrivate
{
public:
    QString relPath;
    QString caption;
    QString icon;
    QList<VServiceGroup::Ptr> groups;
    QList<VService::Ptr> services;

    static VServiceGroup::Ptr make(const QString &relPath, const QString &caption, const QString &icon)
    {
        VServiceGroup::Ptr group(new VServiceGroup);
        group->d->relPath = relPath;
        group->d->caption = caption;
        group->d->icon = icon;
        return group;
    }
};

VServiceGroup::VServiceGroup()
    : d(new VServiceGroupPrivate)
{
}

VServiceGroup::~VServiceGroup() = default;

VServiceGroup::Ptr VServiceGroup::root()
{
    Ptr root = VServiceGroupPrivate::make(QString(), QString(), QString());
    // One slot for each row of the table, null until the first application arrives, so a category
    // without applications gets no group.
    QList<Ptr> byCategory(std::size(s_categories));
    const QMap<QString, VServiceDatabase::Entry> installed = VServiceDatabase::installedEntries();
    for (const VServiceDatabase::Entry &entry : installed) {
        VService::Ptr service(new VService(entry.path));
        if (!service->isValid() || !service->isApplication()) {
            continue;
        }
        const QStringList categories = service->property(QStringLiteral("Categories"), QMetaType::QStringList).toStringList();
        qsizetype index = -1;
        // The order in the entry decides, not that of the table, and unknown names are passed
        // over. "Qt;Game;Education;" gives index 3, the games, although Education stands earlier
        // in the table. Stopping at the first match puts an application in one group only.
        for (const QString &category : categories) {
            const auto it = std::find_if(
                std::begin(s_categories), std::end(s_categories), [&category](const Category &known) { return category == QLatin1String(known.key); });
            if (it != std::end(s_categories)) {
                index = it - std::begin(s_categories);
                break;
            }
        }
        if (index < 0) {
            root->d->services.append(service);
            continue;
        }
        // A reference, so that a newly made group is stored in the list and found by the next
        // application of that category.
        Ptr &group = byCategory[index];
        if (!group) {
            const Category &category = s_categories[index];
            group = VServiceGroupPrivate::make(QLatin1String(category.key) + u'/', QLatin1String(category.caption), QLatin1String(category.icon));
        }
        group->d->services.append(service);
    }

    // One collator serves all three sorts, so groups and applications follow the same locale-aware
    // order without regard to case.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (const Ptr &group : std::as_const(byCategory)) {
        if (group) {
            std::sort(group->d->services.begin(), group->d->services.end(),
                [&collator](const VService::Ptr &a, const VService::Ptr &b) { return collator.compare(a->name(), b->name()) < 0; });
            root->d->groups.append(group);
        }
    }
    std::sort(
        root->d->groups.begin(), root->d->groups.end(), [&collator](const Ptr &a, const Ptr &b) { return collator.compare(a->caption(), b->caption()) < 0; });
    std::sort(root->d->services.begin(), root->d->services.end(),
        [&collator](const VService::Ptr &a, const VService::Ptr &b) { return collator.compare(a->name(), b->name()) < 0; });
    return root;
}

VServiceGroup::Ptr VServiceGroup::group(const QString &relPath)
{
    Ptr top = root();
    if (relPath.isEmpty() || relPath == u"/") {
        return top;
    }
    // "Game" and "Game/" name the same group. The comparison is with the category key, not the
    // caption, so "Games" finds nothing; neither does a category that has no applications.
    const QString wanted = relPath.endsWith(u'/') ? relPath : relPath + u'/';
    for (const Ptr &child : std::as_const(top->d->groups)) {
        if (child->relPath() == wanted) {
            return child;
        }
    }
    return Ptr();
}

VSycocaEntry::Type VServiceGroup::sycocaType() const
{
    return ServiceGroup;
}

QString VServiceGroup::relPath() const
{
    return d->relPath;
}

QString VServiceGroup::name() const
{
    // A group has no file of its own, so its relative path also serves as its name and entry path.
    // All three are empty for the root.
    return d->relPath;
}

QString VServiceGroup::entryPath() const
{
    return d->relPath;
}

bool VServiceGroup::isValid() const
{
    return true;
}

QString VServiceGroup::caption() const
{
    return d->caption;
}

QString VServiceGroup::icon() const
{
    return d->icon;
}

bool VServiceGroup::noDisplay() const
{
    // The root is never hidden, even when it is empty.
    return !d->relPath.isEmpty() && childCount() == 0;
}

int VServiceGroup::childCount() const
{
    // Counts visible applications through all levels; a group adds what it contains, not itself. A
    // group of three applications with one marked NoDisplay counts 2.
    int count = 0;
    for (const VService::Ptr &service : std::as_const(d->services)) {
        if (!service->noDisplay()) {
            ++count;
        }
    }
    for (const Ptr &group : std::as_const(d->groups)) {
        count += group->childCount();
    }
    return count;
}

VSycocaEntry::List VServiceGroup::entries() const
{
    // Groups come before applications, each part in the order set by root(). NoDisplay
    // applications and groups without visible content are included, so a caller that shows the
    // list must filter it, and its size can differ from childCount().
    VSycocaEntry::List result;
    for (const Ptr &group : std::as_const(d->groups)) {
        result.append(VSycocaEntry::Ptr(group.data()));
    }
    for (const VService::Ptr &service : std::as_const(d->services)) {
        result.append(VSycocaEntry::Ptr(service.data()));
    }
    return result;
}
