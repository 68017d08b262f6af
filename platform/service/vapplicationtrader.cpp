/*
 * Ranks the installed applications for a MIME type by combining mimeapps lists with the MIME types
 * that desktop entries declare. queryByMimeType() expands the type into itself and its ancestors,
 * then asks a Query first for the defaults of the whole chain and then for the associations. The
 * Query reads the folders and lists once when it is built, so one call works on one set of
 * entries, and the next call sees changes on disk.
 */
#include "vapplicationtrader.h"
#include "vservice_p.h"

#include "vconfig.h"
#include "vconfiggroup.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

#include <memory>

namespace {
// One step in the order of precedence. A configuration folder contributes only its lists; an
// applications folder contributes its lists and then its entries.
struct Level
{
    QStringList lists; // mimeapps files, most important first
    int folder = -1; // index of its applications folder, -1 for a configuration folder
};

QStringList desktopNames()
{
    QStringList names;
    // Empty parts are skipped, so "A::B" gives "a" and "b". An unset variable gives no names,
    // which leaves only the plain mimeapps.list in each folder.
    const QStringList parts = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")).split(u':', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        names.append(part.toLower());
    }
    return names;
}

QList<Level> levels()
{
    QList<Level> result;
    const QStringList desktops = desktopNames();
    // With the desktops "a" and "b", the folder /etc/xdg gives a-mimeapps.list, b-mimeapps.list
    // and mimeapps.list, in that order. The files need not exist here; Query drops the missing
    // ones.
    const auto listsIn = [&desktops](const QString &folder) {
        QStringList lists;
        for (const QString &desktop : desktops) {
            lists.append(folder + u'/' + desktop + QLatin1String("-mimeapps.list"));
        }
        lists.append(folder + QLatin1String("/mimeapps.list"));
        return lists;
    };
    QStringList seen;
    for (const QString &location : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        const QString folder = QDir::cleanPath(location);
        // Compared after cleanPath(), so the same folder spelled with a trailing slash is not
        // taken twice. The application folders below arrive already free of duplicates.
        if (!seen.contains(folder)) {
            seen.append(folder);
            result.append(Level { listsIn(folder), -1 });
        }
    }
    const QStringList folders = VServiceDatabase::applicationFolders();
    for (int i = 0; i < folders.size(); ++i) {
        // The index must be the one from applicationFolders(), because associatedWith() compares
        // it with Entry::folder.
        result.append(Level { listsIn(folders.at(i)), i });
    }
    return result;
}

// The type and its ancestors, nearest first.
QStringList typeChain(const QString &mimeType)
{
    QStringList chain { mimeType };
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(mimeType);
    if (!type.isValid()) {
        return chain;
    }
    if (type.name() != mimeType) {
        chain.append(type.name()); // an alias: its real name comes next
    }
    // The chain grows while it is walked, which visits all parents before grandparents. An index
    // is used because appending could invalidate iterators. The contains() check keeps a type
    // reached by two routes at its nearest place and lets the loop end.
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const QMimeType current = db.mimeTypeForName(chain.at(i));
        for (const QString &parent : current.parentMimeTypes()) {
            const QString name = db.mimeTypeForName(parent).isValid() ? db.mimeTypeForName(parent).name() : parent;
            if (!chain.contains(name)) {
                chain.append(name);
            }
        }
    }
    return chain;
}

// The state of one lookup: the order of the levels, the installed entries, the parsed lists and
// the services built so far.
class Query
{
public:
    Query()
        : m_levels(levels())
        , m_entries(VServiceDatabase::installedEntries())
    {
        for (const Level &level : std::as_const(m_levels)) {
            for (const QString &list : level.lists) {
                if (QFileInfo(list).isFile()) {
                    m_lists.insert(list, std::make_shared<VConfig>(list, VConfig::SimpleConfig));
                }
            }
        }
    }

