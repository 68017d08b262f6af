#include "deletionconfirmation_p.h"

#include "vconfiggroup.h"
#include "vsharedconfig.h"

#include <QStandardPaths>

namespace Vexa {
bool deletionNeedsConfirmation(AskUserActionInterface::DeletionType type, QString *key)
{
    bool ask = true;
    switch (type) {
    case AskUserActionInterface::Delete:
    case AskUserActionInterface::DeleteInsteadOfTrash:
        *key = QStringLiteral("ConfirmDelete");
        break;
    case AskUserActionInterface::Trash:
        *key = QStringLiteral("ConfirmTrash");
        ask = false;
        break;
    case AskUserActionInterface::EmptyTrash:
        *key = QStringLiteral("ConfirmEmptyTrash");
        break;
    }
    const VSharedConfig::Ptr config = VSharedConfig::openConfig(QStringLiteral("vexarc"), VConfig::CascadeConfig, QStandardPaths::GenericConfigLocation);
    return VConfigGroup(config, QStringLiteral("Confirmations")).readEntry(*key, ask);
}
} // namespace Vexa
