/*
    The application tree of the open-with dialog: its model, the filter over
    it and the view showing it. Only the dialog uses them.
*/
#ifndef VOPENWITHDIALOG_P_H
#define VOPENWITHDIALOG_P_H

#include "vservice.h"

#include <QAbstractItemModel>
#include <QItemSelection>
#include <QList>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <memory>

// Lets the user find an application in a tree that is read in steps. VApplicationModel serves the
// nodes, QTreeViewProxyFilter lies between it and VApplicationView to hide rows that don't fit the
// typed text, and the view reports picks through signals carrying a name and a command.
// VOpenWithDialogPrivate holds the widgets and the chosen service for the dialog. An index belongs
// to the model that made it, so one from the proxy has to be mapped to its source before the
// application model can use it.
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QVBoxLayout;
class VCollapsibleGroupBox;
class VHistoryComboBox;
class VOpenWithDialog;
class VUrlRequester;

// Owns its children through plain pointers, while parent is only a link back. A copied node would
// share those pointers and delete the children twice, so pass nodes by pointer.
struct VApplicationModelNode
{
    QString icon;
    QString text;
    QString genericName;
    QString entryPath;
    QString exec;
    bool isDir = false;
    VApplicationModelNode *parent = nullptr;
    // An empty children list alone can't tell a folder that is still unread from one that holds
    // nothing.
    bool fetched = false;
    QList<VApplicationModelNode *> children;

    ~VApplicationModelNode()
    {
        // Runs this same destructor for the children, so the whole subtree goes. A node deleted on
        // its own must first leave its parent's list.
        qDeleteAll(children);
    }
};

class VApplicationModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit VApplicationModel(QObject *parent = nullptr);
    ~VApplicationModel() override;

    bool canFetchMore(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Views ask this to decide whether to draw an expander. An unread folder therefore has to
    // report children before rowCount() can count them, or the user could not open it.
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

    QString entryPathFor(const QModelIndex &index) const;
    QString execFor(const QModelIndex &index) const;
    bool isDirectory(const QModelIndex &index) const;

private:
    static void fillNode(VApplicationModelNode *node);
    void fetchAll(const QModelIndex &parent);
    VApplicationModelNode *nodeFor(const QModelIndex &index) const;
    // Deleting the root frees the whole tree, after which pointers to its nodes are no longer
    // valid.
    std::unique_ptr<VApplicationModelNode> m_root;
};

class QTreeViewProxyFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit QTreeViewProxyFilter(QObject *parent = nullptr);

    /// Filters by @p text as typed: no pattern characters.
    void setFilterText(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    // The proxy remembers which rows it accepted, so a new text changes nothing on screen until
    // the filter is invalidated.
    QString m_text;
};

class VApplicationView : public QTreeView
{
    Q_OBJECT
public:
    explicit VApplicationView(QWidget *parent = nullptr);
    ~VApplicationView() override;

    void setModels(VApplicationModel *model, QTreeViewProxyFilter *proxy);
    QTreeViewProxyFilter *proxyModel() const;
    bool isDirSel() const;

Q_SIGNALS:
    void selected(const QString &_name, const QString &_exec);
    void highlighted(const QString &_name, const QString &_exec);

protected Q_SLOTS:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private Q_SLOTS:
    void slotSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

private:
    VApplicationModel *m_appModel = nullptr;
    QTreeViewProxyFilter *m_proxyModel = nullptr;
};

class VOpenWithDialogPrivate
{
public:
    explicit VOpenWithDialogPrivate(VOpenWithDialog *qq)
        : q(qq)
    {
    }

    void setMimeTypeFromUrls(const QList<QUrl> &urls);
    void setMimeType(const QString &mimeType);
    void init(const QString &text, const QString &value);
    void addCommandEdit(QVBoxLayout *topLayout, const QString &value, bool shellAccess);
    void addApplicationView(QVBoxLayout *topLayout);
    void addRememberBox(QVBoxLayout *topLayout);
    void addTerminalOptions(QVBoxLayout *topLayout, bool shellAccess);
    void addMoreAppsButton(QVBoxLayout *topLayout);
    void slotSelected(const QString &name, const QString &exec);
    void slotHighlighted(const QString &entryPath, const QString &exec);
    void slotTextChanged();
    void slotTerminalToggled(bool);
    bool checkAccept();

    // The dialog that owns this object through its own d pointer, so it must not be deleted from
    // here.
    VOpenWithDialog *q;
    bool saveNewApps = false;
    bool m_terminaldirty = false;
    VService::Ptr curService;
    VApplicationView *view = nullptr;
    VUrlRequester *edit = nullptr;
    QLabel *label = nullptr;
    QString qMimeType;
    QString qMimeTypeComment;
    VCollapsibleGroupBox *dialogExtension = nullptr;
    QCheckBox *terminal = nullptr;
    QCheckBox *remember = nullptr;
    QCheckBox *nocloseonexit = nullptr;
    VService::Ptr m_pService;
    QDialogButtonBox *buttonBox = nullptr;
    VHistoryComboBox *combo = nullptr;
};

#endif
