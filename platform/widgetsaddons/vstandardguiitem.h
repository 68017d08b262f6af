/*
    The faces of the buttons every dialog has.
*/
#ifndef VSTANDARDGUIITEM_H
#define VSTANDARDGUIITEM_H

#include "vguiitem.h"
#include "vwidgetsaddons_export.h"

namespace VStandardGuiItem {
/// "&OK", icon "dialog-ok".
VWIDGETSADDONS_EXPORT VGuiItem ok();
/// "&Cancel", icon "dialog-cancel".
VWIDGETSADDONS_EXPORT VGuiItem cancel();
/// "C&ontinue", icon "arrow-right".
VWIDGETSADDONS_EXPORT VGuiItem cont();
/// "&Overwrite", icon "document-save".
VWIDGETSADDONS_EXPORT VGuiItem overwrite();
/// "&Yes", icon "dialog-ok".
VWIDGETSADDONS_EXPORT VGuiItem yes();
/// "&No", icon "dialog-cancel".
VWIDGETSADDONS_EXPORT VGuiItem no();
/// "&Close", icon "window-close".
VWIDGETSADDONS_EXPORT VGuiItem close();
} // namespace VStandardGuiItem

#endif
