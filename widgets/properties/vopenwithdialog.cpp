/*
 * Lets the user pick an installed application or type a command for opening files, and can
 * associate the choice with a file type. The constructors settle the MIME type and then have the
 * private class build the widgets, since some of those exist only when a type is known. Typing in
 * the command field filters a tree that is loaded from the application menu, and the tree's
 * current item in turn determines the service held in curService. On OK the service, the text and
 * the check boxes go to Vexa::OpenWith::accept(); only if that succeeds is the history saved and
 * the dialog closed.
 */
#include "vopenwithdialog.h"
#include "vopenwithdialog_p.h"

#include "commandlauncherjob.h"
#include "openwith.h"
#include "vauthorized.h"
#include "vcollapsiblegroupbox.h"
#include "vexawidgetsdebug_p.h"
#include "vhistorycombobox.h"
#include "vi18n.h"
#include "vlineedit.h"
#include "vmessagebox.h"
#include "vservicegroup.h"
#include "vsharedconfig.h"
#include "vshell.h"
#include "vstringhandler.h"
#include "vurlcompletion.h"
#include "vurlrequester.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The software centre offered for more applications, by its desktop name.
const QString softwareCentreDesktopName = QStringLiteral("dev.norvane.quellon");

// An application named "foo" gets "foostaterc". The history is read when the command field is
// built and written in accept(), and both must use this name to meet in the same file.
QString stateConfigName()
{
    return QCoreApplication::applicationName() + QStringLiteral("staterc");
}
} // namespace

VApplicationModel::VApplicationModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(new VApplicationModelNode)
{
    // The root is filled directly because it is represented by an invalid index, which fetchMore()
    // ignores. fetchAll() then only has to load the levels below.
    fillNode(m_root.get());
    // The whole menu is loaded at once so that filtering sees every application.
    fetchAll(QModelIndex());
}

VApplicationModel::~VApplicationModel() = default;

// Appends the visible entries of the node's menu group and sorts them, one level deep only.
// Existing children are not cleared, so a second call for the same node would list its entries
// twice. A group that cannot be found simply leaves the node without children.
void VApplicationModel::fillNode(VApplicationModelNode *node)
{
    const VServiceGroup::Ptr group = VServiceGroup::group(node->entryPath);
    if (!group || !group->isValid()) {
        return;
    }
    for (const VSycocaEntry::Ptr &entry : group->entries()) {
        // The node belongs to no list until it is appended at the end of the loop, so each branch
        // that skips an entry has to delete it first.
        auto *child = new VApplicationModelNode;
        if (entry->isType(VSycocaEntry::Service)) {
            auto *service = static_cast<VService *>(entry.data());
            if (service->noDisplay()) {
                delete child;
                continue;
            }
            child->icon = service->icon();
            child->text = service->name();
            const QString generic = service->genericName();
            // The generic name serves only as the tooltip; when it merely repeats the name it is
            // left empty and data() gives no tooltip.
            child->genericName = generic == child->text ? QString() : generic;
            child->exec = service->exec();
            child->entryPath = service->entryPath();
        } else if (entry->isType(VSycocaEntry::ServiceGroup)) {
            auto *serviceGroup = static_cast<VServiceGroup *>(entry.data());
            if (serviceGroup->noDisplay() || serviceGroup->childCount() == 0) {
                delete child;
                continue;
            }
            child->icon = serviceGroup->icon();
            child->text = serviceGroup->caption();
            child->entryPath = serviceGroup->entryPath();
            // Marks the node as a group, whose own entries are not loaded here; canFetchMore() and
            // hasChildren() rely on this flag.
            child->isDir = true;
        } else {
            qCWarning(widgetsLogCategory) << "VServiceGroup: Unexpected object in list!";
            delete child;
            continue;
        }
        child->parent = node;
        node->children.append(child);
    }
    // Groups come before applications, and each kind is ordered by name without regard to case:
    // the group "Tools" and the applications "beta" and "Alpha" end up as Tools, Alpha, beta.
    // Equal names keep their menu order. A node's place in this list is its row, so sorting later
    // would make existing indexes wrong.
    std::stable_sort(node->children.begin(), node->children.end(), [](const VApplicationModelNode *a, const VApplicationModelNode *b) {
        if (a->isDir != b->isDir) {
            return a->isDir;
        }
        return a->text.compare(b->text, Qt::CaseInsensitive) < 0;
    });
}

