/*
    What a dialog shows about a failed or questionable SSL connection.
*/
#ifndef VSSLERRORUIDATA_H
#define VSSLERRORUIDATA_H

#include "vexacore_export.h"

#include <QList>
#include <QSslError>

#include <memory>

QT_BEGIN_NAMESPACE
class QNetworkReply;
class QSslSocket;
QT_END_NAMESPACE
class VSslErrorUiDataPrivate;

/**
 * A snapshot of an SSL connection taken from a socket or a network reply:
 * the peer's certificate chain, the SSL errors, the peer's address and host,
 * the protocol and the cipher with its bits. Dialogs read it through
 * VSslErrorUiDataPrivate (vsslerroruidata_p.h).
 */
class VEXACORE_EXPORT VSslErrorUiData
{
public:
    /// Everything empty or 0.
    VSslErrorUiData();
    /// The state of @p socket now: its chain and handshake errors, its peer and its session cipher.
    explicit VSslErrorUiData(const QSslSocket *socket);
    /// The state of @p reply, with @p sslErrors as its errors.
    VSslErrorUiData(const QNetworkReply *reply, const QList<QSslError> &sslErrors);
    VSslErrorUiData(const VSslErrorUiData &other);
    VSslErrorUiData &operator=(const VSslErrorUiData &other);
    ~VSslErrorUiData();

private:
    friend class VSslErrorUiDataPrivate;
    std::unique_ptr<VSslErrorUiDataPrivate> const d;
};

#endif
