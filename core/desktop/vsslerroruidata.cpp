/*
 * Takes a one-time copy of a connection's state into a private object owned by each instance, so
 * later changes to the socket or reply do not reach it. The socket or reply is read only during
 * construction and must not be null.
 */
#include "vsslerroruidata.h"
#include "vsslerroruidata_p.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

VSslErrorUiData::VSslErrorUiData()
    : d(new VSslErrorUiDataPrivate)
{
}

VSslErrorUiData::VSslErrorUiData(const QSslSocket *socket)
    : d(new VSslErrorUiDataPrivate)
{
    d->certificateChain = socket->peerCertificateChain();
    d->sslErrors = socket->sslHandshakeErrors();
    d->ip = socket->peerAddress().toString();
    d->host = socket->peerName();
    const QSslCipher cipher = socket->sessionCipher();
    // Before encryption is up the protocol stays empty, while the cipher fields are still filled;
    // a null cipher gives an empty name and 0 bits.
    if (socket->isEncrypted()) {
        d->sslProtocol = cipher.protocolString();
    }
    d->cipher = cipher.name();
    d->usedBits = cipher.usedBits();
    d->bits = cipher.supportedBits();
}

// The address stays empty here, since a reply offers none, and the errors come from the caller
// because the configuration does not carry them.
VSslErrorUiData::VSslErrorUiData(const QNetworkReply *reply, const QList<QSslError> &sslErrors)
    : d(new VSslErrorUiDataPrivate)
{
    const QSslConfiguration configuration = reply->sslConfiguration();
    d->certificateChain = configuration.peerCertificateChain();
    d->sslErrors = sslErrors;
    d->host = reply->request().url().host(QUrl::FullyDecoded);
    const QSslCipher cipher = configuration.sessionCipher();
    d->sslProtocol = cipher.protocolString();
    d->cipher = cipher.name();
    d->usedBits = cipher.usedBits();
    d->bits = cipher.supportedBits();
}

VSslErrorUiData::VSslErrorUiData(const VSslErrorUiData &other)
    : d(new VSslErrorUiDataPrivate(*other.d))
{
}

// Overwrites the fields in place, as the const pointer d cannot take a new object.
VSslErrorUiData &VSslErrorUiData::operator=(const VSslErrorUiData &other)
{
    *d = *other.d;
    return *this;
}

VSslErrorUiData::~VSslErrorUiData() = default;
