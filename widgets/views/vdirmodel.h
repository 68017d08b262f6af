/*
    The item model of file views: the items of a directory lister as a lazily
    filled tree, with the texts, icons, roles, flags and drag data views need,
    and renaming by editing a name.
*/
#ifndef VDIRMODEL_H
#define VDIRMODEL_H

#include "vexawidgets_export.h"
#include "vfileitem.h"

#include <QAbstractItemModel>

#include <memory>

class VDirLister;
class VDirModelPrivate;

class VEXAWIDGETS_EXPORT VDirModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum OpenUrlFlag
    {
        NoFlags = 0x0,
        /// List again instead of serving the directory from memory.
        Reload = 0x1,
        /// Show the URL itself as the only top-level row.
        ShowRoot = 0x2,
    };
    Q_DECLARE_FLAGS(OpenUrlFlags, OpenUrlFlag)
    Q_FLAG(OpenUrlFlags)

    enum Column
    {
        Name = 0,
        Size,
        Date,
        Permissions,
        Owner,
        Group,
        Type,
        ColumnCount,
    };

    enum AdditionalRoles
    {
        /// The VFileItem of the row.
        FileItemRole = 0x07A263FF,
        /// Entries of a directory; -1 when unknown or not a directory.
        ChildCountRole = 0x2C4D0A40,
        /// Whether a running job works on the row's URL.
        HasJobRole = 0x01E555A5,
    };

    enum DropsAllowedFlag
    {
        NoDrops = 0,
        DropOnDirectory = 1,
        DropOnAnyFile = 2,
        DropOnLocalExecutable = 4,
    };
    Q_DECLARE_FLAGS(DropsAllowed, DropsAllowedFlag)
    Q_FLAG(DropsAllowed)

    explicit VDirModel(QObject *parent = nullptr);
    ~VDirModel() override;

    /// Shows @p url; the lister fills the model later.
    Q_INVOKABLE void openUrl(const QUrl &url, VDirModel::OpenUrlFlags flags = NoFlags);

    /// Replaces the lister (not null); the model takes it over and deletes the previous one.
    void setDirLister(VDirLister *dirLister);
    VDirLister *dirLister() const;

    VFileItem itemForIndex(const QModelIndex &index) const;
    Q_INVOKABLE QModelIndex indexForItem(const VFileItem &item) const;
    Q_INVOKABLE QModelIndex indexForUrl(const QUrl &url) const;

    /// Lists the folders on the way to @p url and asks views to expand them.
    Q_INVOKABLE void expandToUrl(const QUrl &url);

    /// Forgets the preview of @p index and lets views draw it again.
    Q_INVOKABLE void itemChanged(const QModelIndex &index);
    Q_INVOKABLE void clearAllPreviews();

    Q_INVOKABLE void setDropsAllowed(VDirModel::DropsAllowed dropsAllowed);

    void setJobTransfersVisible(bool show);
    bool jobTransfersVisible() const;

    /// Asks whoever listens to needSequenceIcon for another image of the item.
    void requestSequenceIcon(const QModelIndex &index, int sequenceIndex);

    /// @p urls sorted, without duplicates and without URLs below another one of the list.
    static QList<QUrl> simplifiedUrlList(const QList<QUrl> &urls);

    bool canFetchMore(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;
    void fetchMore(const QModelIndex &parent) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    QStringList mimeTypes() const override;
    QModelIndex parent(const QModelIndex &index) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Qt::DropActions supportedDropActions() const override;
    QHash<int, QByteArray> roleNames() const override;

    // The model follows its lister: it offers no way to add or remove rows itself.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool insertColumns(int column, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex &parent = QModelIndex()) override;

Q_SIGNALS:
    /// A view should expand @p index (on the way to a URL given to expandToUrl).
    void expand(const QModelIndex &index);
    /// Another image of the item's icon sequence is wanted; answer with setData and the decoration role.
    void needSequenceIcon(const QModelIndex &index, int sequenceIndex);

private:
    friend class VDirModelPrivate;
    std::unique_ptr<VDirModelPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VDirModel::OpenUrlFlags)
Q_DECLARE_OPERATORS_FOR_FLAGS(VDirModel::DropsAllowed)

#endif
