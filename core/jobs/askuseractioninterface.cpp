/*
 * Defines the destructor where the private class is complete, as unique_ptr requires.
 */
#include "askuseractioninterface.h"

namespace Vexa {
class AskUserActionInterfacePrivate
{
};

AskUserActionInterface::AskUserActionInterface(QObject *parent)
    : QObject(parent)
{
}

AskUserActionInterface::~AskUserActionInterface() = default;
} // namespace Vexa
