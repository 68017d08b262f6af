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
    /// The masks the page's controls ask for, as (bits & and) | or.
    Masks computePermissionMasks() const;

Q_SIGNALS:
    void changesApplied();

private Q_SLOTS:
    void slotShowAdvancedPermissions();

private:
    void fillAccessCombo(QComboBox *combo, int target, uint permissions, uint partial);
    void refreshAccessControls();
    void setAccessControlsEnabled(bool enable);

    std::unique_ptr<VFilePermissionsPropsPluginPrivate> const d;
};
} // namespace BrenvoPrivate

#endif
