/*
 * Asks the user what to do when an item would land on one that already exists, and reports the
 * choice as the dialog's result code. The constructor turns the option flags into widgets in a
 * fixed order: buttons first, then a header or two comparison panels, then the name row and the
 * button row, since the later steps check which button pointers are set. The name box, Rename,
 * Overwrite and the Apply to All checkbox keep each other's enabled state in step. In overwrite
 * mode previews are started by a queued call, arrive through signals, and are killed by the
 * destructor if still alive.
 */
#include "renamedialog.h"

#include "filecomparison_p.h"
#include "previewjob.h"
#include "udsentry.h"
#include "vexawidgetsdebug_p.h"
#include "vfileitem.h"
#include "vfileutils.h"
#include "vguiitem.h"
#include "vi18n.h"
#include "vmessagebox.h"
#include "vsqueezedtextlabel.h"
#include "vstandardguiitem.h"
#include "vstringhandler.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace Vexa {
namespace {
QString displayString(const QUrl &url)
{
    return url.toDisplayString(QUrl::PreferLocalFile);
}

// Shortens a path inside the home folder for display. With home /home/ann, /home/ann/docs becomes
// ~/docs, while /home/anna stays as it is because the character after the prefix must be a slash.
QString tildeCollapse(const QString &path)
{
    const QString home = QDir::homePath();
    // An empty home would match every absolute path and turn /etc into ~/etc, and a home of /
    // would show the root as ~. The equality test comes before at(): once the path starts with
    // home and differs from it, it is longer, so the index is in range.
    if (!path.isEmpty() && !home.isEmpty() && home != QLatin1String("/")
        && (path == home || (path.startsWith(home) && path.at(home.size()) == QLatin1Char('/')))) {
        return QLatin1Char('~') + path.mid(home.size());
    }
    return path;
}

// The folder a URL's item sits in, without a trailing slash.
QUrl folderOf(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
}

// Puts a name into a folder URL, whether or not the folder ends in a slash; newDestUrl() passes
// one that does, autoDestUrl() one that does not. The folder is taken by value, so the caller's
// URL is not changed.
QUrl withFileName(QUrl folder, const QString &name)
{
    // Reading the path fully decoded and writing it back in DecodedMode belong together: a percent
    // sign in a folder name is then kept as a literal character instead of being read as the start
    // of an escape.
    QString path = folder.path(QUrl::FullyDecoded);
    // An empty path gets no slash, so the name does not become an absolute path by accident.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    path += Vexa::encodeFileName(name);
    folder.setPath(path, QUrl::DecodedMode);
    return folder;
}

// Builds the item that the panels, notes and previews describe. For a local file the size and
// times passed in are ignored and the item is made from the URL alone; for other URLs they are the
// source of the details.
VFileItem itemFor(const QUrl &url, filesize_t size, const QDateTime &ctime, const QDateTime &mtime)
{
    if (url.isLocalFile()) {
        return VFileItem(url);
    }
    UDSEntry entry;
    entry.fastInsert(UDSEntry::UDS_NAME, url.fileName(QUrl::FullyDecoded));
    // Unknown values are left out of the entry rather than stored as zero. compareSides() and the
    // panel labels test for a field's presence, so a missing one gives no note and an empty label.
    if (mtime.isValid()) {
        // The entry holds whole seconds, so the milliseconds are cut off: 1500 ms is stored as 1.
        entry.fastInsert(UDSEntry::UDS_MODIFICATION_TIME, mtime.toMSecsSinceEpoch() / 1000);
    }
    if (ctime.isValid()) {
        entry.fastInsert(UDSEntry::UDS_CREATION_TIME, ctime.toMSecsSinceEpoch() / 1000);
    }
    // The value -1 cast to filesize_t marks an unknown size; inserting it would show up as an
    // enormous file.
    if (size != filesize_t(-1)) {
        entry.fastInsert(UDSEntry::UDS_SIZE, static_cast<long long>(size));
    }
    return VFileItem(entry, url);
}

// Themes often lack the icon of a precise type ("text-plain") but have its generic one ("text-x-generic").
QIcon itemIcon(const VFileItem &item)
{
    // Tries the precise icon first, then the generic one. hasThemeIcon() is asked beforehand so
    // that a name the theme lacks moves on to the next candidate instead of giving an empty icon.
    for (const QString &name : { item.iconName(), item.determineMimeType().genericIconName() }) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
            return QIcon::fromTheme(name);
        }
    }
    return QIcon::fromTheme(QStringLiteral("application-octet-stream"));
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}
/// What the dialog says of the two sides: which is newer and bigger, and for two
/// regular local files of one size whether they hold the same bytes (both are read).
struct SideNotes
{
    // Ready-made sentences with markup, in display order: the date first, then the size. Empty
    // when neither differs or is known.
    QStringList notes;
    // Without a value when the contents were not compared, which is different from a comparison
    // that found a difference.
    std::optional<FileComparison> contents;
};