// Walks the tree depth first. Applications end the recursion because hasChildren() is false for
// them.
void VApplicationModel::fetchAll(const QModelIndex &parent)
{
    if (!hasChildren(parent)) {
        return;
    }
    // Must come before the loop, as rowCount() counts only the children already loaded.
    if (canFetchMore(parent)) {
        fetchMore(parent);
    }
    for (int row = 0; row < rowCount(parent); ++row) {
        fetchAll(index(row, 0, parent));
    }
}

// The invalid index stands for the invisible root. Any other index must come from this model's
// createIndex(), which stores the node pointer; an index of the filter proxy has to go through
// mapToSource() first.
VApplicationModelNode *VApplicationModel::nodeFor(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<VApplicationModelNode *>(index.internalPointer()) : m_root.get();
}

bool VApplicationModel::canFetchMore(const QModelIndex &parent) const
{
    // The root's children are filled by the constructor, so there is never more to fetch for it.
    if (!parent.isValid()) {
        return false;
    }
    const VApplicationModelNode *node = nodeFor(parent);
    return node->isDir && !node->fetched;
}

int VApplicationModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant VApplicationModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    const VApplicationModelNode *node = nodeFor(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->text;
    case Qt::DecorationRole:
        if (!node->icon.isEmpty()) {
            return QIcon::fromTheme(node->icon);
        }
        break;
    case Qt::ToolTipRole:
        if (!node->genericName.isEmpty()) {
            return node->genericName;
        }
        break;
    default:
        break;
    }
    return QVariant();
}

void VApplicationModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid()) {
        return;
    }
    VApplicationModelNode *node = nodeFor(parent);
    if (!node->isDir) {
        return;
    }
    Q_EMIT layoutAboutToBeChanged();
    fillNode(node);
    // Set even when the group yielded no children, so that canFetchMore() does not offer the same
    // group again.
    node->fetched = true;
    Q_EMIT layoutChanged();
}

bool VApplicationModel::hasChildren(const QModelIndex &parent) const
{
    // True for every group, whether or not its children are loaded or it has any. The filter uses
    // this to tell groups from applications.
    return !parent.isValid() || nodeFor(parent)->isDir;
}

QVariant VApplicationModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section != 0 || role != Qt::DisplayRole) {
        return QVariant();
    }
    return i18n("Known Applications");
}

QModelIndex VApplicationModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0) {
        return QModelIndex();
    }
    const VApplicationModelNode *node = nodeFor(parent);
    if (row >= node->children.count()) {
        return QModelIndex();
    }
    // The child's own node is stored in the index, not its parent's; nodeFor() and parent() depend
    // on that.
    return createIndex(row, 0, node->children.at(row));
}

// Finds the parent's node and then that node's row among its siblings. For "Chess" inside the
// top-level group "Games", it returns the index of "Games" within the root's children.
QModelIndex VApplicationModel::parent(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return QModelIndex();
    }
    VApplicationModelNode *node = nodeFor(index)->parent;
    // A node without a parent is the root, which has no index of its own, so top-level items
    // report an invalid parent.
    if (!node || !node->parent) {
        return QModelIndex();
    }
    const int row = node->parent->children.indexOf(node);
    return createIndex(row, 0, node);
}

int VApplicationModel::rowCount(const QModelIndex &parent) const
{
    return nodeFor(parent)->children.count();
}

