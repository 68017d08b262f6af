/*
    The two pre-rendered pixmaps of one item (without and with hover), so
    that a fade only blends pixmaps.
*/
#ifndef CACHEDRENDERING_P_H
#define CACHEDRENDERING_P_H

#include "vexawidgets_export.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStyle>

namespace Vexa {
class VEXAWIDGETS_EXPORT CachedRendering : public QObject
{
    Q_OBJECT

public:
    CachedRendering(QStyle::State state, const QSize &size, const QModelIndex &index, qreal devicePixelRatio = 1.0);

    /// Whether the pixmaps still show the item as painted for @p state.
    bool isValidFor(QStyle::State state) const
    {
        return valid && renderState == state;
    }

    QStyle::State renderState;
    QPixmap regular;
    QPixmap hover;
    bool valid = true;
    QPersistentModelIndex validityIndex;

private Q_SLOTS:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void modelReset();
};
} // namespace Vexa

#endif