// Collects the differences worth telling the user, phrased from the source's point of view. Equal
// or unknown dates and sizes add no note. The content comparison runs inside this call, so the
// constructor waits for it.
SideNotes compareSides(const VFileItem &srcItem, const VFileItem &destItem, const QUrl &src, const QUrl &dest, RenameDialog_Options options)
{
    SideNotes result;
    const QDateTime srcTime = srcItem.time(VFileItem::ModificationTime);
    const QDateTime destTime = destItem.time(VFileItem::ModificationTime);
    if (srcTime.isValid() && destTime.isValid() && srcTime != destTime) {
        result.notes.append(srcTime > destTime ? i18n("The source is <b>more recent</b>.") : i18n("The source is <b>older</b>."));
    }
    const bool srcHasSize = srcItem.entry().contains(UDSEntry::UDS_SIZE);
    const bool destHasSize = destItem.entry().contains(UDSEntry::UDS_SIZE);
    const filesize_t srcSize = srcItem.size();
    const filesize_t destSize = destItem.size();
    if (srcHasSize && destHasSize && srcSize != destSize) {
        // The smaller size is taken from the bigger one, so the difference cannot go below zero:
        // 300 against 1000 bytes reads as smaller by 700.
        result.notes.append(srcSize < destSize ? i18n("The source is <b>smaller by %1</b>.", Vexa::convertSize(destSize - srcSize))
                                               : i18n("The source is <b>bigger by %1</b>.", Vexa::convertSize(srcSize - destSize)));
    }
    // Only regular files have contents to compare: opening a pipe would wait for a writer.
    if (src.isLocalFile() && dest.isLocalFile() && !(options & (RenameOptionDestIsFolder | RenameOptionNoComparison)) && srcHasSize && destHasSize
        && srcSize == destSize && QFileInfo(src.toLocalFile()).isFile() && QFileInfo(dest.toLocalFile()).isFile()) {
        // Reached with equal sizes, as files of different sizes cannot hold the same bytes and the
        // size note has already said so. The options can rule the comparison out as well.
        result.contents = compareFileContents(src.toLocalFile(), dest.toLocalFile());
    }
    return result;
}
} // namespace

// Widgets and state shared by the construction steps and the slots. A null button pointer means
// that the options did not offer that choice, so code must test it before use; Cancel is made in
// every case.
class RenameDialogPrivate
{
public:
    QPushButton *bCancel = nullptr;
    QPushButton *bRename = nullptr;
    QPushButton *bSkip = nullptr;
    QToolButton *bOverwrite = nullptr;
    QAction *bOverwriteWhenOlder = nullptr;
    QPushButton *bResume = nullptr;
    QPushButton *bSuggestNewName = nullptr;
    QCheckBox *bApplyAll = nullptr;
    // Exists once addNameRow() has run, even when renaming is not offered; it is then hidden.
    // Slots may therefore use it without a null check.
    QLineEdit *m_pLineEdit = nullptr;
    QUrl src;
    QUrl dest;
    // True from addPanels() until that side shows a preview or an icon. The first result wins, and
    // a preview arriving later is dropped.
    bool m_srcPendingPreview = false;
    bool m_destPendingPreview = false;
    QLabel *m_srcPreview = nullptr;
    QLabel *m_destPreview = nullptr;
    QLabel *m_srcDateLabel = nullptr;
    QLabel *m_destDateLabel = nullptr;
    // Filled by the constructor before addPanels() in overwrite mode, and left empty in the other
    // modes.
    VFileItem srcItem;
    VFileItem destItem;
    // The previews still running; the dialog may close before they end.
    QList<QPointer<PreviewJob>> previewJobs;

    // The name as a user would type it, without percent escapes. enableRenameButton() compares the
    // box with it, so both must use the same decoded form.
    QString destFileName() const
    {
        return dest.fileName(QUrl::FullyDecoded);
    }