QString VApplicationModel::entryPathFor(const QModelIndex &index) const
{
    return index.isValid() ? nodeFor(index)->entryPath : QString();
}

QString VApplicationModel::execFor(const QModelIndex &index) const
{
    return index.isValid() ? nodeFor(index)->exec : QString();
}

bool VApplicationModel::isDirectory(const QModelIndex &index) const
{
    return index.isValid() && nodeFor(index)->isDir;
}

QTreeViewProxyFilter::QTreeViewProxyFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterKeyColumn(0);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Keeps a group visible while anything below it is accepted. Since filterAcceptsRow() rejects
    // every group, the tree would be empty without this.
    setRecursiveFilteringEnabled(true);
}

// Has all rows judged again. An empty text is contained in every name, so it shows all
// applications.
void QTreeViewProxyFilter::setFilterText(const QString &text)
{
    m_text = text;
    invalidateFilter();
}

// Compares with the displayed name only, not with the command or the generic name: "edit" finds
// "Text Editor", but an application whose command alone contains "edit" stays hidden.
bool QTreeViewProxyFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!index.isValid() || sourceModel()->hasChildren(index)) {
        // A group shows only through the applications below it.
        return false;
    }
    // Plain text, so that a period or a plus sign in a command filters as itself.
    return sourceModel()->data(index).toString().contains(m_text, Qt::CaseInsensitive);
}

VApplicationView::VApplicationView(QWidget *parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    // Its first click already expanded a group; toggling on the second would fold it again.
    setExpandsOnDoubleClick(false);
}

VApplicationView::~VApplicationView() = default;

// Setting a model gives the view a new selection model, so the connection to the old one is
// dropped before and a new one is made afterwards.
void VApplicationView::setModels(VApplicationModel *model, QTreeViewProxyFilter *proxy)
{
    if (selectionModel()) {
        disconnect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &VApplicationView::slotSelectionChanged);
    }
    m_appModel = model;
    m_proxyModel = proxy;
    setModel(proxy);
    if (selectionModel()) {
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &VApplicationView::slotSelectionChanged);
    }
}

QTreeViewProxyFilter *VApplicationView::proxyModel() const
{
    return m_proxyModel;
}

bool VApplicationView::isDirSel() const
{
    if (!m_appModel) {
        return false;
    }
    // The view's indexes belong to the proxy and must be mapped before the application model can
    // read them.
    return m_appModel->isDirectory(m_proxyModel->mapToSource(currentIndex()));
}

// Moving to a group unfolds it; moving to an application with a command announces it through
// highlighted(), which is how the dialog learns the current service. When the current item is
// cleared, the command is empty and nothing is emitted.
void VApplicationView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (!m_appModel) {
        return;
    }
    const QModelIndex source = m_proxyModel->mapToSource(current);
    if (m_appModel->isDirectory(source)) {
        expand(current);
        return;
    }
    const QString exec = m_appModel->execFor(source);
    if (!exec.isEmpty()) {
        Q_EMIT highlighted(m_appModel->entryPathFor(source), exec);
    }
}

void VApplicationView::slotSelectionChanged(const QItemSelection &selected, const QItemSelection &)
{
    const QModelIndexList indexes = selected.indexes();
    // A cleared selection ends here too, so listeners hear nothing when the user's choice merely
    // goes away.
    if (indexes.count() != 1 || !m_appModel) {
        return;
    }
    const QModelIndex source = m_proxyModel->mapToSource(indexes.first());
    // The parameter hides the signal of the same name, hence the explicit this. A selected group
    // is reported as well, with an empty command.
    Q_EMIT this->selected(m_appModel->entryPathFor(source), m_appModel->execFor(source));
}

