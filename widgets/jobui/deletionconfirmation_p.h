#ifndef VEXA_DELETIONCONFIRMATION_P_H
#define VEXA_DELETIONCONFIRMATION_P_H

#include "askuseractioninterface.h"

#include <QString>

namespace Vexa {
/**
 * Whether the user wants to be asked before a deletion of @p type, as the
 * "Confirmations" group of "vexarc" says (permanent deletions and emptying
 * the trash are asked about unless switched off, trashing only when switched
 * on). @p key gets the setting's name, which a "do not ask again" box of
 * the question stores.
 */
bool deletionNeedsConfirmation(AskUserActionInterface::DeletionType type, QString *key);
} // namespace Vexa

#endif
