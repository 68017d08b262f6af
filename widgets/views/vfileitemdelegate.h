/*
    Draws and edits the items of a directory model in any item view: icon,
    name, lines of extra information, text shadow, hover fades, job overlay
    and in-place renaming.
*/
#ifndef VFILEITEMDELEGATE_H
#define VFILEITEMDELEGATE_H

#include "vexawidgets_export.h"

#include <QAbstractItemDelegate>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QTextOption>

#include <memory>

QT_BEGIN_NAMESPACE
class QAbstractItemModel;
class QAbstractItemView;
class QHelpEvent;
class QModelIndex;
class QPainter;
QT_END_NAMESPACE
class VEXAWIDGETS_TESTS_EXPORT VFileItemDelegatePrivate;

class VEXAWIDGETS_EXPORT VFileItemDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
    Q_PROPERTY(InformationList information READ showInformation WRITE setShowInformation)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(QPointF shadowOffset READ shadowOffset WRITE setShadowOffset)
    Q_PROPERTY(double shadowBlur READ shadowBlur WRITE setShadowBlur)
    Q_PROPERTY(QSize maximumSize READ maximumSize WRITE setMaximumSize)
    Q_PROPERTY(bool showToolTipWhenElided READ showToolTipWhenElided WRITE setShowToolTipWhenElided)
    Q_PROPERTY(bool jobTransfersVisible READ jobTransfersVisible WRITE setJobTransfersVisible)

public:
    /// What a line of extra information under the name shows.
    enum Information
    {
        NoInformation = 0,
        Size = 1,
        Permissions = 2,
        OctalPermissions = 3,
        Owner = 4,
        OwnerAndGroup = 5,
        CreationTime = 6,
        ModificationTime = 7,
        AccessTime = 8,
        MimeType = 9,
        FriendlyMimeType = 10,
        LinkDest = 11,
        LocalPathOrUrl = 12,
        Comment = 13,
    };
    Q_ENUM(Information)
    using InformationList = QList<Information>;

    explicit VFileItemDelegate(QObject *parent = nullptr);
    ~VFileItemDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// @p information empties the list for NoInformation, else becomes its only entry.
    void setShowInformation(Information information);
    void setShowInformation(const InformationList &list);
    InformationList showInformation() const;

    void setShadowColor(const QColor &color);
    QColor shadowColor() const;
    void setShadowOffset(const QPointF &offset);
    QPointF shadowOffset() const;
    void setShadowBlur(qreal radius);
    qreal shadowBlur() const;
    /// A size with a width or height below 1 means no limit.
    void setMaximumSize(const QSize &size);
    QSize maximumSize() const;
    void setShowToolTipWhenElided(bool showToolTip);
    bool showToolTipWhenElided() const;
    void setWrapMode(QTextOption::WrapMode wrapMode);
    QTextOption::WrapMode wrapMode() const;
    /// Spins an overlay on items the model reports a job for.
    void setJobTransfersVisible(bool visible);
    bool jobTransfersVisible() const;

    /// Where the icon is drawn; null for a column other than 0.
    QRect iconRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

public Q_SLOTS:
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    /// The area the item covers: the icon and the text, joined.
    QRegion shape(const QStyleOptionViewItem &option, const QModelIndex &index);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;

private:
    std::unique_ptr<VFileItemDelegatePrivate> const d;
};

Q_DECLARE_METATYPE(VFileItemDelegate::InformationList)

#endif
