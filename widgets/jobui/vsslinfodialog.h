/*
    The security of a connection: encryption, cipher, protocol and the
    peer's certificates with their validation errors.
*/
#ifndef VSSLINFODIALOG_H
#define VSSLINFODIALOG_H

#include "vexawidgets_export.h"

#include <QDialog>
#include <QList>
#include <QSslCertificate>
#include <QSslError>

#include <memory>

class VSslInfoDialogPrivate;

/**
 * Deletes itself when closed: a caller that runs it with exec() must not
 * touch it afterwards.
 */
class VEXAWIDGETS_EXPORT VSslInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VSslInfoDialog(QWidget *parent = nullptr);
    ~VSslInfoDialog() override;

    void setMainPartEncrypted(bool);
    void setAuxiliaryPartsEncrypted(bool);

    /**
     * @p certificateChain starts with the peer's own certificate;
     * @p validationErrors holds the errors of each certificate, in the
     * same order. @p cipher is the cipher name, then its authentication,
     * key exchange and message authentication methods, one per line.
     */
    void setSslInfo(const QList<QSslCertificate> &certificateChain, const QString &ip, const QString &host, const QString &sslProtocol, const QString &cipher,
        int usedBits, int bits, const QList<QList<QSslError::SslError>> &validationErrors);

    /// Reads the form workers send errors in: a line per certificate, the error codes of a line separated by tabs.
    static QList<QList<QSslError::SslError>> certificateErrorsFromString(const QString &errorsString);

private Q_SLOTS:
    void displayFromChain(int);

private:
    std::unique_ptr<VSslInfoDialogPrivate> const d;
};

#endif
