/*
 * Works out what can be done with a whole selection of file items. Setting the items runs one pass
 * that combines the protocol's abilities, the items' own state and the write permission of local
 * parent folders into flags, which the getters then return. MIME type and group are left out of
 * that pass and computed when first asked for. Copies share their data until one of them is given
 * new items.
 */
#include "vfileitemlistproperties.h"

#include "vprotocolmanager.h"

#include <QFileInfo>

class VFileItemListPropertiesPrivate : public QSharedData
{
public:
    VFileItemList items;
    QString mimeType;
    QString mimeGroup;
    bool isDirectory = false;
    bool isFile = false;
    bool supportsReading = false;
    bool supportsDeleting = false;
    bool supportsWriting = false;
    bool supportsMoving = false;
    // True for an empty selection, unlike the other flags; setItems() starts from the same values
    // when its list is empty.
    bool isLocal = true;

    void computeMimeType()
    {
        if (items.isEmpty()) {
            return;
        }
        // A type without a slash is its own group.
        const auto groupOf = [](const QString &type) {
            const qsizetype slash = type.indexOf(u'/');
            return slash < 0 ? type : type.left(slash);
        };
        mimeType = items.first().mimetype();
        mimeGroup = groupOf(mimeType);
        // A difference clears the value for good, since no later type equals the empty string. For
        // text/plain and text/html the type ends up empty and the group is "text"; an image/png
        // added to them empties the group too.
        for (const VFileItem &item : std::as_const(items)) {
            const QString type = item.mimetype();
            if (type != mimeType) {
                mimeType.clear();
            }
            if (groupOf(type) != mimeGroup) {
                mimeGroup.clear();
            }
        }
    }
};

VFileItemListProperties::VFileItemListProperties()
    : d(new VFileItemListPropertiesPrivate)
{
}

VFileItemListProperties::VFileItemListProperties(const VFileItemList &items)
    : d(new VFileItemListPropertiesPrivate)
{
    setItems(items);
}

VFileItemListProperties::VFileItemListProperties(const VFileItemListProperties &other) = default;
VFileItemListProperties &VFileItemListProperties::operator=(const VFileItemListProperties &other) = default;
VFileItemListProperties::~VFileItemListProperties() = default;

void VFileItemListProperties::setItems(const VFileItemList &items)
{
    // Must come before the writes below, or other objects sharing the data would change as well.
    d.detach();
    d->items = items;
    const bool any = !items.isEmpty();
    // With at least one item every flag starts true, and an item can only turn it false; an empty
    // list supports nothing.
    d->isDirectory = d->isFile = d->supportsReading = d->supportsDeleting = d->supportsWriting = d->supportsMoving = any;
    d->isLocal = true;
    d->mimeType.clear();
    d->mimeGroup.clear();

    QString parentPath;
    bool parentWritable = false;
    for (const VFileItem &item : items) {
        const QUrl url = item.url();
        const VFileItem::LocalUrlInfo local = item.isMostLocalUrl();
        d->isLocal = d->isLocal && local.local;
        if (d->supportsReading) {
            d->supportsReading = VProtocolManager::supportsReading(url);
        }
        if (d->supportsDeleting) {
            d->supportsDeleting = VProtocolManager::supportsDeleting(url);
        }
        if (d->supportsWriting) {
            d->supportsWriting = VProtocolManager::supportsWriting(url) && item.isWritable();
        }
        bool movable = false;
        if (d->supportsMoving) {
            movable = d->supportsMoving = VProtocolManager::supportsMoving(url);
        }
        // Deleting or moving a local file changes its folder, so the folder has to be writable,
        // whatever the file's own permissions are.
        if (d->isLocal && (d->supportsDeleting || movable)) {
            QString parent = local.url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash).toLocalFile();
            // The parent must not stay empty: it would equal the initial parentPath, and the
            // folder would pass for unwritable without being looked at.
            if (parent.isEmpty()) {
                parent = QStringLiteral("/");
            }
            // One look per folder: a selection in one folder asks once.
            if (parent != parentPath) {
                parentPath = parent;
                parentWritable = QFileInfo(parent).isWritable();
            }
            if (!parentWritable) {
                // With both flags off, no later item gets as far as a folder check.
                d->supportsDeleting = false;
                d->supportsMoving = false;
            }
        }
        // A selection mixing folders and files ends with both isDirectory and isFile false.
        if (d->isDirectory) {
            d->isDirectory = item.isDir();
        }
        if (d->isFile) {
            d->isFile = item.isFile();
        }
    }
}

bool VFileItemListProperties::supportsReading() const
{
    return d->supportsReading;
}

bool VFileItemListProperties::supportsDeleting() const
{
    return d->supportsDeleting;
}

bool VFileItemListProperties::supportsWriting() const
{
    return d->supportsWriting;
}

bool VFileItemListProperties::supportsMoving() const
{
    // Moving also removes the item from its old place, so it needs the right to delete.
    return d->supportsMoving && d->supportsDeleting;
}

bool VFileItemListProperties::isLocal() const
{
    return d->isLocal;
}

bool VFileItemListProperties::isDirectory() const
{
    return d->isDirectory;
}

bool VFileItemListProperties::isFile() const
{
    return d->isFile;
}

VFileItemList VFileItemListProperties::items() const
{
    return d->items;
}

QList<QUrl> VFileItemListProperties::urlList() const
{
    return d->items.targetUrlList();
}

QString VFileItemListProperties::mimeType() const
{
    // Empty means either not computed yet or mixed types, so a mixed selection is gone through
    // again on each call.
    if (d->mimeType.isEmpty()) {
        d->computeMimeType();
    }
    return d->mimeType;
}

QString VFileItemListProperties::mimeGroup() const
{
    // Tests mimeType, not mimeGroup, because one pass fills both: a type that is set means the
    // group is set too.
    if (d->mimeType.isEmpty()) {
        d->computeMimeType();
    }
    return d->mimeGroup;
}
