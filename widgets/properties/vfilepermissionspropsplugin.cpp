/*
    The Permissions page of the properties dialog.
*/
#include "vfilepermissionspropsplugin_p.h"

#include "chmodjob.h"
#include "vacl.h"
#include "vcompletion.h"
#include "vexawidgetsdebug_p.h"
#include "vi18n.h"
#include "vjobuidelegate.h"
#include "vlineedit.h"
#include "vmessagebox.h"
#include "vpropertiesdialog.h"
#include "vprotocolmanager.h"
#include "vuser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

#include <unistd.h>

using namespace BrenvoPrivate;

namespace {
// The three arrays are indexed alike: 0 is the owner, 1 the group, 2 the others. This index is
// also the target of fillAccessCombo() and the loop variable of the checks below, so the rows must
// stay in step.
constexpr uint s_classMask[3] = { 0700, 0070, 0007 };
// Indexed by a combo's entry: no access, read, read and write. A level is written for the three
// classes at once and cut down with a class mask, so level 1 for the group is 0444 & 0070 = 0040.
// Execute bits are absent because they are decided separately for files and folders.
constexpr uint s_permissionsMasks[3] = { 0, 0444, 0666 };
constexpr uint s_classExec[3] = { 0100, 0010, 0001 };
// Rows owner, group, others; columns read, write, exec, special.
constexpr uint s_bits[3][4] = { { 0400, 0200, 0100, 04000 }, { 0040, 0020, 0010, 02000 }, { 0004, 0002, 0001, 01000 } };
constexpr uint s_allBits = 07777;
constexpr uint s_specialBits = 07000;

using Masks = VFilePermissionsPropsPlugin::Masks;

// The neutral element of composed(): the AND masks keep each of the twelve mode bits and the OR
// masks set none. The order is andFile, andDir, orFile, orDir.
constexpr Masks s_noChange { s_allBits, s_allBits, 0, 0 };

// Clearing comes before setting, so a bit that is both cleared and set ends up set. For example
// 0644 with the AND mask 07707 and the OR mask 0050 gives 0604, then 0654.
uint applied(uint bits, uint andMask, uint orMask)
{
    return (bits & andMask) | orMask;
}

/// The masks of @p first followed by those of @p then.
Masks composed(const Masks &first, const Masks &then)
{
    // Follows from applying the masks one after the other: a bit set by the first step survives
    // only if the second does not clear it, hence the AND of the first OR mask with the second AND
    // mask. The arguments cannot be swapped.
    return { first.andFile & then.andFile, first.andDir & then.andDir, (first.orFile & then.andFile) | then.orFile, (first.orDir & then.andDir) | then.orDir };
}

uint newMode(const Masks &m, const VFileItem &item)
{
    // Cuts off whatever lies above the twelve mode bits, so the result can be compared with other
    // values masked by s_allBits.
    const uint bits = item.permissions() & s_allBits;
    return item.isDir() ? applied(bits, m.andDir, m.orDir) : applied(bits, m.andFile, m.orFile);
}

/// The check boxes' texts of the advanced dialog, worded for files or for folders.
struct AdvancedTexts
{
    // The columns read, write and execute, in the order of the first three columns of s_bits.
    QString column[3];
    QString columnHelp[3];
    QString specialHelp;
    // One text per row of s_bits, since the special bit differs by class: 04000 for the owner,
    // 02000 for the group, 01000 for the others.
    QString special[3];
    QString specialBitHelp[3];
};

AdvancedTexts advancedTexts(bool folderTexts)
{
    AdvancedTexts texts;
    texts.column[0] = folderTexts ? i18n("Show\nEntries") : i18n("Read");
    texts.columnHelp[0]
        = folderTexts ? i18n("This flag allows viewing the content of the folder.") : i18n("The Read flag allows viewing the content of the file.");
    texts.column[1] = folderTexts ? i18n("Write\nEntries") : i18n("Write");
    texts.columnHelp[1] = folderTexts ? i18n("This flag allows adding, renaming and deleting of files. Note that deleting and renaming can be limited "
                                             "using the Sticky flag.")
                                      : i18n("The Write flag allows modifying the content of the file.");
    texts.column[2] = folderTexts ? i18nc("Enter folder", "Enter") : i18n("Exec");
    texts.columnHelp[2]
        = folderTexts ? i18n("Enable this flag to allow entering the folder.") : i18n("Enable this flag to allow executing the file as a program.");
    texts.specialHelp = folderTexts ? i18n("Special flag. Valid for the whole folder, the exact meaning of the flag can be seen in the right hand column.")
                                    : i18n("Special flag. The exact meaning of the flag can be seen in the right hand column.");
    texts.special[0] = i18n("Set UID");
    texts.special[1] = i18n("Set GID");
    texts.special[2] = i18nc("File permission", "Sticky");
    texts.specialBitHelp[0] = folderTexts ? i18n("If this flag is set, the owner of this folder will be the owner of all new files.")
                                          : i18n("If this file is an executable and the flag is set, it will be executed with the permissions of the owner.");
    texts.specialBitHelp[1] = folderTexts ? i18n("If this flag is set, the group of this folder will be set for all new files.")
                                          : i18n("If this file is an executable and the flag is set, it will be executed with the permissions of the group.");
    texts.specialBitHelp[2] = folderTexts ? i18n("If the Sticky flag is set on a folder, only the owner and root can delete or rename files. Otherwise "
                                                 "everybody with write permissions can do this.")
                                          : i18n("The Sticky flag on a file is ignored on Linux, but may be used on some systems");
    return texts;
}

/// The bits all of @p items (links aside) have after @p m, and those only some have.
std::pair<uint, uint> commonAndVaryingBits(const VFileItemList &items, const Masks &m)
{
    // Starts from all bits so that the first item narrows it by AND. When no item is counted,
    // because the list is empty or holds just links, the result is 07777 as common and nothing as
    // varying.
    uint common = s_allBits;
    uint some = 0;
    for (const VFileItem &item : items) {
        if (item.isLink()) {
            continue;
        }
        const uint bits = newMode(m, item);
        common &= bits;
        some |= bits;
    }
    // The two results never overlap. Modes 0644 and 0755 give 0644 as common and 0755 & ~0644 =
    // 0111 as varying.
    return { common, some & ~common };
}

/**
 * What the advanced dialog's boxes ask for: only a box moved away from its @p shown
 * state changes its bit. In a dialog worded for folders (@p folderDialog) the bits
 * that enter folders or are special to them are not given to files; taking bits away is.
 */
Masks askedBits(QCheckBox *const boxes[3][4], const Qt::CheckState shown[3][4], bool folderDialog)
{
    Masks asked = s_noChange;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            const uint bit = s_bits[row][col];
            const Qt::CheckState state = boxes[row][col]->checkState();
            // A partly checked box means that each item keeps its own bit, so it asks for nothing
            // even if the user moved it there from another state.
            if (state == shown[row][col] || state == Qt::PartiallyChecked) {
                continue;
            }
            asked.andFile &= ~bit;
            asked.andDir &= ~bit;
            if (state == Qt::Checked) {
                asked.orDir |= bit;
                if (!folderDialog || !(bit & (s_specialBits | 0111))) {
                    asked.orFile |= bit;
                }
            }
        }
    }
    return asked;
}
} // namespace

