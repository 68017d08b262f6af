#ifndef VEXA_ERRORDETAIL_P_H
#define VEXA_ERRORDETAIL_P_H

#include <QString>
#include <QStringList>

class QUrl;

namespace Vexa {
// The three strings of Job::detailedErrorStrings for an error code and text:
// the error name, the short rich text and the long rich text.
QStringList renderErrorDetail(int errorCode, const QString &errorText, const QUrl *reqUrl);
} // namespace Vexa

#endif