VOpenWithDialog::VOpenWithDialog(const QList<QUrl> &urls, QWidget *parent)
    : QDialog(parent)
    , d(new VOpenWithDialogPrivate(this))
{
    setObjectName(QStringLiteral("openwith"));
    setModal(true);
    setWindowTitle(i18n("Open With"));
    QString text;
    if (urls.count() == 1) {
        text = i18n(
            "<qt>Select the program that should be used to open <b>%1</b>. If the program is not listed, enter the name or click the browse button.</qt>",
            urls.first().fileName().toHtmlEscaped());
    } else {
        text = i18n("Choose the name of the program with which to open the selected files.");
    }
    // The type has to be known before init(), which decides from it whether to add the remember
    // box and the button for more applications.
    d->setMimeTypeFromUrls(urls);
    d->init(text, QString());
}

// Passes an empty MIME type on, which makes the next constructor derive it from the URLs.
VOpenWithDialog::VOpenWithDialog(const QList<QUrl> &urls, const QString &text, const QString &value, QWidget *parent)
    : VOpenWithDialog(urls, QString(), text, value, parent)
{
}

VOpenWithDialog::VOpenWithDialog(const QList<QUrl> &urls, const QString &mimeType, const QString &text, const QString &value, QWidget *parent)
    : QDialog(parent)
    , d(new VOpenWithDialogPrivate(this))
{
    setObjectName(QStringLiteral("openwith"));
    setModal(true);
    setWindowTitle(i18n("Choose Application"));
    QString label = text;
    // A text given by the caller is kept as it is; a label is made up only when there are files to
    // speak of.
    if (label.isEmpty() && !urls.isEmpty()) {
        if (urls.count() == 1) {
            // The name is shortened before it is escaped, so that an entity such as "&amp;" cannot
            // be cut in half.
            label = i18n(
                "<qt>Select the program you want to use to open the file<br/>%1</qt>", VStringHandler::csqueeze(urls.first().fileName(), 40).toHtmlEscaped());
        } else {
            label = i18np("<qt>Select the program you want to use to open the file.</qt>", "<qt>Select the program you want to use to open the %1 files.</qt>",
                urls.count());
        }
    }
    // A type named by the caller takes precedence over what the URLs suggest.
    if (mimeType.isEmpty()) {
        d->setMimeTypeFromUrls(urls);
    } else {
        d->setMimeType(mimeType);
    }
    d->init(label, value);
}

VOpenWithDialog::VOpenWithDialog(const QString &mimeType, const QString &value, QWidget *parent)
    : QDialog(parent)
    , d(new VOpenWithDialogPrivate(this))
{
    setObjectName(QStringLiteral("openwith"));
    setModal(true);
    setWindowTitle(i18n("Choose Application for %1", mimeType));
    const QString text
        = i18n("<qt>Select the program for the file type: <b>%1</b>. If the program is not listed, enter the name or click the browse button.</qt>",
            mimeType.toHtmlEscaped());
    d->setMimeType(mimeType);
    d->init(text, value);
}

// Without a MIME type there is nothing to associate, so this form has neither the remember box nor
// the button for more applications.
VOpenWithDialog::VOpenWithDialog(QWidget *parent)
    : QDialog(parent)
    , d(new VOpenWithDialogPrivate(this))
{
    setObjectName(QStringLiteral("openwith"));
    setModal(true);
    setWindowTitle(i18n("Choose Application"));
    d->init(i18n("<qt>Select a program. If the program is not listed, enter the name or click the browse button.</qt>"), QString());
}

VOpenWithDialog::~VOpenWithDialog()
{
    // The child widgets are destroyed only after this body has run and d is gone, while
    // eventFilter() reads d; it must not be called on their behalf by then.
    d->edit->removeEventFilter(this);
    if (d->combo) {
        d->combo->removeEventFilter(this);
    }
}

void VOpenWithDialogPrivate::setMimeTypeFromUrls(const QList<QUrl> &urls)
{
    // Only a single file determines a type. With none or several the type stays empty, and no
    // association is offered.
    if (urls.count() != 1) {
        return;
    }
    QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForUrl(urls.first());
    qMimeType = mime.name();
    // The default type means that nothing specific was recognised; it is treated as no type at
    // all, so an application cannot be associated with it here.
    if (mime.isDefault()) {
        qMimeType.clear();
    } else {
        qMimeTypeComment = mime.comment();
    }
}

