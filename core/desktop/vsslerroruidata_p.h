#ifndef VSSLERRORUIDATA_P_H
#define VSSLERRORUIDATA_P_H

#include "vsslerroruidata.h"

#include <QSslCertificate>
#include <QString>

// The fields of VSslErrorUiData, for the dialogs that show them.
class VSslErrorUiDataPrivate
{
public:
    static const VSslErrorUiDataPrivate *get(const VSslErrorUiData *uiData)
    {
        return uiData->d.get();
    }

    QList<QSslCertificate> certificateChain;
    QList<QSslError> sslErrors;
    QString ip;
    QString host;
    QString sslProtocol;
    QString cipher;
    int usedBits = 0;
    int bits = 0;
};

#endif