    // The installed, valid service with id @p id; null otherwise.
    VService::Ptr service(const QString &id)
    {
        if (const auto it = m_services.constFind(id); it != m_services.constEnd()) {
            return *it;
        }
        VService::Ptr result;
        if (const auto entry = m_entries.constFind(id); entry != m_entries.constEnd()) {
            result = VService::Ptr(new VService(entry->path));
            if (!result->isValid() || !result->isApplication()) {
                result.reset();
            }
        }
        // A null result is stored too, so an entry that is invalid or no application is parsed
        // just once per query.
        m_services.insert(id, result);
        return result;
    }

    QStringList listEntry(const QString &list, const char *group, const QString &mimeType) const
    {
        const auto it = m_lists.constFind(list);
        if (it == m_lists.constEnd()) {
            return {};
        }
        return VConfigGroup(it->get(), QLatin1String(group)).readXdgListEntry(mimeType);
    }

    QString defaultFor(const QString &mimeType)
    {
        // An id that is not installed does not end the search: the next id of the list is tried,
        // then the next list. The result is empty when no list names a usable one.
        for (const Level &level : std::as_const(m_levels)) {
            for (const QString &list : level.lists) {
                for (const QString &id : listEntry(list, "Default Applications", mimeType)) {
                    if (service(id)) {
                        return id;
                    }
                }
            }
        }
        return QString();
    }

    QStringList associatedWith(const QString &mimeType)
    {
        QStringList result;
        QSet<QString> removed;
        for (const Level &level : std::as_const(m_levels)) {
            for (const QString &list : level.lists) {
                for (const QString &id : listEntry(list, "Added Associations", mimeType)) {
                    // The removals of this same list are not in the set yet, so an id that one
                    // list both adds and removes stays in the result. The cheap set and list
                    // checks run before service(), which may have to read a file.
                    if (!removed.contains(id) && !result.contains(id) && service(id)) {
                        result.append(id);
                    }
                }
                const QStringList gone = listEntry(list, "Removed Associations", mimeType);
                removed.unite(QSet<QString>(gone.cbegin(), gone.cend()));
            }
            if (level.folder < 0) {
                continue;
            }
            // The map is sorted by id, so the entries of one folder are appended in id order. An
            // entry hidden by a more important folder is not in the map and cannot come back here.
            for (const VServiceDatabase::Entry &entry : std::as_const(m_entries)) {
                if (entry.folder != level.folder || removed.contains(entry.id) || result.contains(entry.id)) {
                    continue;
                }
                const VService::Ptr candidate = service(entry.id);
                if (candidate && candidate->hasMimeType(mimeType)) {
                    result.append(entry.id);
                }
            }
        }
        return result;
    }

private:
    QList<Level> m_levels;
    QMap<QString, VServiceDatabase::Entry> m_entries;
    QHash<QString, std::shared_ptr<VConfig>> m_lists;
    QHash<QString, VService::Ptr> m_services;
};
} // namespace

namespace VApplicationTrader {
VService::List queryByMimeType(const QString &mimeType, const FilterFunc &filter)
{
    VService::List services;
    if (mimeType.isEmpty()) {
        return services;
    }
    Query query;
    const QStringList chain = typeChain(mimeType);
    QStringList ids;
    // Defaults of all types come before any association. If text/x-csrc has no default but is
    // associated with b.desktop, and its parent text/plain has the default a.desktop, the order is
    // a.desktop, b.desktop.
    for (const QString &type : chain) {
        const QString id = query.defaultFor(type);
        if (!id.isEmpty() && !ids.contains(id)) {
            ids.append(id);
        }
    }
    for (const QString &type : chain) {
        for (const QString &id : query.associatedWith(type)) {
            if (!ids.contains(id)) {
                ids.append(id);
            }
        }
    }
    for (const QString &id : std::as_const(ids)) {
        // Never null here, because both lookups return only ids for which service() gave a result.
        // The filter can therefore use its argument without a check.
        const VService::Ptr service = query.service(id);
        if (!filter || filter(service)) {
            services.append(service);
        }
    }
    return services;
}

VService::Ptr preferredService(const QString &mimeType)
{
    const VService::List services = queryByMimeType(mimeType);
    return services.isEmpty() ? VService::Ptr() : services.first();
}
} // namespace VApplicationTrader