    // Fills the name box and selects the part before the extension, so that typing replaces the
    // base name and keeps the extension.
    void setRenameBoxText(const QString &fileName)
    {
        // The MIME database knows compound suffixes. For archive.tar.gz it gives tar.gz, so 14 - 6
        // - 1 = 7 characters are selected: archive.
        const QString suffix = QMimeDatabase().suffixForFileName(fileName);
        m_pLineEdit->setText(fileName);
        if (!suffix.isEmpty()) {
            const int baseLength = fileName.size() - suffix.size() - 1;
            // A name that is nothing but a suffix, such as .txt, gives 4 - 3 - 1 = 0. There is no
            // base name to select, so the whole text is selected below.
            if (baseLength > 0) {
                m_pLineEdit->setSelection(0, baseLength);
                return;
            }
        }
        m_pLineEdit->selectAll();
    }

    // False as well when there is no checkbox, so a dialog for a single item gives the answers
    // that apply to one item.
    bool applyAllTicked() const
    {
        return bApplyAll && bApplyAll->isChecked();
    }

    void createButtons(RenameDialog *q, RenameDialog_Options options, const QDateTime &mtimeSrc, const QDateTime &mtimeDest);
    void addPanels(RenameDialog *q, QVBoxLayout *pLayout, RenameDialog_Options options);
    void addNameRow(RenameDialog *q, QVBoxLayout *pLayout, RenameDialog_Options options);
    void addButtonRow(QVBoxLayout *pLayout);
};

// Makes the buttons the options ask for and connects them, without placing them. It has to run
// before addNameRow() and addButtonRow(), which lay out whatever exists by then.
void RenameDialogPrivate::createButtons(RenameDialog *q, RenameDialog_Options options, const QDateTime &mtimeSrc, const QDateTime &mtimeDest)
{
    const bool destIsFolder = options & RenameOptionDestIsFolder;
    const bool multi = options & RenameOptionMultipleItems;
    const bool noRename = options & RenameOptionNoRename;

    bCancel = new QPushButton(q);
    bCancel->setObjectName(QStringLiteral("cancelButton"));
    VGuiItem::assign(bCancel, VStandardGuiItem::cancel());
    QObject::connect(bCancel, &QAbstractButton::clicked, q, &RenameDialog::cancelPressed);

    if (multi) {
        bApplyAll = new QCheckBox(i18n("Appl&y to All"), q);
        bApplyAll->setObjectName(QStringLiteral("applyAllCheckBox"));
        bApplyAll->setToolTip(destIsFolder ? i18n("When q is checked the button pressed will be applied to all subsequent folder conflicts for the "
                                                  "remainder of the current job.\nUnless you press Skip you will still be prompted in case of a conflict "
                                                  "with an existing file in the directory.")
                                           : i18n("When q is checked the button pressed will be applied to all subsequent conflicts for the remainder "
                                                  "of the current job."));
    }

    if (!noRename) {
        bRename = new QPushButton(i18n("&Rename"), q);
        bRename->setObjectName(QStringLiteral("renameButton"));
        // The box starts with the name that is already taken, so there is nothing to rename to
        // until the text changes or Apply to All is ticked.
        bRename->setEnabled(false);
        QObject::connect(bRename, &QAbstractButton::clicked, q, &RenameDialog::renamePressed);

        bSuggestNewName = new QPushButton(i18n("Suggest New &Name"), q);
        bSuggestNewName->setObjectName(QStringLiteral("suggestButton"));
        QObject::connect(bSuggestNewName, &QAbstractButton::clicked, q, &RenameDialog::suggestNewNamePressed);
    }

    // Skipping needs both flags: with a single item there is no next item to go on to.
    if ((options & RenameOptionSkip) && multi) {
        bSkip = new QPushButton(i18n("&Skip"), q);
        bSkip->setObjectName(QStringLiteral("skipButton"));
        bSkip->setToolTip(destIsFolder ? i18n("Do not copy or move q folder, skip to the next item instead")
                                       : i18n("Do not copy or move q file, skip to the next item instead"));
        QObject::connect(bSkip, &QAbstractButton::clicked, q, &RenameDialog::skipPressed);
    }

    if (options & RenameOptionOverwrite) {
        bOverwrite = new QToolButton(q);
        bOverwrite->setObjectName(QStringLiteral("overwriteButton"));
        const VGuiItem overwrite = VStandardGuiItem::overwrite();
        bOverwrite->setText(overwrite.text());
        bOverwrite->setIcon(overwrite.icon());
        bOverwrite->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (destIsFolder) {
            // Replaces the standard overwrite text and icon set above, because an existing folder
            // is merged into rather than replaced.
            bOverwrite->setText(i18nc("Write files into an existing folder", "&Write Into"));
            bOverwrite->setIcon(QIcon());
            bOverwrite->setToolTip(
                i18n("Files and folders will be copied into the existing directory, alongside its existing contents.\nYou will be prompted again in case of "
                     "a conflict with an existing file in the directory."));
        } else if (multi && mtimeSrc.isValid() && mtimeDest.isValid()) {
            // Offered for files when several items are handled and both modification times are
            // known, since the choice depends on comparing them.
            bOverwriteWhenOlder
                = new QAction(overwrite.icon(), i18nc("Overwrite files into an existing folder when files are older", "&Overwrite older files"), q);
            bOverwriteWhenOlder->setObjectName(QStringLiteral("overwriteOlderAction"));
            // Starts disabled because this answer covers all later conflicts; applyAllPressed()
            // enables it together with the checkbox.
            bOverwriteWhenOlder->setEnabled(false);
            bOverwriteWhenOlder->setToolTip(
                i18n("Destination files which have older modification times will be overwritten by the source, skipped otherwise."));
            QObject::connect(bOverwriteWhenOlder, &QAction::triggered, q, &RenameDialog::overwriteWhenOlderPressed);
            auto *overwriteMenu = new QMenu(bOverwrite);
            overwriteMenu->addAction(bOverwriteWhenOlder);
            bOverwrite->setMenu(overwriteMenu);
            // The main part of the button still overwrites at once; the arrow beside it opens the
            // menu.
            bOverwrite->setPopupMode(QToolButton::MenuButtonPopup);
        }
        QObject::connect(bOverwrite, &QAbstractButton::clicked, q, &RenameDialog::overwritePressed);
    }

    if (options & RenameOptionResume) {
        bResume = new QPushButton(i18n("&Resume"), q);
        bResume->setObjectName(QStringLiteral("resumeButton"));
        QObject::connect(bResume, &QAbstractButton::clicked, q, &RenameDialog::resumePressed);
    }
}