// State shared by the steps that build, fill and read the page. The pointers to optional controls
// stay null when the selection has no use for them, so code that reads them tests them first:
// cbRecursive needs a folder, extraCheckbox a selection that is not just links, and at most one of
// grpEdit and grpCombo is made.
class BrenvoPrivate::VFilePermissionsPropsPluginPrivate
{
public:
    QFrame *frame = nullptr;
    QCheckBox *cbRecursive = nullptr;
    QLabel *explanationLabel = nullptr;
    QComboBox *ownerPermCombo = nullptr;
    QComboBox *groupPermCombo = nullptr;
    QComboBox *othersPermCombo = nullptr;
    QCheckBox *extraCheckbox = nullptr;
    QPushButton *advancedButton = nullptr;
    // Bits that some but not all of the items have. They never overlap with permissions, which
    // holds the bits common to the items.
    uint partialPermissions = 0;
    VFilePermissionsPropsPlugin::PermissionsMode pmode = VFilePermissionsPropsPlugin::PermissionsOnlyFiles;
    bool canChangePermissions = false;
    // True when some item's mode cannot be expressed by the three combos and the extra box. The
    // combos are then left empty and only the advanced dialog changes modes.
    bool isIrregular = false;
    bool hasExtendedACL = false;
    QComboBox *grpCombo = nullptr;
    VLineEdit *usrEdit = nullptr;
    VLineEdit *grpEdit = nullptr;
    uint permissions = 0;
    // Empty when the selected items differ in group; strOwner works the same way for the owner.
    QString strGroup;
    QString strOwner;
    // What the controls showed when they were last filled: only a control moved away from it is a change.
    int shownIndex[3] = { -1, -1, -1 };
    // The state of the extra box at the last fill, the counterpart of shownIndex for the combos.
    Qt::CheckState shownExtra = Qt::Unchecked;
    // What the advanced dialog, and the combos before it, asked for so far.
    Masks pending = s_noChange;

    // The index must be 0, 1 or 2, as each array has three texts and there is no range check. The
    // "Varying" entry at index 3 is added by fillAccessCombo() itself.
    QString comboText(int index) const
    {
        switch (pmode) {
        case VFilePermissionsPropsPlugin::PermissionsOnlyDirs: {
            const char *texts[] = { "No Access", "Can Only View Content", "Can View & Modify Content" };
            return i18n(texts[index]);
        }
        case VFilePermissionsPropsPlugin::PermissionsMixed: {
            const char *texts[] = { "No Access", "Can Only View/Read Content", "Can View/Read & Modify/Write" };
            return i18n(texts[index]);
        }
        default: {
            const char *texts[] = { "No Access", "Can Only View", "Can View & Modify" };
            return i18n(texts[index]);
        }
        }
    }
};

