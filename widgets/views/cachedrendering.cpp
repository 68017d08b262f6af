/*
 * Provides two transparent pixmaps for one item, to be painted by its user, and watches the model
 * for changes that outdate them. Nothing here repaints or sets the valid flag back to true.
 */
#include "cachedrendering_p.h"

#include <QAbstractItemModel>

namespace Vexa {
CachedRendering::CachedRendering(QStyle::State state, const QSize &size, const QModelIndex &index, qreal devicePixelRatio)
    : renderState(state)
    , validityIndex(index)
{
    // Sized in device pixels: 16 by 16 at a ratio of 1.5 gives 24 by 24. Setting the ratio
    // afterwards lets painters keep using logical coordinates.
    const QSize pixels(qRound(size.width() * devicePixelRatio), qRound(size.height() * devicePixelRatio));
    regular = QPixmap(pixels);
    hover = QPixmap(pixels);
    regular.setDevicePixelRatio(devicePixelRatio);
    hover.setDevicePixelRatio(devicePixelRatio);
    regular.fill(Qt::transparent);
    hover.fill(Qt::transparent);
    // An invalid index has no model, and its pixmaps are then never outdated by a signal.
    if (const QAbstractItemModel *model = index.model()) {
        connect(model, &QAbstractItemModel::dataChanged, this, &CachedRendering::dataChanged);
        connect(model, &QAbstractItemModel::modelReset, this, &CachedRendering::modelReset);
    }
}

void CachedRendering::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // Parents are not compared: a change in another folder with the same
    // rows only costs one extra rendering.
    if (validityIndex.row() >= topLeft.row() && validityIndex.column() >= topLeft.column() && validityIndex.row() <= bottomRight.row()
        && validityIndex.column() <= bottomRight.column()) {
        valid = false;
    }
}

void CachedRendering::modelReset()
{
    valid = false;
}
} // namespace Vexa
