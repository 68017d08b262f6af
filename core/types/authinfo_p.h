#ifndef VEXA_AUTHINFO_P_H
#define VEXA_AUTHINFO_P_H

#include "authinfo.h"

#include <QMap>

namespace Vexa {
class AuthInfoPrivate
{
public:
    // Ordered by name so that the stream form does not depend on insertion
    // order; QMap shares it between copies until one of them writes.
    QMap<QString, AuthInfo::ExtraField> extraFields;
};
} // namespace Vexa

#endif