VFilePermissionsPropsPlugin::VFilePermissionsPropsPlugin(VPropertiesDialog *dialog)
    : VPropertiesDialogPlugin(dialog)
    , d(std::make_unique<VFilePermissionsPropsPluginPrivate>())
{
    // The item list must not be empty, as its first item is read here and again in readItems().
    const VFileItemList items = properties->items();
    const bool isLocal = items.first().isMostLocalUrl().local;
    const bool isTrash = properties->url().scheme() == QLatin1String("trash");
    const VUser myself(VUser::UseEffectiveUID);
    const bool isSuperUser = myself.isSuperUser();

    // Has to run before the groups are built: it sets pmode, the owner and the group, which decide
    // the controls that get created.
    const bool hasDir = readItems(items);

    bool isMyFile = true;
    // An empty owner name, left by readItems() when the owners differ, skips the comparison and
    // keeps isMyFile true. The same goes for items that are not local, whose owner names say
    // nothing about the local account.
    if (isLocal && !d->strOwner.isEmpty()) {
        if (myself.isValid()) {
            isMyFile = d->strOwner == myself.loginName();
        } else {
            qCWarning(widgetsLogCategory) << "I don't exist ?! geteuid=" << ::geteuid();
            isMyFile = false;
        }
    }
    d->canChangePermissions = d->pmode != PermissionsOnlyLinks && (isSuperUser || isMyFile);

    d->frame = new QFrame();
    properties->addPage(d->frame, i18n("&Permissions"));
    auto *box = new QVBoxLayout(d->frame);
    box->setContentsMargins(0, 0, 0, 0);

    addAccessGroup(box, hasDir, int(items.count()));
    addOwnershipGroup(box, myself, isLocal, isMyFile);

    if (hasDir && d->pmode != PermissionsOnlyLinks && !isTrash) {
        d->cbRecursive = new QCheckBox(i18n("Apply changes to all subfolders and their contents"), d->frame);
        d->cbRecursive->setObjectName(QStringLiteral("recursiveCheckbox"));
        connect(d->cbRecursive, &QAbstractButton::clicked, this, &VPropertiesDialogPlugin::changed);
        box->addWidget(d->cbRecursive);
    }

    // Comes after the recursive box is created, because it also switches that box on or off.
    refreshAccessControls();
    // Must follow refreshAccessControls(), which would enable the controls again. Disabling the
    // advanced button as well keeps the dialog, and with it another refresh, out of reach.
    if (isTrash) {
        setAccessControlsEnabled(false);
        if (d->advancedButton) {
            d->advancedButton->setEnabled(false);
        }
    }
    box->addStretch(10);
}

// Defined here, where VFilePermissionsPropsPluginPrivate is a complete type, since the smart
// pointer has to destroy it.
VFilePermissionsPropsPlugin::~VFilePermissionsPropsPlugin() = default;

// Reduces the selection to one state the page can show: common and varying bits, one owner and
// group or none, and the kind of page. Returns whether at least one item is a folder, which may be
// true even if pmode says otherwise, as for links to folders.
bool VFilePermissionsPropsPlugin::readItems(const VFileItemList &items)
{
    const VFileItem &item = items.first();
    bool isLink = item.isLink();
    bool isDir = item.isDir();
    bool hasDir = isDir;
    d->permissions = item.permissions();
    d->partialPermissions = d->permissions;
    d->isIrregular = hasIrregularPermissions(d->permissions, isDir, isLink);
    d->strOwner = item.user();
    d->strGroup = item.group();
    d->hasExtendedACL = item.ACL().isExtended() || item.defaultACL().isValid();

    if (items.count() > 1) {
        for (const VFileItem &other : items) {
            if (other == item) {
                continue;
            }
            if (!d->isIrregular) {
                d->isIrregular = hasIrregularPermissions(other.permissions(), other.isDir(), other.isLink());
            }
            d->hasExtendedACL = d->hasExtendedACL || other.hasExtendedACL();
            // permissions gathers the AND and partialPermissions the OR of the modes. With 0644
            // and 0755 they become 0644 and 0755, and the subtraction at the end leaves 0111 as
            // varying. An item equal to the AND so far can be skipped, since its bits are already
            // in the OR.
            if (other.permissions() != d->permissions) {
                d->permissions &= other.permissions();
                d->partialPermissions |= other.permissions();
            }
            if (other.user() != d->strOwner) {
                d->strOwner.clear();
            }
            if (other.group() != d->strGroup) {
                d->strGroup.clear();
            }
            hasDir = hasDir || other.isDir();
            isLink = isLink && other.isLink();
            isDir = isDir && other.isDir();
        }
    }

    // Links are tested before folders because an item can answer yes to both questions. The
    // links-only and folders-only pages need every item to be of that kind; one folder among other
    // items is enough for the mixed page.
    if (isLink) {
        d->pmode = PermissionsOnlyLinks;
    } else if (isDir) {
        d->pmode = PermissionsOnlyDirs;
    } else if (hasDir) {
        d->pmode = PermissionsMixed;
    } else {
        d->pmode = PermissionsOnlyFiles;
    }
    d->partialPermissions &= ~d->permissions;
    return hasDir;
}