// The two sides with their previews, sizes and dates, and what tells them apart.
void RenameDialogPrivate::addPanels(RenameDialog *q, QVBoxLayout *pLayout, RenameDialog_Options options)
{
    m_srcPreview = new QLabel(q);
    m_srcPreview->setObjectName(QStringLiteral("srcPreview"));
    m_destPreview = new QLabel(q);
    m_destPreview->setObjectName(QStringLiteral("destPreview"));
    for (QLabel *preview : { m_srcPreview, m_destPreview }) {
        // The minimum keeps room for a picture while the labels are empty; the height also sets
        // the size of the fallback icon.
        preview->setMinimumSize(64, 64);
        preview->setAlignment(Qt::AlignCenter);
    }
    m_srcPendingPreview = true;
    m_destPendingPreview = true;

    // Four columns, two for each side. The rows are the question, the headings, the URLs and the
    // preview panels.
    auto *gridLayout = new QGridLayout();
    pLayout->addLayout(gridLayout);

    // Two folders are merged, so the question names both. Any other pairing is asked about as an
    // overwrite.
    const QString question = srcItem.isDir() && destItem.isDir()
        ? i18n("Would you like to merge the contents of '%1' into '%2'?", tildeCollapse(displayString(src)), tildeCollapse(displayString(dest)))
        : i18n("Would you like to overwrite the destination?");
    auto *questionLabel = new QLabel(question, q);
    questionLabel->setObjectName(QStringLiteral("questionLabel"));
    // The names are the user's: never markup.
    questionLabel->setTextFormat(Qt::PlainText);
    gridLayout->addWidget(questionLabel, 0, 0, 1, 4, Qt::AlignHCenter);

    gridLayout->addWidget(boldLabel(i18n("Source"), q), 1, 0, 1, 2);
    gridLayout->addWidget(boldLabel(i18n("Destination"), q), 1, 2, 1, 2);

    auto *srcUrlLabel = new VSqueezedTextLabel(displayString(src), q);
    srcUrlLabel->setObjectName(QStringLiteral("srcUrlLabel"));
    srcUrlLabel->setTextFormat(Qt::PlainText);
    gridLayout->addWidget(srcUrlLabel, 2, 0, 1, 2);
    auto *destUrlLabel = new VSqueezedTextLabel(displayString(dest), q);
    destUrlLabel->setObjectName(QStringLiteral("destUrlLabel"));
    destUrlLabel->setTextFormat(Qt::PlainText);
    gridLayout->addWidget(destUrlLabel, 2, 2, 1, 2);

    // Builds one side: the preview on the left, size and date on the right. The date label is
    // handed back through the pointer because resizePanels() later gives both sides the same
    // width. The prefix keeps the object names of the two sides apart.
    const auto sidePanel = [q](const VFileItem &item, QLabel *preview, QLabel **dateLabel, const QString &prefix) {
        auto *side = new QWidget(q);
        auto *sideLayout = new QHBoxLayout(side);
        sideLayout->setContentsMargins(0, 0, 0, 0);
        sideLayout->addWidget(preview);
        auto *textLayout = new QVBoxLayout();
        const UDSEntry entry = item.entry();
        auto *sizeLabel = new QLabel(entry.contains(UDSEntry::UDS_SIZE) ? i18n("Size: %1", Vexa::convertSize(item.size())) : QString(), side);
        sizeLabel->setObjectName(prefix + QStringLiteral("SizeLabel"));
        *dateLabel
            = new QLabel(entry.contains(UDSEntry::UDS_MODIFICATION_TIME) ? i18n("Date: %1", item.timeString(VFileItem::ModificationTime)) : QString(), side);
        (*dateLabel)->setObjectName(prefix + QStringLiteral("DateLabel"));
        textLayout->addStretch();
        textLayout->addWidget(sizeLabel);
        textLayout->addWidget(*dateLabel);
        textLayout->addStretch();
        sideLayout->addLayout(textLayout);
        return side;
    };
    gridLayout->addWidget(sidePanel(srcItem, m_srcPreview, &m_srcDateLabel, QStringLiteral("src")), 3, 0, 1, 2);
    gridLayout->addWidget(sidePanel(destItem, m_destPreview, &m_destDateLabel, QStringLiteral("dest")), 3, 2, 1, 2);

    auto *notesLayout = new QHBoxLayout();
    notesLayout->addStretch();
    // Any reading of file contents happens here, before the dialog is shown.
    const SideNotes sides = compareSides(srcItem, destItem, src, dest, options);
    for (const QString &note : sides.notes) {
        // These labels keep the default text format, so the bold tags in the notes take effect.
        // That works because the notes hold fixed text and sizes, not file names.
        auto *label = new QLabel(note, q);
        label->setObjectName(QStringLiteral("noteLabel"));
        notesLayout->addWidget(label);
    }
    if (sides.contents) {
        QString text;
        switch (*sides.contents) {
        case FileComparison::Identical:
            text = i18n("The files are <b>identical</b>.");
            break;
        case FileComparison::SeemIdentical:
            text = i18n("The files <b>seem identical</b>.");
            break;
        case FileComparison::Different:
            text = i18n("The files are <b>different</b>.");
            break;
        }
        auto *label = new QLabel(text, q);
        label->setObjectName(QStringLiteral("comparisonLabel"));
        notesLayout->addWidget(label);
        // This result rests on samples of the contents rather than on every byte, so an icon with
        // a tooltip explains how far it can be relied on.
        if (*sides.contents == FileComparison::SeemIdentical) {
            auto *help = new QLabel(q);
            help->setObjectName(QStringLiteral("comparisonHelp"));
            help->setPixmap(QIcon::fromTheme(QStringLiteral("help-about")).pixmap(16, 16));
            help->setToolTip(
                i18n("The files are likely to be identical: they have the same size and their contents are the same at the beginning, middle and end."));
            help->setCursor(Qt::WhatsThisCursor);
            notesLayout->addWidget(help);
        }
    }
    notesLayout->addStretch();
    pLayout->addLayout(notesLayout);
    if (!(options & RenameOptionNoRename)) {
        pLayout->addSpacing(15);
    }
}