void VOpenWithDialogPrivate::setMimeType(const QString &mimeType)
{
    qMimeType = mimeType;
    QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForName(mimeType);
    // The given name is kept even if the database does not know it; the remember box then shows
    // the name without a description.
    qMimeTypeComment = mime.isValid() ? mime.comment() : QString();
}

// Builds the dialog from top to bottom, in the order of the calls below. It has to run once in
// each constructor, because the other methods and the destructor use the widgets without checking
// that they exist.
void VOpenWithDialogPrivate::init(const QString &text, const QString &value)
{
    const bool shellAccess = VAuthorized::authorize(VAuthorized::ShellAccess);
    auto *topLayout = new QVBoxLayout(q);

    label = new QLabel(text, q);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    topLayout->addWidget(label);

    addCommandEdit(topLayout, value, shellAccess);
    addApplicationView(topLayout);
    addRememberBox(topLayout);
    addTerminalOptions(topLayout, shellAccess);
    addMoreAppsButton(topLayout);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, q);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, q, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, q, &QDialog::reject);
    topLayout->addWidget(buttonBox);

    q->setMinimumSize(q->minimumSizeHint());
    const QScreen *screen = q->screen() ? q->screen() : QGuiApplication::primaryScreen();
    // Six tenths of the usable screen height, 648 pixels for 1080. Multiplying first matters: in
    // integers, 6 / 10 would be 0.
    const int height = screen ? screen->availableGeometry().height() * 6 / 10 : q->minimumHeight();
    q->resize(q->minimumWidth(), height);
    edit->setFocus();
    // Applies the starting value to the filter and the OK button. It needs the view and the button
    // box, so it comes after both were made.
    slotTextChanged();
}

// With shell access the user gets an editable field with history and completion. Without it the
// field is read-only, the browse button is hidden and combo is not created, so applications are
// chosen from the tree.
void VOpenWithDialogPrivate::addCommandEdit(QVBoxLayout *topLayout, const QString &value, bool shellAccess)
{
    if (shellAccess) {
        combo = new VHistoryComboBox(q);
        combo->setObjectName(QStringLiteral("historyCombo"));
        combo->setToolTip(i18n("Type to filter the applications below, or specify the name of a command.\nPress down arrow to navigate the results."));
        combo->setDuplicatesEnabled(false);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        if (QLineEdit *line = combo->lineEdit()) {
            line->setClearButtonEnabled(true);
        }
        VSharedConfig::Ptr state = VSharedConfig::openConfig(stateConfigName(), VConfig::SimpleConfig);
        const VConfigGroup group = state->group(QStringLiteral("Open-with settings"));
        combo->setMaxCount(group.readEntry("Maximum history", 15));
        const int mode = group.readEntry("CompletionMode", int(VCompletion::CompletionNone));
        combo->setCompletionMode(static_cast<VCompletion::CompletionMode>(mode));
        const QStringList history = group.readEntry("History", QStringList());
        combo->setHistoryItems(history);
        combo->completionObject()->setItems(history);
        edit = new VUrlRequester(combo, q);
        // Both widgets are watched because eventFilter() accepts the Down key from either one.
        combo->installEventFilter(q);
        edit->installEventFilter(q);
    } else {
        edit = new VUrlRequester(q);
        if (edit->lineEdit()) {
            edit->lineEdit()->setReadOnly(true);
        }
        edit->button()->hide();
    }
    edit->setObjectName(QStringLiteral("commandEdit"));
    // Set before textChanged is connected below: slotTextChanged() uses the view and the button
    // box, which do not exist yet.
    edit->setText(value);
    edit->setWhatsThis(
        i18n("Following the command, you can have several place holders which will be replaced with the actual values when the actual program is run:\n"
             "%f - a single file name\n"
             "%F - a list of files; use for applications that can open several local files at once\n"
             "%u - a single URL\n"
             "%U - a list of URLs\n"
             "%d - the directory of the file to open\n"
             "%D - a list of directories\n"
             "%i - the icon\n"
             "%m - the mini-icon\n"
             "%c - the comment"));
    topLayout->addWidget(edit);

    if (combo) {
        auto *completion = new VUrlCompletion(VUrlCompletion::ExecutableNames);
        // The completion object is created without a parent, so its lifetime is tied to the
        // command field by hand.
        QObject::connect(edit, &QObject::destroyed, [completion] { delete completion; });
        combo->setCompletionObject(completion);
    }

    QObject::connect(edit, &VUrlRequester::textChanged, q, [this] { slotTextChanged(); });
    // Quoting keeps a chosen path such as "/opt/my tools/run" together as one word of the command
    // line. Setting the text also runs slotTextChanged().
    QObject::connect(edit, &VUrlRequester::urlSelected, q,
        [this](const QUrl &url) { edit->setText(VShell::quoteArg(url.isLocalFile() ? url.toLocalFile() : url.toString())); });
}

