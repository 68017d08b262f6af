/*
    Restricting actions for a test, as an administrator would in the global
    settings.
*/
#ifndef VEXA_TESTS_ACTIONRESTRICTIONS_H
#define VEXA_TESTS_ACTIONRESTRICTIONS_H

#include "vauthorized.h"
#include "vconfig.h"
#include "vconfiggroup.h"

#include <QString>

namespace VexaTest {
/// Allows or refuses the action @p key ("shell_access", "action/openwith"...).
inline void setActionRestriction(const QString &key, bool allowed)
{
    VConfig config(QStringLiteral("vexaglobals"), VConfig::SimpleConfig);
    VConfigGroup group = config.group(QStringLiteral("Action Restrictions"));
    if (allowed) {
        group.deleteEntry(key);
    } else {
        group.writeEntry(key, false);
    }
    config.sync();
    VAuthorizedInternal::reloadRestrictions();
}
} // namespace VexaTest

#endif