// Places the name box and the suggest button made earlier. It must run after createButtons(),
// whose pointers decide what is shown.
void RenameDialogPrivate::addNameRow(RenameDialog *q, QVBoxLayout *pLayout, RenameDialog_Options options)
{
    const bool noRename = options & RenameOptionNoRename;
    // With OverwriteItself the header already asks for a new name, so a second label is not
    // needed.
    if (!noRename && !(options & RenameOptionOverwriteItself)) {
        auto *renameLabel = new QLabel(i18n("Rename:"), q);
        renameLabel->setObjectName(QStringLiteral("renameLabel"));
        pLayout->addWidget(renameLabel);
    }

    auto *nameLayout = new QHBoxLayout();
    pLayout->addLayout(nameLayout);
    m_pLineEdit = new QLineEdit(q);
    m_pLineEdit->setObjectName(QStringLiteral("nameEdit"));
    nameLayout->addWidget(m_pLineEdit);
    if (bRename) {
        // The text is set before the signal is connected, so filling in the initial name does not
        // run enableRenameButton(); Rename keeps the disabled state it was created with.
        setRenameBoxText(destFileName());
        QObject::connect(m_pLineEdit, &QLineEdit::textChanged, q, &RenameDialog::enableRenameButton);
        m_pLineEdit->setFocus();
    } else {
        // The box is hidden rather than left out because applyAllPressed() and newDestUrl() use it
        // unconditionally.
        m_pLineEdit->hide();
    }
    if (bSuggestNewName) {
        nameLayout->addWidget(bSuggestNewName);
        // The suggest button was created before the box, so without this call the Tab key would
        // not go from the box to the button.
        QWidget::setTabOrder(m_pLineEdit, bSuggestNewName);
    }
}