void VOpenWithDialogPrivate::addApplicationView(QVBoxLayout *topLayout)
{
    view = new VApplicationView(q);
    view->setObjectName(QStringLiteral("applicationView"));
    // The view owns the proxy and the proxy owns the model, so all three go together with the
    // dialog.
    auto *proxy = new QTreeViewProxyFilter(view);
    auto *model = new VApplicationModel(proxy);
    proxy->setSourceModel(model);
    view->setModels(model, proxy);
    topLayout->addWidget(view, 1);
    QObject::connect(view, &VApplicationView::selected, q, [this](const QString &name, const QString &exec) { slotSelected(name, exec); });
    QObject::connect(view, &VApplicationView::highlighted, q, [this](const QString &name, const QString &exec) { slotHighlighted(name, exec); });
    // A double click on an application counts as pressing OK, with the same checks in accept(); on
    // a group it only makes sure the group is unfolded.
    QObject::connect(view, &QAbstractItemView::doubleClicked, q, [this] {
        if (view->isDirSel()) {
            view->expand(view->currentIndex());
        } else {
            q->accept();
        }
    });
}

void VOpenWithDialogPrivate::addRememberBox(QVBoxLayout *topLayout)
{
    // Without a type the box is not created, which is why checkAccept() tests the pointer before
    // reading it.
    if (!qMimeType.isEmpty()) {
        if (qMimeTypeComment.isEmpty()) {
            remember = new QCheckBox(i18n("&Remember application association for all files of type\n\"%1\"", qMimeType), q);
        } else {
            remember = new QCheckBox(i18n("&Remember application association for all files of type\n\"%1\" (%2)", qMimeTypeComment, qMimeType), q);
        }
        remember->setObjectName(QStringLiteral("remember"));
        topLayout->addWidget(remember);
    }
}

