/*
    The subject or issuer fields of one certificate.
*/
#ifndef VSSLCERTIFICATEBOX_H
#define VSSLCERTIFICATEBOX_H

#include "vexawidgets_export.h"

#include <QWidget>

#include <memory>

QT_BEGIN_NAMESPACE
class QSslCertificate;
QT_END_NAMESPACE
class VSslCertificateBoxPrivate;

/// Common name, organisation, unit, country, state and city of a certificate's subject or issuer.
class VEXAWIDGETS_EXPORT VSslCertificateBox : public QWidget
{
    Q_OBJECT

public:
    enum CertificateParty
    {
        Subject = 0,
        Issuer = 1,
    };

    explicit VSslCertificateBox(QWidget *parent = nullptr);
    ~VSslCertificateBox() override;

    /// Each field's values joined with ", ".
    void setCertificate(const QSslCertificate &cert, CertificateParty party);
    void clear();

private:
    friend class VSslCertificateBoxPrivate;
    std::unique_ptr<VSslCertificateBoxPrivate> const d;
};

#endif