void RenameDialogPrivate::addButtonRow(QVBoxLayout *pLayout)
{
    auto *buttonLayout = new QHBoxLayout();
    buttonLayout->setContentsMargins(0, 10, 0, 0);
    pLayout->addLayout(buttonLayout);
    buttonLayout->addStretch(1);
    // The order on screen, from left to right. Entries for choices that were not offered are null
    // and are passed over.
    const QList<QWidget *> buttons = { bApplyAll, bSkip, bRename, bOverwrite, bResume };
    for (QWidget *button : buttons) {
        if (button) {
            buttonLayout->addWidget(button);
            // Each pass moves Cancel behind the current button in the tab order, so it ends up
            // after the last one that exists.
            QWidget::setTabOrder(button, bCancel);
        }
    }
    buttonLayout->addWidget(bCancel);
    // Enter in an untouched name box therefore cancels. enableRenameButton() passes the default to
    // Rename once a different name is typed.
    bCancel->setDefault(true);
}

RenameDialog::RenameDialog(QWidget *parent, const QString &title, const QUrl &src, const QUrl &dest, RenameDialog_Options options, filesize_t sizeSrc,
    filesize_t sizeDest, const QDateTime &ctimeSrc, const QDateTime &ctimeDest, const QDateTime &mtimeSrc, const QDateTime &mtimeDest)
    : QDialog(parent)
    , d(std::make_unique<RenameDialogPrivate>())
{
    d->src = src;
    d->dest = dest;
    setWindowTitle(title);
    setObjectName(QStringLiteral("Vexa::RenameDialog"));

    // Comes first because the header code below, addNameRow() and addButtonRow() all look at the
    // buttons made here.
    d->createButtons(this, options, mtimeSrc, mtimeDest);
    if (d->bApplyAll) {
        connect(d->bApplyAll, &QAbstractButton::clicked, this, &RenameDialog::applyAllPressed);
    }

    auto *pLayout = new QVBoxLayout(this);
    // In a vertical layout a strut sets the least width, here 400 pixels.
    pLayout->addStrut(400);

    // Tested before the overwrite flag, so when an item would replace itself the header asks for a
    // new name and no comparison panels are built.
    if (options & RenameOptionOverwriteItself) {
        auto *lb = new QLabel(
            i18n("This action would overwrite '%1' with itself.\nPlease enter a new file name:", VStringHandler::csqueeze(displayString(d->src), 100)), this);
        lb->setObjectName(QStringLiteral("headerLabel"));
        lb->setTextFormat(Qt::PlainText);
        if (d->bRename) {
            d->bRename->setText(i18n("C&ontinue"));
        }
        pLayout->addWidget(lb);
    } else if (options & RenameOptionOverwrite) {
        // Both items must be filled before addPanels(), which reads their type, size and dates,
        // and before the queued resizePanels() asks for their previews.
        d->srcItem = itemFor(src, sizeSrc, ctimeSrc, mtimeSrc);
        d->destItem = itemFor(dest, sizeDest, ctimeDest, mtimeDest);

        d->addPanels(this, pLayout, options);
    } else {
        const QDateTime srcTime = mtimeSrc;
        const QDateTime destTime = mtimeDest;
        QString text;
        // Unlike the notes of compareSides(), these texts describe the existing item: a
        // destination time before the source time makes it the older one.
        if (destTime < srcTime) {
            text = i18n("An older item named '%1' already exists.", displayString(dest));
        } else if (destTime == srcTime) {
            text = i18n("A similar file named '%1' already exists.", displayString(dest));
        } else {
            text = i18n("A more recent item named '%1' already exists.", displayString(dest));
        }
        auto *label = new VSqueezedTextLabel(text, this);
        label->setObjectName(QStringLiteral("headerLabel"));
        label->setTextFormat(Qt::PlainText);
        pLayout->addWidget(label);
    }

    d->addNameRow(this, pLayout, options);
    d->addButtonRow(pLayout);

    // Squeezed labels ask for the width of their whole text; a long name
    // must not make the dialog wider than the screen.
    QSize size = sizeHint();
    if (const QScreen *screen = this->screen()) {
        // On a screen 1920 pixels wide the limit is 1280, so a hint of 3000 is cut to 1280. If the
        // layout needs at least 1400, the width is 1400 instead, since content that cannot shrink
        // takes precedence.
        size.setWidth(qMin(size.width(), qMax(minimumSizeHint().width(), screen->availableGeometry().width() * 2 / 3)));
    }
    resize(size);

    if (options & RenameOptionOverwrite) {
        // The preview sizes follow the labels' geometry, known once the dialog is laid out.
        QMetaObject::invokeMethod(this, &RenameDialog::resizePanels, Qt::QueuedConnection);
    }
}