void VOpenWithDialogPrivate::addTerminalOptions(QVBoxLayout *topLayout, bool shellAccess)
{
    dialogExtension = new VCollapsibleGroupBox(q);
    dialogExtension->setObjectName(QStringLiteral("terminalOptions"));
    dialogExtension->setTitle(i18n("Terminal options"));
    auto *terminalLayout = new QVBoxLayout(dialogExtension);
    terminal = new QCheckBox(i18n("Run in &terminal"), dialogExtension);
    terminal->setObjectName(QStringLiteral("runInTerminal"));
    if (!shellAccess) {
        terminal->hide();
    }
    QObject::connect(terminal, &QCheckBox::toggled, q, [this](bool on) { slotTerminalToggled(on); });
    terminalLayout->addWidget(terminal);

    auto *nocloseLayout = new QHBoxLayout;
    const QStyle *style = q->style();
    // The width of a check mark plus its gap, so that the second box lines up with the label text
    // of the first.
    const int indent = style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    nocloseLayout->addSpacing(indent);
    nocloseonexit = new QCheckBox(i18n("&Do not close when command exits"), dialogExtension);
    nocloseonexit->setObjectName(QStringLiteral("noCloseOnExit"));
    nocloseonexit->setChecked(false);
    // Enabled by slotTerminalToggled() once running in a terminal is switched on.
    nocloseonexit->setDisabled(true);
    const VConfigGroup general = VSharedConfig::openConfig()->group(QStringLiteral("General"));
    // With no entry in the configuration the default matches the test below, so the box is shown;
    // any other configured terminal hides it.
    const QString terminalApp = general.readPathEntry("TerminalApplication", QStringLiteral("tervo"));
    if (!shellAccess || terminalApp != QLatin1String("tervo")) {
        nocloseonexit->hide();
    }
    nocloseLayout->addWidget(nocloseonexit);
    terminalLayout->addLayout(nocloseLayout);
    topLayout->addWidget(dialogExtension);
}

void VOpenWithDialogPrivate::addMoreAppsButton(QVBoxLayout *topLayout)
{
    // Offered only if the software centre is known as a service and there is a type to search for.
    if (!qMimeType.isEmpty() && VService::serviceByDesktopName(softwareCentreDesktopName)) {
        auto *moreApps = new QPushButton(QIcon::fromTheme(QStringLiteral("norvanequellon")), i18n("Get more Apps from Quellon"), q);
        moreApps->setObjectName(QStringLiteral("moreApps"));
        const QString mimeType = qMimeType;
        QObject::connect(moreApps, &QPushButton::clicked, q, [mimeType] {
            auto *job = new Vexa::CommandLauncherJob(QStringLiteral("norvane-quellon"), { QStringLiteral("--mime"), mimeType });
            job->setDesktopName(softwareCentreDesktopName);
            job->start();
        });
        topLayout->addWidget(moreApps);
    }
}

void VOpenWithDialogPrivate::slotSelected(const QString &, const QString &exec)
{
    // A group has no command, so selecting one disables OK. The next change of the text sets the
    // button anew.
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!exec.isEmpty());
}

// Makes the highlighted application the current service and takes over its terminal settings,
// unless the user has already toggled the terminal box; that choice then stays while moving
// through the tree.
void VOpenWithDialogPrivate::slotHighlighted(const QString &entryPath, const QString &)
{
    curService = VService::serviceByDesktopPath(entryPath);
    if (curService && !m_terminaldirty) {
        // If this changes the box, slotTerminalToggled() runs at once and sets m_terminaldirty, so
        // the flag has to be cleared again after both boxes are filled.
        terminal->setChecked(curService->terminal());
        nocloseonexit->setChecked(curService->terminalOptions().contains(QLatin1String("--noclose")));
        // Filled from the application, not changed by the user.
        m_terminaldirty = false;
    }
}

// Filters the tree by the command text and selects a match when the result is narrow enough. It
// runs for every edit and once at the end of init().
void VOpenWithDialogPrivate::slotTextChanged()
{
    if (!view->currentIndex().isValid()) {
        curService.reset();
    }
    const QString text = edit->text();
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!text.isEmpty() || curService);
    QTreeViewProxyFilter *proxy = view->proxyModel();
    proxy->setFilterText(text);
    // Short texts filter the tree but leave it folded with nothing chosen: "ed" stops here, "edi"
    // goes on to unfold the matches.
    if (text.length() < 3) {
        view->collapseAll();
        view->setCurrentIndex(view->rootIndex());
        // Clearing the current item emits no highlighted() signal, so the service has to be
        // dropped explicitly.
        curService.reset();
        return;
    }
    view->expandAll();
    // Counts top-level rows, not matches. If only the group "Games" is left with "Chess" and
    // "Chess Clock" in it, the loop goes down to its first entry, "Chess". Making that current
    // runs slotHighlighted(), which sets curService.
    if (proxy->rowCount() == 1) {
        QModelIndex index = proxy->index(0, 0);
        while (proxy->hasChildren(index) && proxy->rowCount(index) > 0) {
            index = proxy->index(0, 0, index);
        }
        view->setCurrentIndex(index);
    }
}

