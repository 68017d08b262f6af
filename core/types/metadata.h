/*
    The string map that travels between jobs and workers.
*/
#ifndef VEXA_METADATA_H
#define VEXA_METADATA_H

#include "vexacore_export.h"

#include <QMap>
#include <QMetaType>
#include <QString>

namespace Vexa {
/**
 * Keys and values a job and its worker exchange, ordered by key. It is a
 * plain string map on purpose: its data-stream and debug forms are those of
 * QMap<QString, QString>, which is how it travels in worker frames.
 */
class VEXACORE_EXPORT MetaData : public QMap<QString, QString>
{
public:
    MetaData() = default;
    MetaData(const QMap<QString, QString> &map)
        : QMap<QString, QString>(map)
    {
    }
    MetaData(QMap<QString, QString> &&map) noexcept
        : QMap<QString, QString>(std::move(map))
    {
    }
};
} // namespace Vexa

Q_DECLARE_METATYPE(Vexa::MetaData)

#endif
