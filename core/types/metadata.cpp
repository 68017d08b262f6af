#include "metadata.h"

namespace Vexa {
namespace {
// Run by every constructor rather than at library load: a program that uses
// no other symbol of the library may not load it before it needs the type.
void registerMetaDataType()
{
    static const int id = qRegisterMetaType<MetaData>("Vexa::MetaData");
    Q_UNUSED(id);
}
} // namespace

MetaData::MetaData()
{
    registerMetaDataType();
}

MetaData::MetaData(const QMap<QString, QString> &map)
    : QMap<QString, QString>(map)
{
    registerMetaDataType();
}

MetaData::MetaData(QMap<QString, QString> &&map) noexcept
    : QMap<QString, QString>(std::move(map))
{
    registerMetaDataType();
}
} // namespace Vexa
