#include "vsslinfodialog.h"

#include "vi18n.h"
#include "vsqueezedtextlabel.h"
#include "vsslcertificatebox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

class VSslInfoDialogPrivate
{
public:
    QList<QSslCertificate> certificateChain;
    QList<QList<QSslError::SslError>> certificateErrors;
    bool isMainPartEncrypted = true;
    bool auxPartsEncrypted = true;

    QLabel *encryptionIndicator = nullptr;
    QLabel *explanation = nullptr;
    VSqueezedTextLabel *address = nullptr;
    QLabel *ip = nullptr;
    QLabel *encryption = nullptr;
    QLabel *details = nullptr;
    QLabel *sslVersion = nullptr;
    QComboBox *certSelector = nullptr;
    QTabWidget *certParties = nullptr;
    QLabel *trusted = nullptr;
    QLabel *validityPeriod = nullptr;
    QLabel *serial = nullptr;
    QLabel *digest = nullptr;
    QLabel *sha1Digest = nullptr;
    VSslCertificateBox *subject = nullptr;
    VSslCertificateBox *issuer = nullptr;

    void updateWhichPartsEncrypted();
};

namespace {
QLabel *tagLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

template <typename Label> Label *valueLabel(const QString &name, QWidget *parent)
{
    // The form's placeholder until the information is set.
    auto *label = new Label(parent);
    label->setText(name);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString firstNonEmpty(const QSslCertificate &cert)
{
    for (const auto field : { QSslCertificate::CommonName, QSslCertificate::Organization, QSslCertificate::OrganizationalUnitName }) {
        const QString name = cert.subjectInfo(field).join(QLatin1String(", "));
        if (!name.isEmpty()) {
            return name;
        }
    }
    return QString();
}
} // namespace

VSslInfoDialog::VSslInfoDialog(QWidget *parent)
    : QDialog(parent)
    , d(std::make_unique<VSslInfoDialogPrivate>())
{
    setWindowTitle(i18n("Brenvo SSL Information"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("SslInfo"));
    body->resize(474, 510);
    auto *grid = new QGridLayout(body);
    grid->setObjectName(QStringLiteral("gridLayout"));

    d->encryptionIndicator = new QLabel(QStringLiteral("[padlock]"), body);
    d->encryptionIndicator->setObjectName(QStringLiteral("encryptionIndicator"));
    grid->addWidget(d->encryptionIndicator, 0, 0);
    d->explanation = valueLabel<QLabel>(QStringLiteral("explanation"), body);
    d->explanation->setWordWrap(true);
    grid->addWidget(d->explanation, 0, 1, 1, 2);

    grid->addWidget(tagLabel(QStringLiteral("addressTag"), i18nc("Web page address", "Address:"), body), 1, 0);
    d->address = valueLabel<VSqueezedTextLabel>(QStringLiteral("address"), body);
    grid->addWidget(d->address, 1, 1);

    // The plain rows: a right-aligned tag, then the value, over one column
    // or both; each tag is named after its value with "Tag" appended.
    struct Row
    {
        int row;
        QLabel *VSslInfoDialogPrivate::*value;
        const char *name;
        QString tag;
        int columns;
    };
    const Row rows[] = {
        { 2, &VSslInfoDialogPrivate::ip, "ip", i18n("IP address:"), 1 },
        { 3, &VSslInfoDialogPrivate::encryption, "encryption", i18n("Encryption:"), 2 },
        { 4, &VSslInfoDialogPrivate::details, "details", i18n("Details:"), 2 },
        { 5, &VSslInfoDialogPrivate::sslVersion, "sslVersion", i18n("SSL version:"), 1 },
        { 8, &VSslInfoDialogPrivate::trusted, "trusted", i18n("Trusted:"), 1 },
        { 9, &VSslInfoDialogPrivate::validityPeriod, "validityPeriod", i18n("Validity period:"), 2 },
        { 10, &VSslInfoDialogPrivate::serial, "serial", i18n("Serial number:"), 1 },
        { 11, &VSslInfoDialogPrivate::digest, "digest", i18n("MD5 digest:"), 1 },
        { 12, &VSslInfoDialogPrivate::sha1Digest, "sha1Digest", i18n("SHA1 digest:"), 1 },
    };
    for (const Row &row : rows) {
        const QString name = QString::fromLatin1(row.name);
        grid->addWidget(tagLabel(name + QLatin1String("Tag"), row.tag, body), row.row, 0);
        QLabel *value = valueLabel<QLabel>(name, body);
        (d.get()->*row.value) = value;
        grid->addWidget(value, row.row, 1, 1, row.columns);
    }
    d->digest->clear();

    grid->addWidget(tagLabel(QStringLiteral("certSelectorTag"), i18n("Certificate chain:"), body), 6, 0);
    d->certSelector = new QComboBox(body);
    d->certSelector->setObjectName(QStringLiteral("certSelector"));
    grid->addWidget(d->certSelector, 6, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 6, 2);

    d->certParties = new QTabWidget(body);
    d->certParties->setObjectName(QStringLiteral("certParties"));
    grid->addWidget(d->certParties, 7, 0, 1, 3);

    layout->addWidget(body);

    d->subject = new VSslCertificateBox(d->certParties);
    d->issuer = new VSslCertificateBox(d->certParties);
    d->certParties->addTab(d->subject, i18nc("The receiver of the SSL certificate", "Subject"));
    d->certParties->addTab(d->issuer, i18nc("The authority that issued the SSL certificate", "Issuer"));

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::close);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttonBox);

