#ifndef VFILEITEMLIST_H
#define VFILEITEMLIST_H

#include "vfileitem.h"

#include <QList>
#include <QUrl>

#include <initializer_list>

/// A list of items, as listers, jobs and views pass them around.
class VEXACORE_EXPORT VFileItemList : public QList<VFileItem>
{
public:
    VFileItemList();
    VFileItemList(const QList<VFileItem> &items);
    VFileItemList(std::initializer_list<VFileItem> items);

    /// The first item whose name is exactly @p fileName; the null item when none is.
    VFileItem findByName(const QString &fileName) const;
    /// The first item whose URL is @p url; the null item when none is.
    VFileItem findByUrl(const QUrl &url) const;
    QList<QUrl> urlList() const;
    QList<QUrl> targetUrlList() const;
};

Q_DECLARE_METATYPE(VFileItemList)

#endif
