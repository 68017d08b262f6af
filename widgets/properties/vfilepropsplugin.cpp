/*
    The General page of the properties dialog: display, folder size, and applying it.
*/
#include "vfilepropsplugin_p.h"

#include "applicationlauncherjob.h"
#include "chmodjob.h"
#include "copyjob.h"
#include "directorysizejob.h"
#include "filesystemfreespacejob.h"
#include "global.h"
#include "iconnameforurl.h"
#include "openfilemanagerwindowjob.h"
#include "simplejob.h"
#include "statjob.h"
#include "vapplicationtrader.h"
#include "vauthorized.h"
#include "vcapacitybar.h"
#include "vconfiggroup.h"
#include "vdesktopfile.h"
#include "vdialogjobuidelegate.h"
#include "vexawidgetsdebug_p.h"
#include "vfileitemlistproperties.h"
#include "vi18n.h"
#include "viconbutton.h"
#include "viconloader.h"
#include "vjobuidelegate.h"
#include "vjobwidgets.h"
#include "vmessagebox.h"
#include "vmessagewidget.h"
#include "vmimetypeeditor.h"
#include "vmountpoint.h"
#include "vpropertiesdialog.h"
#include "vpropertiesdialog_p.h"
#include "vprotocolinfo.h"
#include "vseparator.h"
#include "vservice.h"
#include "vsqueezedtextlabel.h"
#include "vsycoca.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <sys/stat.h>

using namespace BrenvoPrivate;

namespace {
// Milliseconds between refreshes of the running folder size. It is one value for the whole
// process, changed through setDirSizeUpdateInterval and read when slotSizeDetermine starts its
// timer.
int s_dirSizeUpdateInterval = 500;

// The desktop name of the disk-usage viewer offered for folders.
const QString s_diskUsageViewer = QStringLiteral("org.vexa.ploom");

// The cast picks the unsigned 64-bit overload of QLocale::toString, so large sizes keep their full
// value and get the locale's digit grouping.
QString localeNumber(Vexa::filesize_t value)
{
    return QLocale().toString(qulonglong(value));
}

// Gives the decoded path of the folder that holds the item. The first adjustment must come first:
// for "/home/a/b/" it yields "/home/a/b", and then removing the file name and its slash leaves
// "/home/a". Without it, only the empty name after the last slash would go and the item's own path
// would come back.
QString directoryOf(const QUrl &url)
{
    return url.adjusted(QUrl::StripTrailingSlash).adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash).path(QUrl::FullyDecoded);
}

// Local files are shown as a bare path without a scheme. Other URLs go through toDisplayString,
// which leaves out a password.
QString displayString(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
}

// Writes the name twice, once plain and once with the Localized flag, so that the plain entry and
// the one for the current language agree. The caller still has to sync the group.
void writeNameEntry(VConfigGroup group, const QString &name)
{
    group.writeEntry("Name", name, VConfigBase::Persistent);
    group.writeEntry("Name", name, VConfigBase::Persistent | VConfigBase::Localized);
}
} // namespace

/// The form of the page: every widget the page shows or hides, by its object name.
class VFilePropsPluginWidget
{
public:
    void setupUi(QWidget *page);

    QGridLayout *grid = nullptr;
    VIconButton *iconButton = nullptr;
    QLabel *iconLabel = nullptr;
    QLineEdit *fileNameLineEdit = nullptr;
    QLabel *fileNameLabel = nullptr;
    QLabel *typeLabel = nullptr;
    QLabel *mimeCommentLabel = nullptr;
    QLabel *contentLabel = nullptr;
    QLabel *magicMimeCommentLabel = nullptr;
    QLabel *defaultHandlerLabel_Left = nullptr;
    QHBoxLayout *defaultHandlerLayout = nullptr;
    QLabel *defaultHandlerIcon = nullptr;
    QLabel *defaultHandlerLabel = nullptr;
    QPushButton *configureMimeBtn = nullptr;
    QLabel *locationLabel_Left = nullptr;
    VSqueezedTextLabel *locationLabel = nullptr;
    QLabel *sizeLabelLeft = nullptr;
    QLabel *sizeLabel = nullptr;
    QWidget *sizeBtnWidget = nullptr;
    QPushButton *calculateSizeBtn = nullptr;
    QPushButton *stopCalculateSizeBtn = nullptr;
    QPushButton *sizeDetailsBtn = nullptr;
    QLabel *symlinkTargetLabel = nullptr;
    QLineEdit *symlinkTargetEdit = nullptr;
    QPushButton *symlinkTargetOpenDir = nullptr;
    VMessageWidget *symlinkTargetMessageWidget = nullptr;
    QLabel *createdTimeLabel_Left = nullptr;
    QLabel *createdTimeLabel = nullptr;
    QLabel *modifiedTimeLabel_Left = nullptr;
    QLabel *modifiedTimeLabel = nullptr;
    QLabel *accessTimeLabel_Left = nullptr;
    QLabel *accessTimeLabel = nullptr;
    VSeparator *fsSeparator = nullptr;
    QLabel *fsLabel_Left = nullptr;
    QLabel *fsLabel = nullptr;
    QLabel *mountPointLabel_Left = nullptr;
    VSqueezedTextLabel *mountPointLabel = nullptr;
    QLabel *mountSrcLabel_Left = nullptr;
    QLabel *mountSrcLabel = nullptr;
    QLabel *freespaceLabel = nullptr;
    VCapacityBar *capacityBar = nullptr;
};

namespace {
// Sets the object name and hands the widget back with its own type, so that creating, naming and
// storing a widget fit in one expression.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Makes a caption for the left column. Captions are centred vertically by default; the type and
// size rows pass Qt::AlignTop instead, and the size text does run over two lines.
QLabel *leftLabel(QWidget *page, const char *name, const QString &text, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter)
{
    auto *label = named(new QLabel(text, page), name);
    label->setAlignment(alignment);
    return label;
}

// Makes a label for a value. The format is forced to plain text because the values come from
// files, mounts and protocols: a name such as "<b>x</b>" must appear literally and not be taken as
// rich text.
QLabel *valueLabel(QWidget *page, const char *name, bool selectable = true)
{
    auto *label = named(new QLabel(page), name);
    label->setTextFormat(Qt::PlainText);
    if (selectable) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    return label;
}
} // namespace

