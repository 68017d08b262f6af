/*
    The long explanation of an error, for error dialogs.
*/
#ifndef VEXA_ERRORDETAIL_H
#define VEXA_ERRORDETAIL_H

#include "vexacore_export.h"

#include <QByteArray>
#include <QString>

QT_BEGIN_NAMESPACE
class QUrl;
QT_END_NAMESPACE

/**
 * Where a user finds programs for protocols this computer does not support;
 * the explanation of an unsupported protocol points there. A distribution may
 * define its own before building.
 */
#ifndef VEXA_ADDON_STORE_ADDRESS
#define VEXA_ADDON_STORE_ADDRESS "https://store.vexa-project.org"
#endif

namespace Vexa {
/**
 * The explanation of @p errorCode with @p errorText, for the request of
 * @p reqUrl (may be null), written with a QDataStream of the default version:
 * error name (QString, plain text, may be empty), technical name (QString,
 * plain text, usually empty), description (QString, rich text), causes and
 * solutions (QStringList each, rich text).
 *
 * Whatever comes from outside (the error text, the URL and its parts) is
 * HTML-escaped where it goes into rich text, and URLs never show a password.
 * @p method is accepted for symmetry with the request and not used.
 */
VEXACORE_EXPORT QByteArray rawErrorDetail(int errorCode, const QString &errorText, const QUrl *reqUrl = nullptr, int method = -1);
} // namespace Vexa

#endif
