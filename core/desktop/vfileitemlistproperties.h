/*
    What a selection of file items allows, summarised once.
*/
#ifndef VFILEITEMLISTPROPERTIES_H
#define VFILEITEMLISTPROPERTIES_H

#include "vexacore_export.h"
#include "vfileitemlist.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

class VFileItemListPropertiesPrivate;

/**
 * The protocol answers are taken once per item, stopping at the first item
 * that refuses; deleting and moving local items also need a writable parent
 * folder. The common MIME type and group are worked out only when asked
 * for, since finding an item's final type may read it.
 */
class VEXACORE_EXPORT VFileItemListProperties
{
public:
    /// An empty selection: local, and nothing else.
    VFileItemListProperties();
    explicit VFileItemListProperties(const VFileItemList &items);
    VFileItemListProperties(const VFileItemListProperties &other);
    VFileItemListProperties &operator=(const VFileItemListProperties &other);
    virtual ~VFileItemListProperties();

    void setItems(const VFileItemList &items);

    bool supportsReading() const;
    bool supportsDeleting() const;
    bool supportsWriting() const;
    /// Moving needs deleting as well.
    bool supportsMoving() const;
    /// Every item's most local URL is a local file.
    bool isLocal() const;
    /// Every item is a folder (false for no items).
    bool isDirectory() const;
    /// Every item is a file (false for no items).
    bool isFile() const;

    VFileItemList items() const;
    /// The target URLs of the items.
    QList<QUrl> urlList() const;
    /// The MIME type all items share; empty when two differ.
    QString mimeType() const;
    /// The part before '/' that all MIME types share; empty when two differ.
    QString mimeGroup() const;

private:
    QExplicitlySharedDataPointer<VFileItemListPropertiesPrivate> d;
};

Q_DECLARE_METATYPE(VFileItemListProperties)

#endif