void VFilePermissionsPropsPlugin::addAccessGroup(QVBoxLayout *box, bool hasDir, int itemCount)
{
    auto *gb = new QGroupBox(i18n("Access Permissions"), d->frame);
    box->addWidget(gb);
    auto *gl = new QGridLayout(gb);
    gl->setColumnStretch(1, 1);

    d->explanationLabel = new QLabel(gb);
    d->explanationLabel->setObjectName(QStringLiteral("explanationLabel"));
    // This text is also what applyChanges() shows as its error when the permissions cannot be
    // changed, so it must be set in each case where canChangePermissions is false.
    if (d->pmode == PermissionsOnlyLinks) {
        d->explanationLabel->setText(
            i18np("This file is a link and does not have permissions.", "All files are links and do not have permissions.", itemCount));
    } else if (!d->canChangePermissions) {
        d->explanationLabel->setText(i18n("Only the owner can change permissions."));
    }
    gl->addWidget(d->explanationLabel, 0, 0, 1, 2);

    const auto addCombo = [&](int row, const QString &label, const QString &help, const QString &name) {
        auto *l = new QLabel(label, gb);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gl->addWidget(l, row, 0);
        auto *combo = new QComboBox(gb);
        combo->setObjectName(name);
        l->setBuddy(combo);
        gl->addWidget(combo, row, 1);
        // activated is emitted for a choice by the user, not for setCurrentIndex(), so filling the
        // combos does not mark the page as changed. The check boxes use clicked for the same
        // reason.
        connect(combo, &QComboBox::activated, this, &VPropertiesDialogPlugin::changed);
        l->setWhatsThis(help);
        combo->setWhatsThis(help);
        return combo;
    };
    d->ownerPermCombo = addCombo(1, i18n("O&wner:"), i18n("Specifies the actions that the owner is allowed to do."), QStringLiteral("ownerPermCombo"));
    d->groupPermCombo
        = addCombo(2, i18n("Gro&up:"), i18n("Specifies the actions that the members of the group are allowed to do."), QStringLiteral("groupPermCombo"));
    d->othersPermCombo = addCombo(3, i18n("O&thers:"), i18n("Specifies the actions that all users, who are neither owner nor in the group, are allowed to do."),
        QStringLiteral("othersPermCombo"));

    if (d->pmode != PermissionsOnlyLinks) {
        // One box with two meanings: the sticky bit as soon as a folder is selected, the execute
        // bits when there are only files. refreshAccessControls() and computePermissionMasks()
        // make the same split through pmode, so the three must agree.
        d->extraCheckbox = new QCheckBox(hasDir ? i18n("Only own&er can rename and delete folder content") : i18n("Is &executable"), gb);
        d->extraCheckbox->setObjectName(QStringLiteral("extraCheckbox"));
        connect(d->extraCheckbox, &QAbstractButton::clicked, this, &VPropertiesDialogPlugin::changed);
        gl->addWidget(d->extraCheckbox, 4, 1);
        d->extraCheckbox->setWhatsThis(hasDir ? i18n("Enable this option to allow only the folder's owner to delete or rename the contained files and "
                                                     "folders. Other users can only add new files, which requires the 'Modify Content' permission.")
                                              : i18n("Enable this option to mark the file as executable. This only makes sense for programs and "
                                                     "scripts. It is required when you want to execute them."));
        gl->addItem(new QSpacerItem(0, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 0, 1, 3);
        d->advancedButton = new QPushButton(i18n("A&dvanced Permissions"), gb);
        d->advancedButton->setObjectName(QStringLiteral("advancedButton"));
        gl->addWidget(d->advancedButton, 6, 0, 1, 2, Qt::AlignRight);
        connect(d->advancedButton, &QAbstractButton::clicked, this, &VFilePermissionsPropsPlugin::slotShowAdvancedPermissions);
    }
}

void VFilePermissionsPropsPlugin::addOwnershipGroup(QVBoxLayout *box, const VUser &myself, bool isLocal, bool isMyFile)
{
    const bool isSuperUser = myself.isSuperUser();
    auto *gb = new QGroupBox(i18n("Ownership"), d->frame);
    box->addWidget(gb);
    auto *gl = new QGridLayout(gb);
    gl->addItem(new QSpacerItem(0, 10), 0, 0);
    gl->setColumnStretch(2, 10);

    // The permission-change job leaves links alone, their ownership included: no editors for them.
    const bool canChangeOwnership = isSuperUser && isLocal && d->pmode != PermissionsOnlyLinks;
    gl->addWidget(new QLabel(i18n("User:"), gb), 1, 0, Qt::AlignRight);
    if (canChangeOwnership) {
        d->usrEdit = new VLineEdit(gb);
        d->usrEdit->setObjectName(QStringLiteral("userEdit"));
        const QStringList names = VUser::allUserNames(1000);
        VCompletion *completion = d->usrEdit->completionObject();
        completion->setOrder(VCompletion::Sorted);
        completion->setItems(names);
        // Past a thousand names completing each key stroke is more nuisance than help.
        d->usrEdit->setCompletionMode(names.size() < 1000 ? VCompletion::CompletionAuto : VCompletion::CompletionNone);
        d->usrEdit->setText(d->strOwner);
        gl->addWidget(d->usrEdit, 1, 1);
        // Connected after setText(), so that showing the current owner does not count as a change.
        // The group editor below keeps the same order.
        connect(d->usrEdit, &QLineEdit::textChanged, this, &VPropertiesDialogPlugin::changed);
    } else {
        auto *l = new QLabel(d->strOwner, gb);
        l->setObjectName(QStringLiteral("userLabel"));
        l->setTextFormat(Qt::PlainText);
        gl->addWidget(l, 1, 1);
    }

    QStringList groupList = myself.groupNames();
    // When the items differ in group, strGroup is empty and an empty entry is added. It is the one
    // preselected, and leaving it there makes applyChanges() pass no group.
    if (!groupList.contains(d->strGroup)) {
        groupList.append(d->strGroup);
    }
    gl->addWidget(new QLabel(i18n("Group:"), gb), 2, 0, Qt::AlignRight);
    if (canChangeOwnership) {
        d->grpEdit = new VLineEdit(gb);
        d->grpEdit->setObjectName(QStringLiteral("groupEdit"));
        auto *completion = new VCompletion;
        completion->setParent(d->grpEdit);
        completion->setItems(groupList);
        d->grpEdit->setCompletionObject(completion);
        d->grpEdit->setCompletionMode(VCompletion::CompletionAuto);
        d->grpEdit->setText(d->strGroup);
        gl->addWidget(d->grpEdit, 2, 1);
        connect(d->grpEdit, &QLineEdit::textChanged, this, &VPropertiesDialogPlugin::changed);
    } else if (groupList.count() > 1 && isMyFile && isLocal && d->pmode != PermissionsOnlyLinks) {
        d->grpCombo = new QComboBox(gb);
        d->grpCombo->setObjectName(QStringLiteral("combogrouplist"));
        d->grpCombo->addItems(groupList);
        d->grpCombo->setCurrentIndex(int(groupList.indexOf(d->strGroup)));
        gl->addWidget(d->grpCombo, 2, 1);
        connect(d->grpCombo, &QComboBox::activated, this, &VPropertiesDialogPlugin::changed);
    } else {
        auto *l = new QLabel(d->strGroup, gb);
        l->setObjectName(QStringLiteral("groupLabel"));
        l->setTextFormat(Qt::PlainText);
        gl->addWidget(l, 2, 1);
    }
}

// One item that supports permissions is enough; an empty list gives false.
bool VFilePermissionsPropsPlugin::anyItemSupportsPermissions(const VFileItemList &items)
{
    for (const VFileItem &item : items) {
        if (VProtocolManager::supportsPermissions(item.url())) {
            return true;
        }
    }
    return false;
}

// Tells whether a mode falls outside what the simple controls can show. A regular folder class is
// 0, 5 or 7 and a regular file class 0, 4, 5, 6 or 7, with the execute bits of a file granted to
// each class that has access or to none. Links never count, as the page does not edit them.
bool VFilePermissionsPropsPlugin::hasIrregularPermissions(uint permissions, bool isDir, bool isLink)
{
    if (isLink) {
        return false;
    }
    // Set-user-ID and set-group-ID have no simple control, for files or for folders.
    if (permissions & 06000) {
        return true;
    }
    if (isDir) {
        for (int c = 0; c < 3; ++c) {
            const uint readEnter = s_classMask[c] & 0555;
            const uint bits = permissions & s_classMask[c];
            // A folder class with any access needs both read and enter. 0750 passes, while 0744 is
            // irregular because its group has 4 & 5 = 4 instead of 5. The sticky bit is not
            // tested, since the extra box shows it for folders.
            if (bits && (bits & readEnter) != readEnter) {
                return true;
            }
        }
        return false;
    }
    // For files the extra box stands for the execute bits, so a sticky file can only be shown by
    // the advanced dialog.
    if (permissions & 01000) {
        return true;
    }
    for (int c = 0; c < 3; ++c) {
        const uint bits = permissions & s_classMask[c];
        const uint read = s_classMask[c] & 0444;
        const uint write = s_classMask[c] & 0222;
        // Execute without read, such as 1 or 3, matches no level of the combos.
        if ((bits & s_classExec[c]) && !(bits & read)) {
            return true;
        }
        // Write alone matches no level either: 0620 is irregular because of its group.
        if (bits == write) {
            return true;
        }
    }
    // The single executable box speaks for every class with access, so these must agree. 0755 and
    // 0750 pass; 0754 is irregular because the others can read but not execute.
    if (permissions & 0111) {
        for (int c = 0; c < 3; ++c) {
            const uint bits = permissions & s_classMask[c];
            if (bits && !(bits & s_classExec[c])) {
                return true;
            }
        }
    }
    return false;
}

void VFilePermissionsPropsPlugin::fillAccessCombo(QComboBox *combo, int target, uint permissions, uint partial)
{
    combo->clear();
    // An empty combo has the current index -1, which computePermissionMasks() does not take for a
    // level.
    if (d->isIrregular) {
        return;
    }
    if (d->pmode == PermissionsOnlyLinks) {
        combo->addItem(i18n("Link"));
        combo->setCurrentIndex(0);
        return;
    }
    // Execute bits are left out of the comparison, so items differing only in them still show a
    // common level here. For files such a difference appears in the extra box.
    const uint mask = s_classMask[target] & 0666;
    for (int i = 0; i < 3; ++i) {
        combo->addItem(d->comboText(i));
    }
    // Index 3 is the place after the three levels. It is an entry only if "Varying" is added
    // below; without that entry the combo would have no selection.
    int index = 3;
    for (int i = 0; i < 3; ++i) {
        if ((permissions & mask) == (s_permissionsMasks[i] & mask)) {
            index = i;
            break;
        }
    }
    // Overrides a level found above: with group bits 4 and 6 the common part is 0040, which
    // matches level 1, but 0020 varies and no single level would be true for both items.
    if (partial & mask) {
        combo->addItem(i18n("Varying (No Change)"));
        index = 3;
    }
    combo->setCurrentIndex(index);
}

// The advanced button is deliberately not among these controls: it stays usable when an irregular
// mode or an extended ACL disables the simple ones.
void VFilePermissionsPropsPlugin::setAccessControlsEnabled(bool enable)
{
    d->ownerPermCombo->setEnabled(enable);
    d->groupPermCombo->setEnabled(enable);
    d->othersPermCombo->setEnabled(enable);
    if (d->extraCheckbox) {
        d->extraCheckbox->setEnabled(enable);
    }
    if (d->cbRecursive) {
        d->cbRecursive->setEnabled(enable);
    }
}

// Refills the controls from permissions, partialPermissions and isIrregular and records what they
// now show. Those three must be up to date before the call, and choices made in the controls are
// lost unless they were moved into pending first.
void VFilePermissionsPropsPlugin::refreshAccessControls()
{
    fillAccessCombo(d->ownerPermCombo, 0, d->permissions, d->partialPermissions);
    fillAccessCombo(d->groupPermCombo, 1, d->permissions, d->partialPermissions);
    fillAccessCombo(d->othersPermCombo, 2, d->permissions, d->partialPermissions);

    const bool allowed = d->canChangePermissions && !d->isIrregular && !d->hasExtendedACL;
    const bool advanced = d->isIrregular || d->hasExtendedACL;
    const bool several = properties->items().count() > 1;
    // Used only for pages with a folder, where extraCheckbox exists. Tristate is switched off
    // again in the second branch because an earlier fill may have left it on, and a click could
    // then reach the partly checked state.
    const auto setStickyBox = [this] {
        if (d->partialPermissions & 01000) {
            d->extraCheckbox->setTristate();
            d->extraCheckbox->setCheckState(Qt::PartiallyChecked);
        } else {
            d->extraCheckbox->setTristate(false);
            d->extraCheckbox->setChecked(d->permissions & 01000);
        }
    };

    switch (d->pmode) {
    case PermissionsOnlyFiles:
        setAccessControlsEnabled(allowed);
        // When the permissions cannot be changed, the explanation set by addAccessGroup() has to
        // stay, because applyChanges() repeats it.
        if (d->canChangePermissions) {
            d->explanationLabel->setText(
                advanced ? (several ? i18n("These files use advanced permissions.") : i18n("This file uses advanced permissions")) : QString());
        }
        if (d->partialPermissions & 0111) {
            d->extraCheckbox->setTristate();
            d->extraCheckbox->setCheckState(Qt::PartiallyChecked);
        } else {
            d->extraCheckbox->setTristate(false);
            d->extraCheckbox->setChecked(d->permissions & 0111);
        }
        break;
    case PermissionsOnlyDirs:
        setAccessControlsEnabled(allowed);
        if (d->cbRecursive) {
            // Widens what setAccessControlsEnabled() just did: with an extended ACL the combos are
            // disabled, yet the recursive box remains available, for instance to pass an owner or
            // group down the tree.
            d->cbRecursive->setEnabled(d->canChangePermissions && !d->isIrregular);
        }
        if (d->canChangePermissions) {
            d->explanationLabel->setText(
                advanced ? (several ? i18n("These folders use advanced permissions.") : i18n("This folder uses advanced permissions.")) : QString());
        }
        setStickyBox();
        break;
    case PermissionsOnlyLinks:
        setAccessControlsEnabled(false);
        break;
    case PermissionsMixed:
        setAccessControlsEnabled(allowed);
        if (d->canChangePermissions) {
            d->explanationLabel->setText(advanced ? i18n("These files use advanced permissions.") : QString());
        }
        setStickyBox();
        break;
    }

    // Taken after the fill is complete. From here on a control counts as changed only if it
    // differs from these values, so filling it a second time does not repeat an earlier choice.
    d->shownIndex[0] = d->ownerPermCombo->currentIndex();
    d->shownIndex[1] = d->groupPermCombo->currentIndex();
    d->shownIndex[2] = d->othersPermCombo->currentIndex();
    d->shownExtra = d->extraCheckbox ? d->extraCheckbox->checkState() : Qt::Unchecked;
}

// Builds the masks in two layers: pending holds what the advanced dialog settled, and on top of it
// come the moves of the combos and the extra box since the last fill. It changes no state, so both
// applyChanges() and the advanced dialog can ask for the current result.
VFilePermissionsPropsPlugin::Masks VFilePermissionsPropsPlugin::computePermissionMasks() const
{
    // Each item keeps every bit the user did not change: a class moves only when its combo was
    // moved, the extra box counts only when it was clicked. Files never take an execute bit
    // from a level meant for folders, only from their own executable box.
    Masks m = s_noChange;
    if (d->isIrregular) {
        return composed(d->pending, m);
    }
    const QComboBox *combos[3] = { d->ownerPermCombo, d->groupPermCombo, d->othersPermCombo };
    const Qt::CheckState extra = d->extraCheckbox ? d->extraCheckbox->checkState() : Qt::Unchecked;
    // A partly checked box stands for "leave as it is" and so never counts as a change, even if
    // the user cycled back to it.
    const bool extraChanged = d->extraCheckbox && extra != Qt::PartiallyChecked && extra != d->shownExtra;
    const bool files = d->pmode == PermissionsOnlyFiles;
    for (int c = 0; c < 3; ++c) {
        const int i = combos[c]->currentIndex();
        // Excludes -1, an empty combo, and 3, the "Varying" entry; neither names a level to apply.
        const bool hasLevel = i >= 0 && i <= 2;
        const uint mask = s_classMask[c];
        const uint exec = s_classExec[c];
        // Replaces an earlier decision about this class's execute bit, as both places below may
        // decide it in one pass. The last call wins.
        const auto setFileExec = [&m, exec](bool on) {
            m.andFile &= ~exec;
            m.orFile = on ? (m.orFile | exec) : (m.orFile & ~exec);
        };
        if (hasLevel && i != d->shownIndex[c]) {
            // Moving the group to level 1 gives value 0444 & 0070 = 0040. A folder gets 0040 |
            // 0010 = 0050 in place of its group bits, so 0700 becomes 0750; a file gets only 0040,
            // so 0600 becomes 0640.
            const uint value = s_permissionsMasks[i] & mask;
            // Any access to a folder includes entering it.
            m.andDir &= ~mask;
            m.orDir |= value | (i != 0 ? exec : 0);
            // Only read and write are replaced here, so a file keeps its execute bit unless one of
            // the branches below decides on it.
            m.andFile &= ~(mask & 0666);
            m.orFile |= value;
            // No access has to take the execute bit too; a class left with execute alone would be
            // irregular. For the other levels the class follows the executable box, unless that
            // box is undecided.
            if (i == 0) {
                setFileExec(false);
            } else if (files && extra != Qt::PartiallyChecked) {
                setFileExec(extra == Qt::Checked);
            }
        }
        // Unchecking removes execute from all three classes, while checking gives it only to those
        // with a known level of access. For 0640 the owner and the group gain it and the others do
        // not, which makes 0750.
        if (files && extraChanged) {
            if (extra == Qt::Unchecked) {
                setFileExec(false);
            } else if (i == 1 || i == 2) {
                setFileExec(true);
            }
        }
    }
    // Here the extra box means the sticky bit, so only the folder masks change and files in a
    // mixed selection keep their mode.
    if ((d->pmode == PermissionsOnlyDirs || d->pmode == PermissionsMixed) && extraChanged) {
        m.andDir &= ~01000u;
        if (extra == Qt::Checked) {
            m.orDir |= 01000;
        }
    }
    return composed(d->pending, m);
}

// Applies the page in a chain of jobs: first the files, then the folders, each started from the
// result of the one before. dirty is cleared and changesApplied() emitted once at the end of the
// chain, or at once when there is nothing to do.
void VFilePermissionsPropsPlugin::applyChanges()
{
    if (!d->canChangePermissions) {
        // The dialog stays open: say why, in the words the page already shows.
        VMessageBox::error(properties, d->explanationLabel->text());
        properties->abortApplying();
        return;
    }
    const Masks m = computePermissionMasks();

    // From here on an empty owner or group means that it is not to be changed.
    QString owner = d->usrEdit ? d->usrEdit->text() : QString();
    QString group;
    if (d->grpEdit) {
        group = d->grpEdit->text();
    } else if (d->grpCombo) {
        group = d->grpCombo->currentText();
    }
    const bool recursive = d->cbRecursive && d->cbRecursive->isChecked();
    // In a recursive run unchanged names are kept, because items further down may have another
    // owner or group than the chosen folders. Without recursion the same name would change nothing
    // and is dropped.
    if (!recursive) {
        if (owner == d->strOwner) {
            owner.clear();
        }
        if (group == d->strGroup) {
            group.clear();
        }
    }

    VFileItemList files;
    VFileItemList dirs;
    bool permissionChange = false;
    for (const VFileItem &item : properties->items()) {
        if (item.isDir()) {
            dirs.append(item);
        } else if (item.isFile()) {
            // Items that are neither folder nor file go into no list, so no job is started for
            // them.
            files.append(item);
        } else {
            continue;
        }
        permissionChange = permissionChange || newMode(m, item) != (item.permissions() & s_allBits);
    }
    // Below the folders, whatever their modes, any bit the user changed is a change.
    permissionChange = permissionChange || (recursive && !dirs.isEmpty() && m.andDir != s_allBits);

    if (owner.isEmpty() && group.isEmpty() && !recursive && !permissionChange) {
        setDirty(false);
        Q_EMIT changesApplied();
        return;
    }

    // What the folder step needs is taken now: later edits of the page do not change a running apply.
    QPointer<VFilePermissionsPropsPlugin> guard(this);
    // The jobs outlive this call, so the page may be gone when the last one ends. The guard turns
    // null then and nothing is touched.
    const auto finish = [guard] {
        if (guard) {
            guard->setDirty(false);
            Q_EMIT guard->changesApplied();
        }
    };
    const auto showError = [](VJob *job) {
        if (job->error() && job->uiDelegate()) {
            job->uiDelegate()->showErrorMessage();
        }
    };
    const auto startDirs = [guard, dirs, m, owner, group, recursive, finish, showError] {
        if (!guard) {
            return;
        }
        if (dirs.isEmpty()) {
            finish();
            return;
        }
        const auto startFolders
            = [guard, finish, showError](const VFileItemList &items, Masks masks, const QString &owner, const QString &group, bool recursive) {
                  // The job takes the bits to set and a mask of the bits to touch, so the AND mask
                  // is inverted: 07707 becomes 0070. Together with 0050 this replaces the group
                  // bits and leaves the others alone.
                  Vexa::ChmodJob *job = Vexa::chmod(items, int(masks.orDir), int(~masks.andDir & s_allBits), owner, group, recursive);
                  connect(job, &VJob::result, guard, [finish, showError](VJob *job) {
                      showError(job);
                      finish();
                  });
              };
        // The change of a whole tree reaches its files too: special bits set for the folders
        // stay with the chosen folders, so no file below becomes set-ID or sticky.
        const uint specialSet = recursive ? m.orDir & s_specialBits : 0;
        // Without special bits to set on a whole tree one job is enough. Otherwise two are needed:
        // one for the chosen folders alone, then one for the tree without those bits.
        if (!specialSet) {
            startFolders(dirs, m, owner, group, recursive);
            return;
        }
        // Owner and group are left empty here because the tree step that follows passes them, and
        // it covers the chosen folders too.
        Vexa::ChmodJob *job = Vexa::chmod(dirs, int(m.orDir), int(~m.andDir & s_allBits), QString(), QString(), false);
        connect(job, &VJob::result, guard, [guard, dirs, m, owner, group, specialSet, finish, showError, startFolders](VJob *job) {
            if (job->error()) {
                showError(job);
                finish();
                return;
            }
            // The folders as the first step left them, so that the tree step keeps their new bits.
            VFileItemList changed;
            for (const VFileItem &dir : dirs) {
                Vexa::UDSEntry entry = dir.entry();
                entry.replace(Vexa::UDSEntry::UDS_ACCESS, newMode(m, dir));
                changed.append(VFileItem(entry, dir.url()));
            }
            Masks below = m;
            // Makes the special bits untouched rather than cleared in the tree step. For a sticky
            // bit, andDir goes from 06777 back to 07777 and orDir loses 01000, so the job's mask
            // no longer contains that bit.
            below.andDir |= specialSet;
            below.orDir &= ~specialSet;
            startFolders(changed, below, owner, group, true);
        });
    };
    if (!files.isEmpty()) {
        Vexa::ChmodJob *job = Vexa::chmod(files, int(m.orFile), int(~m.andFile & s_allBits), owner, group, false);
        // The folders are started even if the files reported an error, once that error has been
        // shown. With the page as the context object, the chain ends here if the page is destroyed
        // first.
        connect(job, &VJob::result, this, [startDirs, showError](VJob *job) {
            showError(job);
            startDirs();
        });
    } else {
        startDirs();
    }
}

// Shows each of the twelve bits in a box of its own and, if accepted, folds the outcome into
// pending. The simple controls are then refilled from the new modes; cancelling leaves pending and
// the page as they were.
void VFilePermissionsPropsPlugin::slotShowAdvancedPermissions()
{
    const bool folderTexts = d->pmode == PermissionsOnlyDirs || d->pmode == PermissionsMixed;
    // The dialog is a child of the properties dialog and can be deleted with it while exec() runs
    // its own event loop, so a plain pointer could dangle afterwards.
    QPointer<QDialog> dlg = new QDialog(properties);
    dlg->setModal(true);
    dlg->setObjectName(QStringLiteral("advancedPermissionsDialog"));
    dlg->setWindowTitle(i18n("Advanced Permissions"));
    auto *vbox = new QVBoxLayout(dlg);
    auto *gb = new QGroupBox(i18n("Access Permissions"), dlg);
    vbox->addWidget(gb);
    auto *gl = new QGridLayout(gb);
    gl->addItem(new QSpacerItem(0, 10), 0, 0);

    const AdvancedTexts texts = advancedTexts(folderTexts);

    auto *classLabel = new QLabel(i18n("Class"), gb);
    gl->addWidget(classLabel, 1, 0);
    auto *specialLabel = new QLabel(i18n("Special"), gb);
    specialLabel->setWhatsThis(texts.specialHelp);
    gl->addWidget(specialLabel, 1, 4);
    classLabel->setFixedSize(classLabel->sizeHint() + QSize(15, 0));
    gl->addWidget(classLabel, 1, 3);
    const QString classTexts[3] = { i18n("User"), i18n("Group"), i18n("Others") };

    // The bits as the items would have them with what was chosen so far: set where all
    // have them, partly checked where only some do.
    const Masks before = computePermissionMasks();
    uint setBits = s_allBits;
    uint keepBits = 0;
    if (d->pmode != PermissionsOnlyLinks) {
        std::tie(setBits, keepBits) = commonAndVaryingBits(properties->items(), before);
    }

    QCheckBox *boxes[3][4];
    Qt::CheckState shown[3][4];
    const bool recursive = d->cbRecursive && d->cbRecursive->isChecked();
    for (int row = 0; row < 3; ++row) {
        gl->addWidget(new QLabel(classTexts[row], gb), row + 2, 0);
        for (int col = 0; col < 4; ++col) {
            const QString text = col < 3 ? texts.column[col] : texts.special[row];
            const QString help = col < 3 ? texts.columnHelp[col] : texts.specialBitHelp[row];
            const uint bit = s_bits[row][col];
            auto *cb = new QCheckBox(text, gb);
            // The name carries the bit in octal without leading zeros: the group's read bit 0040
            // is "bit40".
            cb->setObjectName(QStringLiteral("bit%1").arg(bit, 0, 8));
            cb->setWhatsThis(help);
            cb->setChecked(setBits & bit);
            if (keepBits & bit) {
                cb->setTristate();
                cb->setCheckState(Qt::PartiallyChecked);
            } else if (recursive) {
                cb->setTristate();
            }
            cb->setEnabled(d->canChangePermissions);
            gl->addWidget(cb, row + 2, col + 1);
            boxes[row][col] = cb;
            // Read back only after the partly checked state is set, because askedBits() compares
            // against what the user really saw first.
            shown[row][col] = cb->checkState();
        }
    }
    gl->setColumnStretch(6, 10);

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    connect(buttonBox, &QDialogButtonBox::accepted, dlg.data(), &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, dlg.data(), &QDialog::reject);
    vbox->addWidget(buttonBox);

    QPointer<VFilePermissionsPropsPlugin> guard(this);
    const int answer = dlg->exec();
    if (!guard || !dlg) {
        // The dialog or the page went away while the dialog ran.
        delete dlg.data();
        return;
    }
    if (answer == QDialog::Accepted) {
        // Replaces pending instead of adding to it: before already contains the old pending and
        // the moves of the combos up to the opening of the dialog.
        d->pending = composed(before, askedBits(boxes, shown, d->pmode == PermissionsMixed));
        bool irregular = false;
        // Judged anew from the modes the items would have, so the result can go either way:
        // setting a set-user-ID bit empties the combos, and removing the last odd bit brings them
        // back.
        for (const VFileItem &item : properties->items()) {
            irregular = irregular || hasIrregularPermissions(newMode(d->pending, item), item.isDir(), item.isLink());
        }
        d->isIrregular = irregular;
        std::tie(d->permissions, d->partialPermissions) = commonAndVaryingBits(properties->items(), d->pending);
        // Needs the values assigned just above, and it also resets the shown states. Without that
        // the combo moves now held in pending would be counted again by the next
        // computePermissionMasks().
        refreshAccessControls();
        Q_EMIT changed();
    }
    delete dlg.data();
}