    // Connected once here: each setSslInfo refills the selector, and a
    // connection made there would show a certificate once more per call.
    connect(d->certSelector, &QComboBox::currentIndexChanged, this, &VSslInfoDialog::displayFromChain);

    d->updateWhichPartsEncrypted();
}

VSslInfoDialog::~VSslInfoDialog() = default;

void VSslInfoDialog::setMainPartEncrypted(bool mainEncrypted)
{
    d->isMainPartEncrypted = mainEncrypted;
    d->updateWhichPartsEncrypted();
}

void VSslInfoDialog::setAuxiliaryPartsEncrypted(bool auxEncrypted)
{
    d->auxPartsEncrypted = auxEncrypted;
    d->updateWhichPartsEncrypted();
}

void VSslInfoDialogPrivate::updateWhichPartsEncrypted()
{
    QString iconName;
    QString text;
    if (isMainPartEncrypted) {
        if (auxPartsEncrypted) {
            iconName = QStringLiteral("security-high");
            text = i18n("Current connection is secured with SSL.");
        } else {
            iconName = QStringLiteral("security-medium");
            text = i18n("The main part of this document is secured with SSL, but some parts are not.");
        }
    } else {
        if (auxPartsEncrypted) {
            iconName = QStringLiteral("security-medium");
            text = i18n("Some of this document is secured with SSL, but the main part is not.");
        } else {
            iconName = QStringLiteral("security-low");
            text = i18n("Current connection is not secured with SSL.");
        }
    }
    encryptionIndicator->setPixmap(QIcon::fromTheme(iconName).pixmap(22, 22));
    // What the picture stands for, also where the theme has no such icon.
    encryptionIndicator->setProperty("iconName", iconName);
    explanation->setText(text);
}

void VSslInfoDialog::setSslInfo(const QList<QSslCertificate> &certificateChain, const QString &ip, const QString &host, const QString &sslProtocol,
    const QString &cipher, int usedBits, int bits, const QList<QList<QSslError::SslError>> &validationErrors)
{
    // Cleared while the old chain is still there: the selector reports -1, which shows nothing.
    d->certSelector->clear();
    d->certificateChain = certificateChain;
    d->certificateErrors = validationErrors;
    if (d->certificateChain.isEmpty()) {
        d->certificateChain.append(QSslCertificate());
    }
    {
        const QSignalBlocker blocker(d->certSelector);
        for (const QSslCertificate &cert : certificateChain) {
            d->certSelector->addItem(firstNonEmpty(cert));
        }
    }
    d->certSelector->setEnabled(certificateChain.size() >= 2);
    displayFromChain(0);

    d->ip->setText(ip);
    d->address->setText(host);
    d->sslVersion->setText(sslProtocol);

    const QStringList cipherInfo = cipher.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (cipherInfo.size() >= 4) {
        d->encryption->setText(i18nc("%1, using %2 bits of a %3 bit key", "%1, %2 %3", cipherInfo[0],
            i18ncp("Part of: %1, using %2 bits of a %3 bit key", "using %1 bit", "using %1 bits", usedBits),
            i18ncp("Part of: %1, using %2 bits of a %3 bit key", "of a %1 bit key", "of a %1 bit key", bits)));
        d->details->setText(QStringLiteral("Auth = %1, Kx = %2, MAC = %3").arg(cipherInfo[1], cipherInfo[2], cipherInfo[3]));
    } else {
        d->encryption->clear();
        d->details->clear();
    }
}

void VSslInfoDialog::displayFromChain(int i)
{
    if (i < 0 || i >= d->certificateChain.size()) {
        return;
    }
    const QSslCertificate cert = d->certificateChain[i];

    if (i >= d->certificateErrors.size()) {
        // Nobody said how this certificate fared: claim neither trust nor distrust.
        d->trusted->clear();
    } else if (const QList<QSslError::SslError> &errors = d->certificateErrors[i]; !errors.isEmpty()) {
        QString trusted = i18nc("The certificate is not trusted", "NO, there were errors:");
        for (QSslError::SslError error : errors) {
            trusted += QLatin1Char('\n') + QSslError(error).errorString();
        }
        d->trusted->setText(trusted);
    } else {
        d->trusted->setText(i18nc("The certificate is trusted", "Yes"));
    }

    d->validityPeriod->setText(i18nc("%1 is the effective date of the certificate, %2 is the expiry date", "%1 to %2",
        cert.effectiveDate().toString(Qt::TextDate), cert.expiryDate().toString(Qt::TextDate)));
    d->serial->setText(QString::fromLatin1(cert.serialNumber()));
    d->digest->setText(QString::fromLatin1(cert.digest(QCryptographicHash::Md5).toHex()));
    d->sha1Digest->setText(QString::fromLatin1(cert.digest(QCryptographicHash::Sha1).toHex()));

    d->subject->setCertificate(cert, VSslCertificateBox::Subject);
    d->issuer->setCertificate(cert, VSslCertificateBox::Issuer);
}

QList<QList<QSslError::SslError>> VSslInfoDialog::certificateErrorsFromString(const QString &errorsString)
{
    const QStringList sl = errorsString.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    QList<QList<QSslError::SslError>> ret;
    ret.reserve(sl.size());
    for (const QString &s : sl) {
        QList<QSslError::SslError> certErrors;
        const QStringList sl2 = s.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        for (const QString &s2 : sl2) {
            bool didConvert = false;
            const int errorCode = s2.toInt(&didConvert);
            if (didConvert) {
                certErrors.append(QSslError::SslError(errorCode));
            }
        }
        ret.append(certErrors);
    }
    return ret;
}