RenameDialog::~RenameDialog()
{
    // A QPointer turns null when its job is deleted, so jobs that are already gone are passed
    // over.
    for (const QPointer<PreviewJob> &job : std::as_const(d->previewJobs)) {
        if (job) {
            job->kill();
        }
    }
}

QUrl RenameDialog::newDestUrl()
{
    return withFileName(d->dest.adjusted(QUrl::RemoveFilename), d->m_pLineEdit->text());
}

// A free name worked out from the original destination name; whatever is typed in the box plays no
// part.
QUrl RenameDialog::autoDestUrl() const
{
    const QUrl folder = folderOf(d->dest);
    return withFileName(folder, VFileUtils::suggestName(folder, d->destFileName()));
}

void RenameDialog::cancelPressed()
{
    // done() closes the dialog and makes the answer its result code, which exec() returns.
    done(AnswerCancel);
}

// Accepts the typed name, or asks for automatic names when the choice covers all items. An empty
// box leaves the dialog open.
void RenameDialog::renamePressed()
{
    if (d->m_pLineEdit->text().isEmpty()) {
        return;
    }
    // Checked before the URL is built: with Apply to All ticked the box holds the old name again,
    // which must not be returned as the new one.
    if (d->applyAllTicked()) {
        done(AnswerAutoRename);
        return;
    }
    const QUrl u = newDestUrl();
    // The dialog stays open after the message, so the name can be corrected and tried again.
    if (!u.isValid()) {
        VMessageBox::error(this, i18n("Malformed URL\n%1", u.errorString()));
        qCWarning(widgetsLogCategory) << u.errorString();
        return;
    }
    done(AnswerRename);
}

void RenameDialog::skipPressed()
{
    done(d->applyAllTicked() ? AnswerAutoSkip : AnswerSkip);
}

void RenameDialog::overwritePressed()
{
    done(d->applyAllTicked() ? AnswerOverwriteAll : AnswerOverwrite);
}

void RenameDialog::overwriteAllPressed()
{
    done(AnswerOverwriteAll);
}

void RenameDialog::overwriteWhenOlderPressed()
{
    // The answer has no form for a single item, so without the tick nothing happens and the dialog
    // stays open.
    if (d->applyAllTicked()) {
        done(AnswerOverwriteWhenOlder);
    }
}

void RenameDialog::resumePressed()
{
    done(d->applyAllTicked() ? AnswerResumeAll : AnswerResume);
}

void RenameDialog::resumeAllPressed()
{
    done(AnswerResumeAll);
}

// Starts from the text in the box, not from the original name, so pressing the button again builds
// on the previous suggestion. Setting the text also triggers enableRenameButton().
void RenameDialog::suggestNewNamePressed()
{
    if (d->m_pLineEdit->text().isEmpty()) {
        return;
    }
    d->setRenameBoxText(VFileUtils::suggestName(folderOf(d->dest), d->m_pLineEdit->text()));
}

// Runs on each change of the name box and keeps Rename and Overwrite mutually exclusive: a new
// name can be renamed to, the unchanged name can be overwritten.
void RenameDialog::enableRenameButton(const QString &newDest)
{
    if (!d->bRename) {
        return;
    }
    // An empty box counts as no new name, so Overwrite is available again, as it is with the
    // original name.
    if (newDest == d->destFileName() || newDest.isEmpty()) {
        d->bRename->setEnabled(false);
        if (d->bOverwrite) {
            d->bOverwrite->setEnabled(true);
        }
    } else {
        d->bRename->setEnabled(true);
        d->bRename->setDefault(true);
        if (d->bOverwrite) {
            d->bOverwrite->setEnabled(false);
        }
    }
}

