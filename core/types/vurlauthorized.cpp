/*
 * Adds the protocol classes of both URLs' schemes to the question and leaves the decision to
 * VAuthorizedInternal.
 */
#include "vurlauthorized.h"

#include "vauthorized.h"
#include "vprotocolinfo.h"

namespace {
QString protocolClassOf(const QUrl &url)
{
    return url.isEmpty() ? QString() : VProtocolInfo::protocolClass(url.scheme());
}
} // namespace

namespace VUrlAuthorized {
bool authorizeUrlAction(const QString &action, const QUrl &baseUrl, const QUrl &destUrl)
{
    return VAuthorizedInternal::authorizeUrlAction(action, baseUrl, destUrl, protocolClassOf(baseUrl), protocolClassOf(destUrl));
}

void allowUrlAction(const QString &action, const QUrl &baseUrl, const QUrl &destUrl)
{
    // The check takes the classes into account, while the rule added below names just the two
    // URLs.
    if (authorizeUrlAction(action, baseUrl, destUrl)) {
        return;
    }
    VAuthorizedInternal::allowUrlAction(action, baseUrl, destUrl);
}
} // namespace VUrlAuthorized
