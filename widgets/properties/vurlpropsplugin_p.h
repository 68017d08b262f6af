/*
    The URL page of the properties dialog, for link entries.
*/
#ifndef VURLPROPSPLUGIN_P_H
#define VURLPROPSPLUGIN_P_H

#include "vexawidgets_export.h"
#include "vpropertiesdialogplugin.h"

#include <memory>

class VFileItemList;

namespace BrenvoPrivate {
class VUrlPropsPluginPrivate;

/// The "URL" key of a local link desktop entry, in a URL requester; written back as a Link.
class VUrlPropsPlugin : public VPropertiesDialogPlugin
{
    Q_OBJECT

public:
    explicit VUrlPropsPlugin(VPropertiesDialog *dialog);
    ~VUrlPropsPlugin() override;

    void applyChanges() override;
    void setFileNameReadOnly(bool ro);

    static bool supports(const VFileItemList &items);

private:
    std::unique_ptr<VUrlPropsPluginPrivate> const d;
};
} // namespace BrenvoPrivate

#endif
