/*
    Whether a connection whose certificate failed validation may go on.
*/
#ifndef VEXA_SSLUI_H
#define VEXA_SSLUI_H

#include "vexawidgets_export.h"

#include <QFlags>

class VSslErrorUiData;

namespace Vexa {
namespace SslUi {
enum RulesStorageOption
{
    /// Consult the rule kept for the certificate and host before asking.
    RecallStoredRules = 1,
    /// Keep the user's acceptance as a rule.
    StoreNewRules = 2,
    RecallAndStoreRules = 3,
};
Q_DECLARE_FLAGS(RulesStorage, RulesStorageOption)

/**
 * Refuses at once what may never be ignored, else asks the user (who may
 * look at the certificates as often as wanted) and returns true when the
 * connection may go on. Runs nested event loops: call it on the GUI thread
 * from code that survives the deletion of whatever the loops may delete.
 */
VEXAWIDGETS_EXPORT bool askIgnoreSslErrors(const VSslErrorUiData &uiData, RulesStorage storedRules = RecallAndStoreRules);
} // namespace SslUi
} // namespace Vexa

Q_DECLARE_OPERATORS_FOR_FLAGS(Vexa::SslUi::RulesStorage)

#endif
