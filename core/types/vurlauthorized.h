/*
    Whether an action may lead from one URL to another.
*/
#ifndef VURLAUTHORIZED_H
#define VURLAUTHORIZED_H

#include "vexacore_export.h"

#include <QString>
#include <QUrl>

/**
 * Asks the configured URL restrictions whether @p action ("list", "open",
 * "redirect", ...) may lead from @p baseUrl to @p destUrl, by the protocol
 * classes of their schemes (an empty URL has an empty class).
 */
namespace VUrlAuthorized {
VEXACORE_EXPORT bool authorizeUrlAction(const QString &action, const QUrl &baseUrl, const QUrl &destUrl);
/// Allows @p action from exactly @p baseUrl to exactly @p destUrl from now on, unless it is allowed already.
VEXACORE_EXPORT void allowUrlAction(const QString &action, const QUrl &baseUrl, const QUrl &destUrl);
} // namespace VUrlAuthorized

#endif
