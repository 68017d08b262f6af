/*
    Helpers for the JSON metadata of plug-ins.
*/
#ifndef VJSONUTILS_H
#define VJSONUTILS_H

#include "vcoreaddons_export.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

namespace VJsonUtils {
/**
 * Reads @p key of @p jo in the current language: "Key[de_DE]", then
 * "Key[de]" for a German locale (QLocale()), else the plain "Key". Returns
 * @p defaultValue when none of them is present. Arrays come back as variant
 * lists, so toStringList() works on them.
 */
VCOREADDONS_EXPORT QVariant readTranslatedValue(const QJsonObject &jo, const QString &key, const QVariant &defaultValue = QVariant());

/// readTranslatedValue() for a string member; a member of another type gives @p defaultValue.
VCOREADDONS_EXPORT QString readTranslatedString(const QJsonObject &jo, const QString &key, const QString &defaultValue = QString());
} // namespace VJsonUtils

#endif
