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
 *
 * The constructors live in the library and register the type under the
 * name "Vexa::MetaData", so queued connections and invocations that name it
 * as a string find it once any map has been made.
 */
class VEXACORE_EXPORT MetaData : public QMap<QString, QString>
{
public:
    MetaData();
    MetaData(const QMap<QString, QString> &map);
    MetaData(QMap<QString, QString> &&map) noexcept;
};
} // namespace Vexa

Q_DECLARE_METATYPE(Vexa::MetaData)

#endif
