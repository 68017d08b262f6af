#include "metadata.h"

// Queued connections that name the type as a string (old-style connects,
// invokeMethod) need it registered before the first emission.
static void registerMetaDataType()
{
    qRegisterMetaType<Vexa::MetaData>("Vexa::MetaData");
}
Q_CONSTRUCTOR_FUNCTION(registerMetaDataType)
