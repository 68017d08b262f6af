/*
 * Builds the common button faces from a translated text and an icon name, afresh on each call. OK
 * and Yes share an icon, as do Cancel and No.
 */
#include "vstandardguiitem.h"

#include "vi18n.h"

VGuiItem VStandardGuiItem::ok()
{
    return VGuiItem(i18nc("@action:button", "&OK"), QStringLiteral("dialog-ok"));
}

VGuiItem VStandardGuiItem::cancel()
{
    return VGuiItem(i18nc("@action:button", "&Cancel"), QStringLiteral("dialog-cancel"));
}

VGuiItem VStandardGuiItem::cont()
{
    // The mnemonic is on the "o", as Cancel, which stands beside it in the continue boxes, uses
    // the "C".
    return VGuiItem(i18nc("@action:button", "C&ontinue"), QStringLiteral("arrow-right"));
}

VGuiItem VStandardGuiItem::overwrite()
{
    return VGuiItem(i18nc("@action:button", "&Overwrite"), QStringLiteral("document-save"), i18nc("@info:tooltip", "Overwrite the existing item"));
}

VGuiItem VStandardGuiItem::yes()
{
    return VGuiItem(i18nc("@action:button", "&Yes"), QStringLiteral("dialog-ok"));
}

VGuiItem VStandardGuiItem::no()
{
    return VGuiItem(i18nc("@action:button", "&No"), QStringLiteral("dialog-cancel"));
}

VGuiItem VStandardGuiItem::close()
{
    return VGuiItem(i18nc("@action:button", "&Close"), QStringLiteral("window-close"));
}
