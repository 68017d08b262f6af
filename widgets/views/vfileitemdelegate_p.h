/*
    Layout and painting helpers of the file item delegate.
*/
#ifndef VFILEITEMDELEGATE_P_H
#define VFILEITEMDELEGATE_P_H

#include "vfileitem.h"
#include "vfileitemdelegate.h"

#include <QIcon>
#include <QStyleOptionViewItem>
#include <QTextLayout>

namespace Vexa {
class AnimationState;
class DelegateAnimationHandler;
} // namespace Vexa

// Holds the state and helpers behind VFileItemDelegate, which owns one object through a const
// unique_ptr and uses it for every item it handles. That constness does not reach the object
// itself, so const methods of the delegate such as paint() and sizeHint() can still change members
// here.
class VEXAWIDGETS_TESTS_EXPORT VFileItemDelegatePrivate
{
public:
    struct MarginSet
    {
        int left = 0;
        int right = 0;
        int top = 0;
        int bottom = 0;
    };
    struct Margins
    {
        MarginSet item;
        MarginSet text;
        MarginSet icon;
    };

    explicit VFileItemDelegatePrivate(VFileItemDelegate *parent);

    static QSize addMargins(const QSize &size, const MarginSet &margins);
    static QRect subtractMargins(const QRect &rect, const MarginSet &margins);

    VFileItem fileItemOf(const QModelIndex &index) const;
    bool isIconAboveText(const QStyleOptionViewItem &option) const;
    // The only non-static helper not declared const. Whatever it changes stays in this shared
    // object after the call, so it must not be assumed to fit the next item's option.
    void selectMargins(const QStyleOptionViewItem &option);
    bool showsInformation(const QStyleOptionViewItem &option) const;
    QString itemSize(const QModelIndex &index, const VFileItem &item) const;
    QString information(const QStyleOptionViewItem &option, const QModelIndex &index, const VFileItem &item) const;
    QString displayText(const QModelIndex &index) const;
    QIcon decorationIcon(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // Works on the option in place. The delegate's own methods get theirs by const reference, so
    // they need a local copy to pass here.
    void prepareOption(QStyleOptionViewItem &option, const QModelIndex &index) const;
    QBrush brushFromValue(const QVariant &value, const QStyleOptionViewItem &option) const;
    QBrush textBrush(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QTextOption textOption(const QStyleOptionViewItem &option) const;
    QSize layOutText(QTextLayout &layout, const QString &text, int maxWidth) const;
    QSize layOutText(QTextLayout &layout, const QStyleOptionViewItem &option, const QString &text, const QSize &constraints) const;
    QString elideLayout(QTextLayout &layout, const QStyleOptionViewItem &option, const QSize &size) const;
    QRect textArea(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QRect layOutTextBlocks(const QStyleOptionViewItem &option, const QModelIndex &index, QTextLayout &labelLayout, QTextLayout &infoLayout) const;
    QPoint iconTopLeft(const QStyleOptionViewItem &option) const;
    QSize textSizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QSize iconSizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintText(QPainter *painter, QTextLayout &labelLayout, const QColor &labelColor, QTextLayout &infoLayout, const QColor &infoColor,
        const QRect &boundingRect) const;
    void paintFocusFrame(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect) const;
    void paintJobOverlay(QPainter *painter, qreal angle, const QPoint &iconPos, const QStyleOptionViewItem &option) const;
    static QPixmap crossFade(const QPixmap &from, const QPixmap &to, qreal amount);
    static QPixmap hoverIcon(const QPixmap &pixmap);

    VFileItemDelegate *const q;
    // Empty stands for no extra lines: setting NoInformation empties the list instead of storing
    // that value.
    VFileItemDelegate::InformationList informationList;
    // Alpha is 0 by default, so a shadow in this colour stays invisible, whatever its offset and
    // blur, until another colour is set.
    QColor shadowColor = Qt::transparent;
    QPointF shadowOffset { 1.0, 1.0 };
    qreal shadowBlur = 2.0;
    // The default means no limit. One side below 1 is enough for that, so 200 x 0 does not limit
    // the width to 200 either.
    QSize maximumSize { 0, 0 };
    bool showToolTipWhenElided = true;
    // Breaks at word boundaries where possible and inside a word otherwise, so a long name without
    // spaces still wraps.
    QTextOption::WrapMode wrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;
    bool jobTransfersVisible = false;
    QIcon jobIcon;
    // Has no initializer, so the constructor has to set it. As a raw pointer it is not deleted
    // along with this object.
    Vexa::DelegateAnimationHandler *animationHandler;
    Margins verticalMargins;
    Margins horizontalMargins;
    const Margins *activeMargins;
};

#endif