void VOpenWithDialogPrivate::slotTerminalToggled(bool)
{
    // Set for every change of the box, including those made by the program; slotHighlighted()
    // takes it back for its own.
    m_terminaldirty = true;
    nocloseonexit->setDisabled(!terminal->isChecked());
}

bool VOpenWithDialogPrivate::checkAccept()
{
    const Vexa::OpenWith::AcceptOutcome outcome = Vexa::OpenWith::accept(
        curService, edit->text(), remember && remember->isChecked(), qMimeType, terminal->isChecked(), nocloseonexit->isChecked(), saveNewApps);
    // Copied even when the choice was refused. service() returns this copy rather than curService,
    // so merely moving through the tree does not change what callers see.
    m_pService = curService;
    if (!outcome.accepted) {
        VMessageBox::error(q, outcome.errorText);
    }
    return outcome.accepted;
}

QString VOpenWithDialog::text() const
{
    return d->edit->text();
}

void VOpenWithDialog::hideNoCloseOnExit()
{
    d->nocloseonexit->setChecked(false);
    d->nocloseonexit->hide();
    // Whether a box was hidden, not whether it shows: before the dialog is
    // shown nothing shows, and the run-in-terminal box would go with it.
    d->dialogExtension->setVisible(!d->nocloseonexit->isHidden() || !d->terminal->isHidden());
}

// The terminal box is hidden first, because hideNoCloseOnExit() then finds both boxes hidden and
// hides the group around them too.
void VOpenWithDialog::hideRunInTerminal()
{
    d->terminal->hide();
    hideNoCloseOnExit();
}

VService::Ptr VOpenWithDialog::service() const
{
    return d->m_pService;
}

void VOpenWithDialog::setSaveNewApplications(bool b)
{
    d->saveNewApps = b;
}

// A refused choice leaves the dialog open, with the error already shown by checkAccept(), and does
// not enter the history.
void VOpenWithDialog::accept()
{
    if (!d->checkAccept()) {
        return;
    }
    // There is a history only with shell access. The group and keys must match those read in
    // addCommandEdit(), or the next dialog would start without them.
    if (d->combo) {
        d->combo->addToHistory(d->edit->text());
        VSharedConfig::Ptr state = VSharedConfig::openConfig(stateConfigName(), VConfig::SimpleConfig);
        VConfigGroup group = state->group(QStringLiteral("Open-with settings"));
        group.writeEntry("History", d->combo->historyItems());
        group.writeEntry("CompletionMode", int(d->combo->completionMode()));
        state->sync();
    }
    QDialog::accept();
}

// Lets the Down key move from the command field into the results. In the popup completion modes
// the key is left alone for the popup's own list, and it also stays in the field when the first
// shown row has nothing below it.
bool VOpenWithDialog::eventFilter(QObject *object, QEvent *event)
{
    if (d->combo && (object == d->combo || object == d->edit) && event->type() == QEvent::ShortcutOverride) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const VCompletion::CompletionMode mode = d->combo->completionMode();
        QSortFilterProxyModel *proxy = d->view->proxyModel();
        if (keyEvent->key() == Qt::Key_Down && mode != VCompletion::CompletionPopup && mode != VCompletion::CompletionPopupAuto
            && proxy->hasChildren(proxy->index(0, 0))) {
            d->view->setFocus(Qt::OtherFocusReason);
            QApplication::sendEvent(d->view, keyEvent);
            return true;
        }
    }
    return QDialog::eventFilter(object, event);
}