// Builds the form on the given page, which becomes the parent of the widgets made here. The grid
// has captions in column 0 and values in column 1, in fixed rows 0 to 17. Everything is created
// for each selection; the show methods of the plugin then hide the rows that do not apply.
// showExtraFields appends below the last row, so a new fixed row needs no change there.
void VFilePropsPluginWidget::setupUi(QWidget *page)
{
    page->setObjectName(QStringLiteral("VFilePropsPluginWidget"));
    auto *vbox = new QVBoxLayout(page);
    grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(10);
    // Only the value column grows with the dialog; the captions keep their natural width.
    grid->setColumnStretch(1, 1);
    vbox->addLayout(grid);
    vbox->addStretch();

    // The button and the plain label share one cell. showIcon hides one of the two, depending on
    // whether the icon may be changed.
    auto *iconLayout = new QHBoxLayout;
    iconButton = named(new VIconButton(page), "iconButton");
    iconButton->setIconSize(48);
    iconLabel = named(new QLabel(page), "iconLabel");
    iconLabel->setAlignment(Qt::AlignCenter);
    iconLayout->addWidget(iconButton);
    iconLayout->addWidget(iconLabel);
    grid->addLayout(iconLayout, 0, 0);
    // The edit field and the label share this cell in the same way, and showName hides one of
    // them. applyChanges later reads the hidden state of the edit field to learn whether the name
    // could be edited.
    auto *fileNameLayout = new QHBoxLayout;
    fileNameLineEdit = named(new QLineEdit(page), "fileNameLineEdit");
    fileNameLabel = valueLabel(page, "fileNameLabel", false);
    fileNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileNameLayout->addWidget(fileNameLineEdit);
    fileNameLayout->addWidget(fileNameLabel);
    grid->addLayout(fileNameLayout, 0, 1);
    grid->addWidget(named(new VSeparator(page), "vseparator_2"), 1, 0, 1, 2);

    typeLabel = leftLabel(page, "typeLabel", i18n("Type:"), Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(typeLabel, 2, 0);
    mimeCommentLabel = valueLabel(page, "mimeCommentLabel");
    grid->addWidget(mimeCommentLabel, 2, 1);
    contentLabel = leftLabel(page, "contentLabel", i18n("Content:"));
    grid->addWidget(contentLabel, 3, 0);
    magicMimeCommentLabel = valueLabel(page, "magicMimeCommentLabel");
    grid->addWidget(magicMimeCommentLabel, 3, 1);

    defaultHandlerLabel_Left = leftLabel(page, "defaultHandlerLabel_Left", i18n("Open With:"));
    grid->addWidget(defaultHandlerLabel_Left, 4, 0);
    defaultHandlerLayout = new QHBoxLayout;
    defaultHandlerIcon = named(new QLabel(page), "defaultHandlerIcon");
    defaultHandlerLabel = valueLabel(page, "defaultHandlerLabel", false);
    configureMimeBtn = named(new QPushButton(QIcon::fromTheme(QStringLiteral("configure")), i18n("Change..."), page), "configureMimeBtn");
    defaultHandlerLayout->addWidget(defaultHandlerIcon);
    defaultHandlerLayout->addWidget(defaultHandlerLabel);
    defaultHandlerLayout->addStretch();
    defaultHandlerLayout->addWidget(configureMimeBtn);
    grid->addLayout(defaultHandlerLayout, 4, 1);

    locationLabel_Left = leftLabel(page, "locationLabel_Left", i18n("Location:"));
    grid->addWidget(locationLabel_Left, 5, 0);
    locationLabel = named(new VSqueezedTextLabel(page), "locationLabel");
    locationLabel->setTextFormat(Qt::PlainText);
    // Paths read from left to right even in a right-to-left interface. showLocation then moves
    // only the alignment to the right.
    locationLabel->setLayoutDirection(Qt::LeftToRight);
    locationLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    grid->addWidget(locationLabel, 5, 1);

    sizeLabelLeft = leftLabel(page, "sizeLabelLeft", i18n("Size:"), Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(sizeLabelLeft, 6, 0);
    sizeLabel = valueLabel(page, "sizeLabel");
    grid->addWidget(sizeLabel, 6, 1);
    // The three size buttons sit in a widget of their own, so that showSize can hide them together
    // when no folder is selected.
    sizeBtnWidget = named(new QWidget(page), "sizeBtnWidget");
    auto *sizeButtonsLayout = new QHBoxLayout(sizeBtnWidget);
    sizeButtonsLayout->setContentsMargins(0, 0, 0, 0);
    calculateSizeBtn = named(new QPushButton(QIcon::fromTheme(QStringLiteral("view-refresh")), i18n("Calculate"), sizeBtnWidget), "calculateSizeBtn");
    stopCalculateSizeBtn = named(new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-cancel")), i18n("Stop"), sizeBtnWidget), "stopCalculateSizeBtn");
    sizeDetailsBtn = named(new QPushButton(QIcon::fromTheme(QStringLiteral("ploom")), i18n("Explore in Ploom"), sizeBtnWidget), "sizeDetailsBtn");
    sizeButtonsLayout->addWidget(calculateSizeBtn);
    sizeButtonsLayout->addWidget(stopCalculateSizeBtn);
    sizeButtonsLayout->addWidget(sizeDetailsBtn);
    sizeButtonsLayout->addStretch();
    grid->addWidget(sizeBtnWidget, 7, 1);

    symlinkTargetLabel = leftLabel(page, "symlinkTargetLabel", i18n("Points to:"));
    grid->addWidget(symlinkTargetLabel, 8, 0);
    auto *symlinkLayout = new QHBoxLayout;
    symlinkTargetEdit = named(new QLineEdit(page), "symlinkTargetEdit");
    symlinkTargetOpenDir = named(new QPushButton(QIcon::fromTheme(QStringLiteral("go-jump")), QString(), page), "symlinkTargetOpenDir");
    symlinkLayout->addWidget(symlinkTargetEdit);
    symlinkLayout->addWidget(symlinkTargetOpenDir);
    grid->addLayout(symlinkLayout, 8, 1);
    symlinkTargetMessageWidget = named(new VMessageWidget(page), "symlinkTargetMessageWidget");
    symlinkTargetMessageWidget->setWordWrap(true);
    symlinkTargetMessageWidget->setMessageType(VMessageWidget::Error);
    grid->addWidget(symlinkTargetMessageWidget, 9, 0, 1, 2);

    createdTimeLabel_Left = leftLabel(page, "createdTimeLabel_Left", i18n("Created:"));
    createdTimeLabel = valueLabel(page, "createdTimeLabel");
    modifiedTimeLabel_Left = leftLabel(page, "modifiedTimeLabel_Left", i18n("Modified:"));
    modifiedTimeLabel = valueLabel(page, "modifiedTimeLabel");
    accessTimeLabel_Left = leftLabel(page, "accessTimeLabel_Left", i18n("Accessed:"));
    accessTimeLabel = valueLabel(page, "accessTimeLabel");
    grid->addWidget(createdTimeLabel_Left, 10, 0);
    grid->addWidget(createdTimeLabel, 10, 1);
    grid->addWidget(modifiedTimeLabel_Left, 11, 0);
    grid->addWidget(modifiedTimeLabel, 11, 1);
    grid->addWidget(accessTimeLabel_Left, 12, 0);
    grid->addWidget(accessTimeLabel, 12, 1);

    fsSeparator = named(new VSeparator(page), "fsSeparator");
    grid->addWidget(fsSeparator, 13, 0, 1, 2);
    fsLabel_Left = leftLabel(page, "fsLabel_Left", i18n("File System:"));
    fsLabel = valueLabel(page, "fsLabel");
    mountPointLabel_Left = leftLabel(page, "mountPointLabel_Left", i18n("Mounted On:"));
    mountPointLabel = named(new VSqueezedTextLabel(page), "mountPointLabel");
    mountPointLabel->setTextFormat(Qt::PlainText);
    mountPointLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mountSrcLabel_Left = leftLabel(page, "mountSrcLabel_Left", i18n("Mounted From:"));
    mountSrcLabel = valueLabel(page, "mountSrcLabel");
    freespaceLabel = leftLabel(page, "freespaceLabel", i18n("Free Space:"));
    capacityBar = named(new VCapacityBar(VCapacityBar::DrawTextOutline, page), "capacityBar");
    // Stays visible until slotFreeSpaceResult has an answer.
    capacityBar->setText(i18nc("@info:status", "Unknown size"));
    grid->addWidget(fsLabel_Left, 14, 0);
    grid->addWidget(fsLabel, 14, 1);
    grid->addWidget(mountPointLabel_Left, 15, 0);
    grid->addWidget(mountPointLabel, 15, 1);
    grid->addWidget(mountSrcLabel_Left, 16, 0);
    grid->addWidget(mountSrcLabel, 16, 1);
    grid->addWidget(freespaceLabel, 17, 0);
    grid->addWidget(capacityBar, 17, 1);
}

// State of one page: the form, the jobs that feed it, and what was read from the selection for use
// when the changes are applied. It owns the page and stops the jobs that are still running when it
// goes.
class BrenvoPrivate::VFilePropsPluginPrivate
{
public:
    ~VFilePropsPluginPrivate()
    {
        // The jobs are stopped before the page is deleted, because the slots for their results
        // write to labels and the capacity bar, which are children of the page.
        if (dirSizeJob) {
            dirSizeJob->kill(VJob::Quietly);
        }
        for (const QPointer<VJob> &job : std::as_const(freeSpaceJobs)) {
            // A QPointer turns null once its job is deleted, so entries of jobs that are already
            // gone are skipped.
            if (job) {
                job->kill(VJob::Quietly);
            }
        }
        delete page;
    }

    QWidget *page = nullptr;
    VFilePropsPluginWidget w;
    // Null while no calculation runs. slotDirSizeFinished and slotSizeStop reset it, and
    // slotDirSizeUpdate and applyChanges test it to see whether there is a running job to read or
    // stop.
    QPointer<Vexa::DirectorySizeJob> dirSizeJob;
    /// Asked for the free space; an answer after the page went has nowhere to go.
    QList<QPointer<VJob>> freeSpaceJobs;
    // Exists from slotSizeDetermine on and drives slotDirSizeUpdate. The plugin is its parent.
    QTimer *dirSizeUpdateTimer = nullptr;
    bool multiple = false;
    bool iconChanged = false;
    // True when the item or the folder for a new item has the "desktop" scheme. For a new
    // application entry it makes slotCopyFinished write the name into the entry too.
    bool desktopMode = false;
    // True for a single local desktop entry of the application type, and only when the user is
    // authorized both to run desktop files and to use a shell. Other desktop entries leave it
    // false.
    bool desktopFile = false;
    // Type of the first item, also when several are selected.
    QString mimeType;
    // File name as it is on disk, with any ".desktop" ending. It stays empty for a multiple
    // selection, since readName is not run then.
    QString oldFileName;
    // Path of an application entry relative to the applications folder it was found in, or empty
    // when it lies in none. When set, slotCopyFinished points the dialog at the same relative path
    // in the user's writable applications folder.
    QString relativePath;
    // True while the dialog is to make a new file from a template. applyChanges then copies
    // instead of moving, and goes ahead even if the name was left as proposed. It is reset once
    // the file has been made.
    bool fromTemplate = false;
    // Name as the user sees it: oldFileName decoded and without ".desktop". applyChanges compares
    // the edited text with it to find out whether a rename was asked for.
    QString oldName;
};

// Reads the selection first and then fills the page row by row. The dialog must hold at least one
// item, as the first one is taken without a check. The order matters: summarizeSelection gives the
// folder, readName may replace it and sets the old name and the template flag, and the show
// methods depend on both.
VFilePropsPlugin::VFilePropsPlugin(VPropertiesDialog *dialog)
    : VPropertiesDialogPlugin(dialog)
    , d(std::make_unique<VFilePropsPluginPrivate>())
{
    d->page = new QWidget;
    d->w.setupUi(d->page);

    const VFileItemList items = properties->items();
    d->multiple = items.count() > 1;
    d->iconChanged = false;
    d->desktopFile = false;
    if (items.count() == 1) {
        const VFileItem &only = items.first();
        if (only.isDesktopFile()) {
            // The entry has to be opened as a file to learn its type, so one without a local path
            // is not treated as an application.
            const VFileItem::LocalUrlInfo info = only.isMostLocalUrl();
            if (info.local) {
                const VDesktopFile config(info.url.toLocalFile());
                d->desktopFile
                    = config.hasApplicationType() && VAuthorized::authorize(VAuthorized::RunDesktopFiles) && VAuthorized::authorize(VAuthorized::ShellAccess);
            }
        }
    }

    const VFileItem item = items.first();
    // The current folder is checked as well as the URL, because for a new file the URL is that of
    // the template while the folder is the destination.
    d->desktopMode = properties->url().scheme() == QLatin1String("desktop") || properties->currentDir().scheme() == QLatin1String("desktop");
    d->mimeType = item.mimetype();
    SelectionSummary sel = summarizeSelection(items, properties->url());
    d->fromTemplate = false;
    properties->addPage(d->page, i18nc("@title:tab File properties", "&General"));
    d->w.symlinkTargetMessageWidget->hide();

    // A multiple selection has no single name, so readName is skipped; the old names stay empty
    // and the selection is not treated as trash.
    const bool isTrash = d->multiple ? false : readName(item, &sel.directory);
    // For a remote item the scheme is added in brackets, as in "/pub/docs (sftp)", since the path
    // alone would look like a local one.
    if (!sel.protocol.isEmpty() && !item.url().isLocalFile()) {
        sel.directory += QStringLiteral(" (") + sel.protocol + QLatin1Char(')');
    }

    showIcon(item, sel, isTrash);
    showName(item, sel, isTrash);
    showType(sel, isTrash);
    showLocation(sel);
    showSize(sel);
    showLinkTarget(item);
    showTimes(item);
    showFileSystem(sel);
    showExtraFields(item, sel.mostLocalUrl);
}

// Reduces the selection to the values the page shows. The first item seeds the fields, and each
// further item clears a field it does not agree with, so an empty directory, protocol or type
// afterwards means that the items differ. An empty list gives a default summary.
SelectionSummary VFilePropsPlugin::summarizeSelection(const VFileItemList &items, const QUrl &dialogUrl)
{
    SelectionSummary sel;
    if (items.isEmpty()) {
        return sel;
    }
    const VFileItem item = items.first();
    const VFileItem::LocalUrlInfo mostLocal = item.isMostLocalUrl();
    sel.mostLocalUrl = mostLocal.url;
    sel.isLocal = mostLocal.local;
    // A link to a folder counts as a file here and in the loop below: it has a target and a size
    // of its own, and its contents are not walked.
    sel.hasDirs = item.isDir() && !item.isLink();
    sel.isReallyLocal = item.url().isLocalFile();
    sel.hasRoot = mostLocal.url.path(QUrl::FullyDecoded) == QLatin1String("/");
    sel.iconName = item.iconName();
    sel.directory = directoryOf(dialogUrl);
    sel.protocol = dialogUrl.scheme();
    sel.mimeComment = item.mimeComment();
    sel.totalSize = item.size();
    const QMimeDatabase db;
    if (sel.isLocal) {
        // Looks at the contents and ignores the name, so that showType can point out a file whose
        // ending does not match what is in it. The default type is dropped because it only says
        // that nothing was recognised.
        const QMimeType magic = db.mimeTypeForFile(mostLocal.url.toLocalFile(), QMimeDatabase::MatchContent);
        if (magic.isValid() && !magic.isDefault()) {
            sel.magicMimeName = magic.name();
            sel.magicMimeComment = magic.comment();
        }
    }
    // The counts of files and folders are filled in for several items only; for a single one they
    // keep their defaults.
    if (items.count() < 2) {
        return sel;
    }
    // The first item is counted here and skipped in the loop, so it enters the counts and the
    // total once. Two files of 100 and 200 bytes end with files 2, folders 0 and totalSize 300.
    sel.files = sel.hasDirs ? 0 : 1;
    sel.folders = sel.hasDirs ? 1 : 0;
    bool allLocal = sel.isLocal;
    for (const VFileItem &other : items) {
        if (other == item) {
            continue;
        }
        const QUrl url = other.url();
        // Once one item differs in being local, allLocal stays false for the rest of the loop, and
        // no further contents are read to detect types.
        if (url.isLocalFile() != sel.isLocal) {
            allLocal = false;
            sel.isReallyLocal = false;
        }
        if (Vexa::iconNameForUrl(url) != sel.iconName) {
            sel.iconName = QStringLiteral("document-multiple");
        }
        // For "/home/a/x" and "/home/b/y" the folder becomes empty, and showLocation then leaves
        // the location blank.
        if (directoryOf(url) != sel.directory) {
            sel.directory.clear();
        }
        if (url.scheme() != sel.protocol) {
            sel.protocol.clear();
        }
        // clear() makes the string null, so after a first mismatch the null test stops later items
        // from being compared at all.
        if (!sel.mimeComment.isNull() && other.mimeComment() != sel.mimeComment) {
            sel.mimeComment.clear();
        }
        if (allLocal) {
            // Contents are read only as long as there is a common detected type left to confirm,
            // which saves opening the remaining files after the first disagreement.
            if (!sel.magicMimeComment.isEmpty()) {
                const QMimeType magic = db.mimeTypeForFile(url.toLocalFile(), QMimeDatabase::MatchContent);
                if (magic.isValid() && magic.comment() != sel.magicMimeComment) {
                    sel.magicMimeName.clear();
                    sel.magicMimeComment.clear();
                }
            }
            if (url.path() == QLatin1String("/")) {
                sel.hasRoot = true;
            }
        }
        if (!other.isDir() || other.isLink()) {
            sel.totalSize += other.size();
            ++sel.files;
        } else {
            sel.hasDirs = true;
            ++sel.folders;
        }
    }
    return sel;
}

// Finds the names of a single item and stores them for the show and apply methods. With a default
// name from the dialog, a new file is being made: that name is used and the directory is replaced
// by the destination folder. Otherwise the item's own name is used. Returns whether the item is in
// the trash, which is false for a new file.
bool VFilePropsPlugin::readName(const VFileItem &item, QString *directory)
{
    bool isTrash = false;
    QString path;
    if (!properties->defaultName().isEmpty()) {
        const QString dirPath = properties->currentDir().path(QUrl::FullyDecoded);
        if (dirPath.isEmpty()) {
            path = properties->defaultName();
        } else {
            // Adds a slash only where the folder path lacks one: "/home/a" and "x.txt" give
            // "/home/a/x.txt", and "/" gives "/x.txt".
            path = dirPath + (dirPath.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + properties->defaultName();
        }
        *directory = displayString(properties->currentDir());
    } else {
        isTrash = properties->url().scheme() == QLatin1String("trash");
        path = displayString(properties->url());
    }
    if (d->desktopFile) {
        d->relativePath = applicationsRelativePath(path);
    }
    QString fileName;
    if (!properties->defaultName().isEmpty()) {
        fileName = properties->defaultName();
        d->fromTemplate = true;
        // A new file has to be made even if the user presses OK without touching anything, so the
        // page counts as changed from the start.
        setDirty();
    } else {
        fileName = QFileInfo(item.name()).fileName();
    }
    d->oldFileName = fileName;
    d->oldName = entryNameFromFileName(fileName);
    return isTrash;
}

// Shows a button to change the icon for a single folder or desktop entry outside the trash when
// iconIsEditable agrees, and a plain picture otherwise. postApplyChanges relies on the button
// being hidden in the second case.
void VFilePropsPlugin::showIcon(const VFileItem &item, const SelectionSummary &sel, bool isTrash)
{
    VFilePropsPluginWidget &w = d->w;
    const int iconBoxSize = 66 + 2 * d->page->style()->pixelMetric(QStyle::PM_ButtonMargin);
    if (!d->multiple && !isTrash && ((item.mode() & S_IFMT) == S_IFDIR || item.isDesktopFile()) && iconIsEditable()) {
        w.iconLabel->hide();
        w.iconButton->setFixedSize(iconBoxSize, iconBoxSize);
        w.iconButton->setIconSize(48);
        // The context decides which group of icons the chooser offers: places for folders, devices
        // or applications for desktop entries. A desktop entry must be local for its type to be
        // read.
        VIconLoader::Context context = VIconLoader::Place;
        if (item.isDesktopFile() && sel.isLocal) {
            const VDesktopFile config(sel.mostLocalUrl.toLocalFile());
            context = config.hasDeviceType() ? VIconLoader::Device : VIconLoader::Application;
        }
        w.iconButton->setIconType(VIconLoader::Desktop, context);
        w.iconButton->setIcon(sel.iconName);
        connect(w.iconButton, &VIconButton::iconChanged, this, &VFilePropsPlugin::slotIconChanged);
    } else {
        w.iconButton->hide();
        w.iconLabel->setFixedSize(iconBoxSize, iconBoxSize);
        // Themes without icons for particular types (many have only the
        // generic ones) still show what kind of file it is.
        QIcon icon = QIcon::fromTheme(sel.iconName);
        // An icon name can also be an absolute path to an image. Such a path is not in the theme
        // either, but it must not be replaced by a generic icon.
        if (!QIcon::hasThemeIcon(sel.iconName) && !QDir::isAbsolutePath(sel.iconName)) {
            const QString genericName = item.currentMimeType().genericIconName();
            icon = QIcon::fromTheme(QIcon::hasThemeIcon(genericName) ? genericName : QStringLiteral("unknown"));
        }
        w.iconLabel->setPixmap(icon.pixmap(48, 48));
    }
}

// The name can be edited for a single item that is neither in the trash nor the root, and that can
// be moved. A new file needs no right to move, because its template is copied and stays where it
// is.
void VFilePropsPlugin::showName(const VFileItem &item, const SelectionSummary &sel, bool isTrash)
{
    VFilePropsPluginWidget &w = d->w;
    const bool nameEditable = !isTrash && !sel.hasRoot && !d->multiple && (d->fromTemplate || VFileItemListProperties(VFileItemList { item }).supportsMoving());
    if (nameEditable) {
        w.fileNameLabel->hide();
        w.fileNameLineEdit->setText(d->oldName);
        // Connected after the text has been set, because setText itself emits textChanged and
        // would mark the page as changed.
        connect(w.fileNameLineEdit, &QLineEdit::textChanged, this, &VFilePropsPlugin::nameFileChanged);
    } else {
        w.fileNameLineEdit->hide();
        // Also puts the old name into the label. For several items that name is empty, and the
        // summary of files and folders below replaces it.
        setFileNameReadOnly(true);
        if (d->multiple) {
            w.fileNameLabel->setText(Vexa::itemsSummaryString(sel.files + sel.folders, sel.files, sel.folders, 0, false));
        }
    }
}

// Fills the rows for the type, the application that opens it, and the detected content. The type
// rows vanish in the trash and when the selected items have different types, as there is then no
// single type to show or to configure.
void VFilePropsPlugin::showType(const SelectionSummary &sel, bool isTrash)
{
    VFilePropsPluginWidget &w = d->w;
    if (isTrash || sel.mimeComment.isEmpty()) {
        w.typeLabel->hide();
        w.mimeCommentLabel->hide();
        w.configureMimeBtn->hide();
        w.defaultHandlerLabel_Left->hide();
        w.defaultHandlerIcon->hide();
        w.defaultHandlerLabel->hide();
    } else {
        w.mimeCommentLabel->setText(sel.mimeComment);
        w.mimeCommentLabel->setToolTip(d->mimeType);
        w.defaultHandlerLayout->setSpacing(d->page->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
        showDefaultHandler(d->mimeType);
        const QString mimeType = d->mimeType;
        // Associations can change while the dialog is open, for instance through the editor opened
        // by slotEditFileType. The handler is looked up again then, and the connection ends with
        // the plugin.
        connect(VSycoca::self(), &VSycoca::databaseChanged, this, [this, mimeType] { showDefaultHandler(mimeType); });
        connect(w.configureMimeBtn, &QAbstractButton::clicked, this, &VFilePropsPlugin::slotEditFileType);
    }

    // Content
    if (sel.magicMimeComment.isEmpty() || sel.magicMimeComment == sel.mimeComment) {
        w.contentLabel->hide();
        w.magicMimeCommentLabel->hide();
    } else {
        w.magicMimeCommentLabel->setText(sel.magicMimeComment);
        w.magicMimeCommentLabel->setToolTip(sel.magicMimeName);
    }

    // This comes last because setVisible overrides an earlier hide(). Testing the handler label
    // keeps the button from reappearing without its row, and the authorization for "editfiletype"
    // can remove it too.
    w.configureMimeBtn->setVisible(VAuthorized::authorizeAction(QStringLiteral("editfiletype")) && !w.defaultHandlerLabel->isHidden());
}

void VFilePropsPlugin::showLocation(const SelectionSummary &sel)
{
    VFilePropsPluginWidget &w = d->w;
    if (!sel.directory.isEmpty()) {
        w.locationLabel->setText(sel.directory);
        if (properties->layoutDirection() == Qt::RightToLeft) {
            w.locationLabel->setAlignment(Qt::AlignRight);
        }
    }
}

// Plain files have their total at once from the summary. As soon as a folder is selected, the size
// has to be found by walking it, which slotSizeDetermine does.
void VFilePropsPlugin::showSize(const SelectionSummary &sel)
{
    VFilePropsPluginWidget &w = d->w;
    if (sel.hasDirs) {
        connect(w.calculateSizeBtn, &QAbstractButton::clicked, this, &VFilePropsPlugin::slotSizeDetermine);
        connect(w.stopCalculateSizeBtn, &QAbstractButton::clicked, this, &VFilePropsPlugin::slotSizeStop);
        const VService::Ptr viewer = VService::serviceByDesktopName(s_diskUsageViewer);
        if (viewer) {
            w.sizeDetailsBtn->setText(i18nc("@action:button", "Explore in %1", viewer->name()));
            w.sizeDetailsBtn->setIcon(QIcon::fromTheme(viewer->icon()));
            connect(w.sizeDetailsBtn, &QAbstractButton::clicked, this, &VFilePropsPlugin::slotSizeDetails);
        } else {
            w.sizeDetailsBtn->hide();
        }
        // The walk is not started automatically for the root or for items whose own URL is not
        // local; the user has to press Calculate. Nothing runs at that point, so Stop is disabled.
        if (sel.hasRoot || !sel.isReallyLocal) {
            w.stopCalculateSizeBtn->setEnabled(false);
        } else {
            w.calculateSizeBtn->setText(i18n("Refresh"));
            slotSizeDetermine();
        }
    } else {
        w.sizeLabel->setText(QStringLiteral("%1 (%2)").arg(Vexa::convertSize(sel.totalSize), localeNumber(sel.totalSize)));
        w.sizeBtnWidget->hide();
    }
}

// Shows the target of a single link for editing. When the field is hidden, slotCopyFinished leaves
// the link step out.
void VFilePropsPlugin::showLinkTarget(const VFileItem &item)
{
    VFilePropsPluginWidget &w = d->w;
    if (!d->multiple && item.isLink()) {
        w.symlinkTargetEdit->setText(item.linkDest());
        // Connected after setText, so that filling the field does not mark the page as changed.
        connect(w.symlinkTargetEdit, &QLineEdit::textChanged, this, [this] { setDirty(); });
        connect(w.symlinkTargetOpenDir, &QAbstractButton::clicked, this, &VFilePropsPlugin::openLinkTarget);
    } else {
        w.symlinkTargetLabel->hide();
        w.symlinkTargetEdit->hide();
        w.symlinkTargetOpenDir->hide();
    }
}

// Hides the row of each time that is unknown. For several items each time is deliberately null,
// which hides all three rows through the same branch.
void VFilePropsPlugin::showTimes(const VFileItem &item)
{
    VFilePropsPluginWidget &w = d->w;
    QLabel *timeLabels[3][2]
        = { { w.createdTimeLabel_Left, w.createdTimeLabel }, { w.modifiedTimeLabel_Left, w.modifiedTimeLabel }, { w.accessTimeLabel_Left, w.accessTimeLabel } };
    const VFileItem::FileTimes times[3] = { VFileItem::CreationTime, VFileItem::ModificationTime, VFileItem::AccessTime };
    for (int i = 0; i < 3; ++i) {
        const QDateTime time = d->multiple ? QDateTime() : item.time(times[i]);
        if (time.isNull()) {
            timeLabels[i][0]->hide();
            timeLabels[i][1]->hide();
        } else {
            timeLabels[i][1]->setText(QLocale().toString(time, QLocale::LongFormat));
        }
    }
}

// Shows the mount details and asks for the free space when a folder is selected. The mount rows
// need a local path and a mount point that is found; the free space is asked for even without
// them, and its answer arrives in slotFreeSpaceResult.
void VFilePropsPlugin::showFileSystem(const SelectionSummary &sel)
{
    VFilePropsPluginWidget &w = d->w;
    QWidget *mountWidgets[6] = { w.fsLabel_Left, w.fsLabel, w.mountPointLabel_Left, w.mountPointLabel, w.mountSrcLabel_Left, w.mountSrcLabel };
    if (sel.hasDirs) {
        bool found = false;
        if (sel.isLocal) {
            const VMountPoint::Ptr mp = VMountPoint::currentMountPoints().findByPath(sel.mostLocalUrl.toLocalFile());
            if (mp) {
                found = true;
                w.fsLabel->setText(mp->mountType());
                w.mountPointLabel->setText(mp->mountPoint());
                w.mountSrcLabel->setText(mp->mountedFrom());
            } else {
                qCWarning(widgetsLogCategory) << "Could not find mount point for" << sel.mostLocalUrl;
            }
        }
        if (!found) {
            for (QWidget *widget : mountWidgets) {
                widget->hide();
            }
        }
        Vexa::FileSystemFreeSpaceJob *job = Vexa::fileSystemFreeSpace(sel.mostLocalUrl);
        connect(job, &VJob::result, this, &VFilePropsPlugin::slotFreeSpaceResult);
        d->freeSpaceJobs.append(job);
    } else {
        w.fsSeparator->hide();
        w.freespaceLabel->hide();
        w.capacityBar->hide();
        for (QWidget *widget : mountWidgets) {
            widget->hide();
        }
    }
}

// Appends the fields that the protocol defines for its items below the fixed rows. This is done
// for a single item only.
void VFilePropsPlugin::showExtraFields(const VFileItem &item, const QUrl &mostLocalUrl)
{
    VFilePropsPluginWidget &w = d->w;
    const VProtocolInfo::ExtraFieldList extraFields = VProtocolInfo::extraFields(mostLocalUrl);
    if (!d->multiple && !extraFields.isEmpty()) {
        int row = w.grid->rowCount();
        w.grid->addWidget(new VSeparator(Qt::Horizontal, d->page), row, 0, 1, 3);
        ++row;
        const Vexa::UDSEntry entry = item.entry();
        for (int i = 0; i < extraFields.count(); ++i) {
            const VProtocolInfo::ExtraField &field = extraFields.at(i);
            // The text for field i is stored under UDS_EXTRA + i, so the index must keep counting
            // over skipped fields. The grid row is counted separately, so a skipped field leaves
            // no gap.
            QString text = entry.stringValue(Vexa::UDSEntry::UDS_EXTRA + i);
            if (field.type == 0 || text.isEmpty()) {
                continue;
            }
            // Dates arrive as ISO text and are shown in the user's long format. Text that does not
            // parse as a date is left out instead of being shown raw.
            if (field.type == QMetaType::QDateTime) {
                const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
                if (!date.isValid()) {
                    continue;
                }
                text = QLocale().toString(date, QLocale::LongFormat);
            }
            auto *label = new QLabel(i18n("%1:", field.name), d->page);
            label->setTextFormat(Qt::PlainText);
            w.grid->addWidget(label, row, 0, Qt::AlignRight);
            auto *value = new VSqueezedTextLabel(text, d->page);
            value->setTextFormat(Qt::PlainText);
            if (properties->layoutDirection() == Qt::RightToLeft) {
                value->setAlignment(Qt::AlignRight);
            } else {
                value->setLayoutDirection(Qt::LeftToRight);
            }
            value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            w.grid->addWidget(value, row, 1);
            ++row;
        }
    }
}

// Defined here, where the private class is complete, so that its destructor can run and stop the
// jobs.
VFilePropsPlugin::~VFilePropsPlugin() = default;

bool VFilePropsPlugin::supports(const VFileItemList &)
{
    return true;
}

// Takes effect with the next calculation; a timer that is already running keeps the interval it
// was started with.
void VFilePropsPlugin::setDirSizeUpdateInterval(int msec)
{
    s_dirSizeUpdateInterval = msec;
}

int VFilePropsPlugin::dirSizeUpdateInterval()
{
    return s_dirSizeUpdateInterval;
}

// Builds the text of the capacity bar and gives the used share in percent, rounded to the nearest
// whole number. With a total of 400 and 100 available, 75 is used; with 3 and 1, the 66.67 becomes
// 67. percentUsed is written on both paths and must not be null.
QString VFilePropsPlugin::freeSpaceText(quint64 total, quint64 available, int *percentUsed)
{
    if (total == 0) {
        // A pseudo file system: there is nothing to take a share of.
        *percentUsed = 0;
        return i18nc("Available space out of total partition size", "%1 free of %2", Vexa::convertSize(available), Vexa::convertSize(total));
    }
    // The sum is done in doubles, because multiplying the byte counts by 100 as integers could
    // overflow for very large file systems.
    const double used = (double(total) - double(available)) * 100.0 / double(total);
    *percentUsed = int(std::lround(used));
    return i18nc("Available space out of total partition size (percent used)", "%1 free of %2 (%3% used)", Vexa::convertSize(available),
        Vexa::convertSize(total), QString::number(*percentUsed));
}

// Turns a file name into the name to show. The 8 characters cut off are the length of ".desktop",
// so "editor.desktop" becomes "editor". applyChanges does the reverse with encodeFileName and by
// adding the ending again.
QString VFilePropsPlugin::entryNameFromFileName(const QString &fileName)
{
    QString name = fileName;
    if (name.endsWith(QLatin1String(".desktop"))) {
        name.chop(8);
    }
    return Vexa::decodeFileName(name);
}

// Looks for the first existing applications folder whose path begins the given one and returns the
// remainder. The path is made absolute without resolving links, so an entry that is itself a link
// is still judged by where it lies. A null string means that no folder matched.
QString VFilePropsPlugin::applicationsRelativePath(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &location : locations) {
        const QFileInfo info(location);
        if (!info.exists()) {
            continue;
        }
        if (absolute.startsWith(info.canonicalFilePath())) {
            return absolute.mid(location.length() + 1);
        }
    }
    return QString();
}

// A desktop entry counts as editable without a check for write access. Other items must be
// writable, and must be local or have the "desktop" scheme. postApplyChanges finds out whether the
// icon could really be stored.
bool VFilePropsPlugin::iconIsEditable() const
{
    const VFileItem item = properties->items().first();
    if (item.isDesktopFile()) {
        return true;
    }
    if (item.isWritable()) {
        return item.isLocalFile() || item.url().scheme() == QLatin1String("desktop");
    }
    return false;
}

// Fills the row for the application and the text of its button. It runs again whenever the service
// database changes, so each branch sets the icon, the text and the enabled state anew instead of
// relying on what an earlier run left.
void VFilePropsPlugin::showDefaultHandler(const QString &mimeType)
{
    VFilePropsPluginWidget &w = d->w;
    // This type stands for unrecognised data, so there is no type to change, and the button offers
    // to create one.
    if (d->mimeType == QLatin1String("application/octet-stream")) {
        w.defaultHandlerIcon->hide();
        w.defaultHandlerLabel->setText(i18n("No registered file type"));
        w.defaultHandlerLabel->setEnabled(false);
        w.configureMimeBtn->setText(i18nc("@action:button Create new file type", "Create…"));
        w.configureMimeBtn->setIcon(QIcon::fromTheme(QStringLiteral("document-new")));
        return;
    }
    const VService::Ptr service = VApplicationTrader::preferredService(mimeType);
    if (service) {
        const int size = d->page->style()->pixelMetric(QStyle::PM_SmallIconSize);
        w.defaultHandlerIcon->setPixmap(QIcon::fromTheme(service->icon()).pixmap(size, size));
        w.defaultHandlerIcon->show();
        w.defaultHandlerLabel->setText(service->name());
        w.defaultHandlerLabel->setEnabled(true);
    } else {
        w.defaultHandlerIcon->hide();
        w.defaultHandlerLabel->setText(i18n("No associated application"));
        w.defaultHandlerLabel->setEnabled(false);
    }
    w.configureMimeBtn->setText(i18nc("@action:button", "Change…"));
    w.configureMimeBtn->setIcon(QIcon::fromTheme(QStringLiteral("configure")));
}

void VFilePropsPlugin::setFileNameReadOnly(bool ro)
{
    if (ro) {
        d->w.fileNameLineEdit->hide();
        d->w.fileNameLabel->show();
        d->w.fileNameLabel->setText(d->oldName);
    }
}

void VFilePropsPlugin::nameFileChanged(const QString &text)
{
    // An empty name cannot be applied, so OK is disabled while the field is empty. A name made up
    // of blanks still gets through here and is caught in applyChanges after trimming.
    if (QPushButton *ok = properties->buttonBox()->button(QDialogButtonBox::Ok)) {
        ok->setEnabled(!text.isEmpty());
    }
    Q_EMIT changed();
}

void VFilePropsPlugin::slotIconChanged()
{
    d->iconChanged = true;
    Q_EMIT changed();
}

// Opens the editor for the known type, or for a pattern when the type is unknown. The pattern
// comes from the last dot: "data.abc" gives "*.abc", and a name without a dot gives "*".
void VFilePropsPlugin::slotEditFileType()
{
    QString pattern;
    if (d->mimeType == QLatin1String("application/octet-stream")) {
        const int dot = d->oldFileName.lastIndexOf(QLatin1Char('.'));
        pattern = dot >= 0 ? QLatin1Char('*') + d->oldFileName.mid(dot) : QStringLiteral("*");
    } else {
        pattern = d->mimeType;
    }
    VMimeTypeEditor::editMimeType(pattern, properties->window());
}

// Starts walking the selected items and a timer that shows the interim totals. It ends in
// slotDirSizeFinished or slotSizeStop. Calculate is disabled meanwhile, so the user cannot start a
// second walk on top of this one.
void VFilePropsPlugin::slotSizeDetermine()
{
    VFilePropsPluginWidget &w = d->w;
    // The line break at the end keeps the label two lines high, like the texts with the totals
    // that follow, so the rows below do not jump.
    w.sizeLabel->setText(i18n("Calculating...\n"));
    d->dirSizeJob = Vexa::directorySize(properties->items());
    d->dirSizeUpdateTimer = new QTimer(this);
    connect(d->dirSizeUpdateTimer, &QTimer::timeout, this, &VFilePropsPlugin::slotDirSizeUpdate);
    d->dirSizeUpdateTimer->start(s_dirSizeUpdateInterval);
    connect(d->dirSizeJob, &VJob::result, this, &VFilePropsPlugin::slotDirSizeFinished);
    w.stopCalculateSizeBtn->setEnabled(true);
    w.calculateSizeBtn->setEnabled(false);
    // The free space is refreshed along with the size. isHidden tells whether the bar was hidden
    // explicitly, so this also works in the constructor, before the page has been shown.
    if (!w.capacityBar->isHidden()) {
        Vexa::FileSystemFreeSpaceJob *job = Vexa::fileSystemFreeSpace(properties->items().first().url());
        connect(job, &VJob::result, this, &VFilePropsPlugin::slotFreeSpaceResult);
        d->freeSpaceJobs.append(job);
    }
}

void VFilePropsPlugin::slotDirSizeUpdate()
{
    if (!d->dirSizeJob) {
        return;
    }
    const Vexa::filesize_t totalSize = d->dirSizeJob->totalSize();
    const Vexa::filesize_t totalFiles = d->dirSizeJob->totalFiles();
    const Vexa::filesize_t totalSubdirs = d->dirSizeJob->totalSubdirs();
    d->w.sizeLabel->setText(i18n("Calculating... %1 (%2)\n%3, %4", Vexa::convertSize(totalSize), localeNumber(totalSize),
        i18np("1 file", "%1 files", totalFiles), i18np("1 sub-folder", "%1 sub-folders", totalSubdirs)));
}

// Shows the final totals or the error. The totals are read through dirSizeJob, so it must be reset
// only after that. The timer goes as well, since it would have nothing more to report.
void VFilePropsPlugin::slotDirSizeFinished(VJob *job)
{
    VFilePropsPluginWidget &w = d->w;
    if (job->error()) {
        w.sizeLabel->setText(job->errorString());
    } else {
        const Vexa::filesize_t totalSize = d->dirSizeJob->totalSize();
        const Vexa::filesize_t totalFiles = d->dirSizeJob->totalFiles();
        const Vexa::filesize_t totalSubdirs = d->dirSizeJob->totalSubdirs();
        w.sizeLabel->setText(QStringLiteral("%1 (%2)\n%3, %4")
                                 .arg(Vexa::convertSize(totalSize), localeNumber(totalSize), i18np("1 file", "%1 files", totalFiles),
                                     i18np("1 sub-folder", "%1 sub-folders", totalSubdirs)));
    }
    w.stopCalculateSizeBtn->setEnabled(false);
    w.calculateSizeBtn->setText(i18n("Refresh"));
    w.calculateSizeBtn->setEnabled(true);
    d->dirSizeJob = nullptr;
    delete d->dirSizeUpdateTimer;
    d->dirSizeUpdateTimer = nullptr;
}

// Ends the walk early and keeps what was counted so far as a lower bound. The total has to be read
// before the job is killed. applyChanges calls this too, before it moves anything.
void VFilePropsPlugin::slotSizeStop()
{
    VFilePropsPluginWidget &w = d->w;
    if (d->dirSizeJob) {
        w.sizeLabel->setText(i18n("At least %1\n", Vexa::convertSize(d->dirSizeJob->totalSize())));
        d->dirSizeJob->kill(VJob::Quietly);
        d->dirSizeJob = nullptr;
    }
    if (d->dirSizeUpdateTimer) {
        d->dirSizeUpdateTimer->stop();
    }
    w.stopCalculateSizeBtn->setEnabled(false);
    w.calculateSizeBtn->setEnabled(true);
}

// Serves the jobs started in showFileSystem and slotSizeDetermine. Both are free space jobs, which
// is what makes the static cast valid; no other kind of job may be connected here.
void VFilePropsPlugin::slotFreeSpaceResult(VJob *job)
{
    VCapacityBar *bar = d->w.capacityBar;
    if (job->error()) {
        bar->setText(i18nc("@info:status", "Unknown size"));
        bar->setValue(0);
        return;
    }
    auto *freeSpaceJob = static_cast<Vexa::FileSystemFreeSpaceJob *>(job);
    int percent = 0;
    bar->setText(freeSpaceText(freeSpaceJob->size(), freeSpaceJob->availableSize(), &percent));
    bar->setValue(percent);
}

void VFilePropsPlugin::slotSizeDetails()
{
    // Looked up again because the service may have gone since showSize offered the button.
    const VService::Ptr viewer = VService::serviceByDesktopName(s_diskUsageViewer);
    if (!viewer) {
        return;
    }
    auto *job = new Vexa::ApplicationLauncherJob(viewer);
    job->setUrls({ properties->url() });
    job->setUiDelegate(new VDialogJobUiDelegate(VJobUiDelegate::AutoHandlingEnabled, properties));
    job->start();
}

void VFilePropsPlugin::openLinkTarget()
{
    // A relative target is resolved against the link's own location: "../b/x" in the link
    // "/home/a/link" leads to "/home/b/x". The text in the field is used, so an edited target can
    // be tried before it is applied.
    const QUrl target = properties->items().first().url().resolved(QUrl(d->w.symlinkTargetEdit->text()));
    Vexa::StatJob *job = Vexa::stat(target, Vexa::StatJob::SourceSide, Vexa::StatNoDetails, Vexa::HideProgress);
    // The target is checked first, so that a missing one gives a message on the page. The dialog
    // closes only after the target has been handed to the file manager.
    connect(job, &VJob::finished, this, [this, job] {
        if (job->error()) {
            d->w.symlinkTargetMessageWidget->setText(job->errorString());
            d->w.symlinkTargetMessageWidget->animatedShow();
            return;
        }
        Vexa::highlightInFileManager({ job->url() });
        properties->close();
    });
}

// Works out the new file name and starts the copy or move if one is needed. The work continues in
// slotCopyFinished, which is called directly with a null job when the name stays as it is. While
// the plugin lives, applying ends with either changesApplied or abortApplying, so a new early
// return must lead to one of them.
void VFilePropsPlugin::applyChanges()
{
    if (d->dirSizeJob) {
        slotSizeStop();
    }
    QString newFileName;
    if (d->w.fileNameLineEdit->isHidden()) {
        if (!d->fromTemplate) {
            slotCopyFinished(nullptr);
            return;
        }
        // A new file whose name the application fixed is still made, under
        // exactly the name it proposed.
        newFileName = properties->defaultName();
    } else {
        QString name = d->w.fileNameLineEdit->text();
        // Blanks at the end are dropped, as they are hard to see in the field. Those at the
        // beginning are kept.
        while (!name.isEmpty() && name.back().isSpace()) {
            name.chop(1);
        }
        if (name.isEmpty()) {
            // The message box runs its own event loop, in which the dialog and this plugin can be
            // deleted. The guard must be tested before any member is used again.
            QPointer<VFilePropsPlugin> guard(this);
            VMessageBox::error(properties, i18n("The new file name is empty."));
            if (guard) {
                properties->abortApplying();
            }
            return;
        }
        // An unchanged name needs no job for an existing file. A new file goes on, because it
        // still has to be made under that name.
        if (name == d->oldName && !d->fromTemplate) {
            properties->updateUrl(properties->url());
            if (!d->relativePath.isEmpty()) {
                d->relativePath = applicationsRelativePath(properties->url().toLocalFile());
            }
            slotCopyFinished(nullptr);
            return;
        }
        newFileName = Vexa::encodeFileName(name);
        // The name shown lacks the ".desktop" of any desktop entry, not only of applications: give it back.
        const bool hiddenExtension = d->desktopFile || (properties->item()->isDesktopFile() && d->oldFileName.endsWith(QLatin1String(".desktop")));
        // "editor" becomes "editor.desktop", while a name that the user typed with the ending is
        // left alone and does not get it twice.
        if (hiddenExtension && !newFileName.endsWith(QLatin1String(".desktop"))) {
            newFileName += QLatin1String(".desktop");
        }
    }

    // Must be taken before rename(), which changes the dialog's URL; afterwards the source of the
    // copy or move would be lost.
    const QUrl oldUrl = properties->url();
    properties->rename(newFileName);
    if (!d->relativePath.isEmpty()) {
        d->relativePath = applicationsRelativePath(properties->url().toLocalFile());
    }
    // Without the overwrite flag an existing destination makes the job ask
    // its conflict question; nothing is replaced silently.
    Vexa::CopyJob *job = d->fromTemplate ? Vexa::copyAs(oldUrl, properties->url()) : Vexa::moveAs(oldUrl, properties->url());
    VJobWidgets::setWindow(job, properties);
    connect(job, &VJob::result, this, &VFilePropsPlugin::slotCopyFinished);
    // The user may answer a conflict by choosing another name. The dialog's URL then has to
    // follow, as slotCopyFinished goes on working with it.
    connect(job, &Vexa::CopyJob::renamed, this, &VFilePropsPlugin::slotFileRenamed);
}

void VFilePropsPlugin::slotFileRenamed(Vexa::Job *, const QUrl &, const QUrl &to)
{
    properties->updateUrl(to);
}

// Second half of applying, with the finished copy or move, or null when there was none. It settles
// the final URL, the name in a new entry, the link target and the execute bit, in that order, and
// then reports success. The nested event loops on the way can delete the plugin, so the guard is
// tested after each exec().
void VFilePropsPlugin::slotCopyFinished(VJob *job)
{
    QPointer<VFilePropsPlugin> guard(this);
    auto *copyJob = qobject_cast<Vexa::CopyJob *>(job);
    // After a failure nothing lies at the new URL, so the dialog goes back to the source, and
    // another OK starts from there.
    if (job && job->error()) {
        if (job->uiDelegate()) {
            job->uiDelegate()->showErrorMessage();
        }
        if (copyJob && !copyJob->srcUrls().isEmpty()) {
            properties->updateUrl(copyJob->srcUrls().first());
        }
        properties->abortApplying();
        return;
    }

    // An entry found in one of the applications folders is from here on addressed in the user's
    // writable one: "sub/editor.desktop" becomes that folder plus "/sub/editor.desktop".
    // System-wide folders are usually not writable for the user.
    if (d->desktopFile && !d->relativePath.isEmpty()) {
        const QString writable = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        properties->updateUrl(QUrl::fromLocalFile(writable + QLatin1Char('/') + d->relativePath));
    }

    // The new file still carries the name from its template, so the chosen file name is written
    // into the entry. The stat gives an item from which the local path can be taken, as the
    // "desktop" URL has none itself.
    if (d->desktopMode && d->desktopFile && d->fromTemplate) {
        Vexa::StatJob *stat = Vexa::stat(properties->url());
        stat->exec();
        if (!guard) {
            return;
        }
        const VFileItem item(stat->statResult(), properties->url());
        VDesktopFile config(item.localPath());
        writeNameEntry(config.desktopGroup(), entryNameFromFileName(properties->url().fileName(QUrl::FullyDecoded)));
        config.desktopGroup().sync();
    }

    const VFileItemList items = properties->items();
    if (!d->w.symlinkTargetEdit->isHidden() && items.count() == 1) {
        const VFileItem item = items.first();
        const QString target = d->w.symlinkTargetEdit->text();
        // The link is made again only if the target was edited. The overwrite flag is needed
        // because the old link still exists at that place.
        if (target != item.linkDest()) {
            Vexa::SimpleJob *link = Vexa::symlink(target, item.url(), Vexa::OverwriteDestination);
            // This method does not look at the job's error itself, so the delegate is told to
            // report it.
            if (link->uiDelegate()) {
                link->uiDelegate()->setAutoErrorHandlingEnabled(true);
            }
            link->exec();
            if (!guard) {
                return;
            }
        }
    }

    // A new application entry gets the execute bit for its owner. Value and mask are both 0100, so
    // the other bits stay: 0644 becomes 0744. The template is read from the job's sources, as the
    // dialog's URL already names the new file.
    if (d->fromTemplate && copyJob && !copyJob->srcUrls().isEmpty()) {
        const QUrl templateUrl = copyJob->srcUrls().first();
        if (templateUrl.isLocalFile() && VDesktopFile::isDesktopFile(templateUrl.toLocalFile())
            && VDesktopFile(templateUrl.toLocalFile()).hasApplicationType()) {
            Vexa::ChmodJob *chmod = Vexa::chmod({ *properties->item() }, 0100, 0100, QString(), QString(), true);
            chmod->exec();
            if (!guard) {
                return;
            }
        }
    }

    if (job) {
        // Renamed or made: a later OK (after another page stopped the chain) starts from here.
        d->oldFileName = properties->url().fileName(QUrl::FullyDecoded);
        d->oldName = entryNameFromFileName(d->oldFileName);
        d->fromTemplate = false;
    }
    // Reached only when no step above gave up, so the page no longer counts as changed before
    // success is announced.
    setDirty(false);
    Q_EMIT changesApplied();
}

// Stores a changed icon in the "Icon" entry of the desktop file, or of the ".directory" file
// inside a folder. It uses the dialog's current URL, so it belongs after a rename, when that URL
// names the final place.
void VFilePropsPlugin::postApplyChanges()
{
    if (d->w.iconButton->isHidden() || !d->iconChanged) {
        return;
    }
    QPointer<QObject> guard(this);
    // Finding the local URL takes the guard along, and the plugin may be gone when it returns.
    // Without a local path there is no file to write the entry to.
    const QUrl url = BrenvoPrivate::mostLocalUrlOf(properties->url(), properties, guard);
    if (!guard || !url.isLocalFile()) {
        return;
    }
    const QString localFile = url.toLocalFile();
    QString path = localFile;
    if ((properties->item()->mode() & S_IFMT) == S_IFDIR) {
        path += QLatin1String("/.directory");
    }
    const QString defaultIcon = QMimeDatabase().mimeTypeForFile(QFileInfo(localFile), QMimeDatabase::MatchExtension).iconName();
    const QString buttonIcon = d->w.iconButton->icon();
    // Choosing the default icon again is stored as an empty entry, which removes the override. If
    // there is no file yet, there is nothing to remove, and returning below avoids creating a
    // ".directory" just for that.
    const QString icon = buttonIcon != defaultIcon ? buttonIcon : QString();
    if (icon.isEmpty() && !QFile::exists(path)) {
        return;
    }
    QString readBack;
    {
        VDesktopFile config(path);
        VConfigGroup group = config.desktopGroup();
        group.writeEntry("Icon", icon);
        group.sync();
    }
    {
        // The file is opened afresh in a second scope, after the first object is gone, so the
        // value comes from what was really stored. A failed write shows up here as a difference.
        const VDesktopFile config(path);
        readBack = config.readIcon();
    }
    if (readBack != icon) {
        // Still to be stored: the next OK tries again instead of closing as if it had been.
        setDirty(true);
        properties->abortApplying();
        // The message box comes last because its event loop may delete the plugin, and nothing
        // here touches a member afterwards.
        VMessageBox::error(nullptr, xi18nc("@info", "Could not save properties due to insufficient write access to:<nl/><filename>%1</filename>.", path));
    }
}
