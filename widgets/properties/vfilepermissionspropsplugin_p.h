/*
    The Permissions page of the properties dialog.
*/
#ifndef VFILEPERMISSIONSPROPSPLUGIN_P_H
#define VFILEPERMISSIONSPROPSPLUGIN_P_H

#include "vexawidgets_export.h"
#include "vfileitem.h"
#include "vpropertiesdialogplugin.h"

#include <memory>

class QComboBox;
class QVBoxLayout;
class VUser;

namespace BrenvoPrivate {
class VFilePermissionsPropsPluginPrivate;

/**
 * Who may read, write and enter or run the items, in three coarse access
 * levels and an advanced dialog of the twelve bits, and their owner and
 * group. Applies through permission-change jobs: files first, then folders.
 */
class VFilePermissionsPropsPlugin : public VPropertiesDialogPlugin
{
    Q_OBJECT

public:
    enum PermissionsMode
    {
        PermissionsOnlyFiles = 0,
        PermissionsOnlyDirs = 1,
        PermissionsOnlyLinks = 2,
        PermissionsMixed = 3,
    };

    explicit VFilePermissionsPropsPlugin(VPropertiesDialog *dialog);
    ~VFilePermissionsPropsPlugin() override;

    void applyChanges() override;

    static bool anyItemSupportsPermissions(const VFileItemList &items);
    static bool hasIrregularPermissions(uint permissions, bool isDir, bool isLink);

    struct Masks
    {
        uint andFile;
        uint andDir;
        uint orFile;
        uint orDir;
    };
    /// What the user asked for so far, as (bits & and) | or: every bit the user did not change is kept.
    Masks computePermissionMasks() const;

Q_SIGNALS:
    void changesApplied();

private Q_SLOTS:
    void slotShowAdvancedPermissions();

private:
    /// Takes the common and varying bits, owner, group and page mode from @p items; true when some item is a folder.
    bool readItems(const VFileItemList &items);
    void addAccessGroup(QVBoxLayout *box, bool hasDir, int itemCount);
    void addOwnershipGroup(QVBoxLayout *box, const VUser &myself, bool isLocal, bool isMyFile);
    void fillAccessCombo(QComboBox *combo, int target, uint permissions, uint partial);
    void refreshAccessControls();
    void setAccessControlsEnabled(bool enable);

    std::unique_ptr<VFilePermissionsPropsPluginPrivate> const d;
};
} // namespace BrenvoPrivate

#endif
