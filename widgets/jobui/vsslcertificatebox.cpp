#include "vsslcertificatebox.h"

#include "vi18n.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSslCertificate>

#include <array>

namespace {
struct Row
{
    const char *tagName;
    const char *tagText;
    const char *valueName;
    QSslCertificate::SubjectInfo field;
};

const std::array<Row, 6> rows = { {
    { "commonNameTag", I18N_NOOP("Common name:"), "commonName", QSslCertificate::CommonName },
    { "organizationTag", I18N_NOOP("Organization:"), "organization", QSslCertificate::Organization },
    { "organizationalUnitTag", I18N_NOOP("Organizational unit:"), "organizationalUnit", QSslCertificate::OrganizationalUnitName },
    { "countryTag", I18N_NOOP("Country:"), "country", QSslCertificate::CountryName },
    { "stateTag", I18N_NOOP("State:"), "state", QSslCertificate::StateOrProvinceName },
    { "cityTag", I18N_NOOP("City:"), "city", QSslCertificate::LocalityName },
} };
} // namespace

class VSslCertificateBoxPrivate
{
public:
    std::array<QLabel *, 6> values {};
};

VSslCertificateBox::VSslCertificateBox(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<VSslCertificateBoxPrivate>())
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("CertificateParty"));
    }
    resize(390, 214);
    auto *gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    auto *formLayout = new QFormLayout();
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setHorizontalSpacing(4);
    formLayout->setVerticalSpacing(0);
    formLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto *tag = new QLabel(i18n(rows[i].tagText), this);
        tag->setObjectName(QLatin1String(rows[i].tagName));
        tag->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The form's placeholder until a certificate is set.
        auto *value = new QLabel(QString::fromLatin1(rows[i].valueName), this);
        value->setObjectName(QLatin1String(rows[i].valueName));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        formLayout->addRow(tag, value);
        d->values[i] = value;
    }
    gridLayout->addLayout(formLayout, 0, 0);
    // Certificate fields are whatever the peer wrote into them: never markup.
    const QList<QLabel *> labels = findChildren<QLabel *>();
    for (QLabel *label : labels) {
        label->setTextFormat(Qt::PlainText);
    }
}

VSslCertificateBox::~VSslCertificateBox() = default;

void VSslCertificateBox::setCertificate(const QSslCertificate &cert, CertificateParty party)
{
    if (party != Subject && party != Issuer) {
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList values = party == Subject ? cert.subjectInfo(rows[i].field) : cert.issuerInfo(rows[i].field);
        d->values[i]->setText(values.join(QLatin1String(", ")));
    }
}

void VSslCertificateBox::clear()
{
    for (QLabel *value : d->values) {
        value->clear();
    }
}