// Switches between deciding for one item and for all. A typed name cannot serve several items, so
// ticking restores the original name and locks the box and the suggest button.
void RenameDialog::applyAllPressed()
{
    if (!d->bApplyAll) {
        return;
    }
    const bool ticked = d->bApplyAll->isChecked();
    if (ticked) {
        // Must come before Rename is enabled below: if the text changes, enableRenameButton() runs
        // at once, disabling Rename and enabling Overwrite.
        d->m_pLineEdit->setText(d->destFileName());
    }
    d->m_pLineEdit->setEnabled(!ticked);
    if (d->bRename) {
        // When ticked, Rename means automatic renaming and needs no new text. When unticked, the
        // box still holds the original name, so Rename is off until it is edited.
        d->bRename->setEnabled(ticked);
    }
    if (d->bSuggestNewName) {
        d->bSuggestNewName->setEnabled(!ticked);
    }
    if (d->bOverwriteWhenOlder) {
        d->bOverwriteWhenOlder->setEnabled(ticked);
    }
}

// Fallback when the source preview fails. It draws the stored item's icon and clears the pending
// flag, so a preview that comes in afterwards cannot replace it.
void RenameDialog::showSrcIcon(const VFileItem &item)
{
    Q_UNUSED(item)
    d->m_srcPendingPreview = false;
    // The icon is requested as a square with the label's height, so it fits the space laid out for
    // the preview.
    const int size = d->m_srcPreview->height();
    d->m_srcPreview->setPixmap(itemIcon(d->srcItem).pixmap(size, size));
}

void RenameDialog::showDestIcon(const VFileItem &item)
{
    Q_UNUSED(item)
    d->m_destPendingPreview = false;
    const int size = d->m_destPreview->height();
    d->m_destPreview->setPixmap(itemIcon(d->destItem).pixmap(size, size));
}

// Takes the first preview while the side is still pending; later ones, or one that follows a
// failure, are ignored.
void RenameDialog::showSrcPreview(const VFileItem &item, const QPixmap &pix)
{
    Q_UNUSED(item)
    if (d->m_srcPendingPreview) {
        d->m_srcPreview->setPixmap(pix);
        d->m_srcPendingPreview = false;
    }
}

void RenameDialog::showDestPreview(const VFileItem &item, const QPixmap &pix)
{
    Q_UNUSED(item)
    if (d->m_destPendingPreview) {
        d->m_destPreview->setPixmap(pix);
        d->m_destPendingPreview = false;
    }
}

// Evens out the date columns and starts both previews. It works on the labels and items of the
// overwrite panels, and reads their sizes as they stand when it is called.
void RenameDialog::resizePanels()
{
    // Widths of 120 and 150 give both labels a minimum of 150, so the two sides line up.
    const int dateWidth = qMax(d->m_srcDateLabel->width(), d->m_destDateLabel->width());
    d->m_srcDateLabel->setMinimumWidth(dateWidth);
    d->m_destDateLabel->setMinimumWidth(dateWidth);

    const QStringList plugins = PreviewJob::defaultPlugins();
    const auto startPreview = [this, &plugins](const VFileItem &item, QLabel *label) {
        // Asks for nine tenths of the label's width, leaving a margin beside the picture: a label
        // 200 pixels wide requests 180.
        const QSize size(int(label->width() * 0.9), label->height());
        PreviewJob *job = Vexa::filePreview(VFileItemList { item }, size, &plugins);
        job->setScaleType(PreviewJob::ScaleNone);
        // The destructor finds the job through this list; a job left out of it could outlive the
        // dialog.
        d->previewJobs.append(job);
        return job;
    };
    // Each side has its own job and its own slots, so one side can fall back to an icon while the
    // other shows a preview, in whichever order they finish.
    PreviewJob *srcJob = startPreview(d->srcItem, d->m_srcPreview);
    connect(srcJob, &PreviewJob::gotPreview, this, &RenameDialog::showSrcPreview);
    connect(srcJob, &PreviewJob::failed, this, &RenameDialog::showSrcIcon);
    PreviewJob *destJob = startPreview(d->destItem, d->m_destPreview);
    connect(destJob, &PreviewJob::gotPreview, this, &RenameDialog::showDestPreview);
    connect(destJob, &PreviewJob::failed, this, &RenameDialog::showDestIcon);
}
} // namespace Vexa
