/*
 * Prompts for a single location and hands back the answer as a URL. Both constructors end in
 * init(), which builds the widgets as children of the dialog; after that, edits to the location
 * text decide whether OK can be pressed. getUrl() wraps a whole run: it shows the dialog modally,
 * reads selectedUrl(), deletes the dialog and records a valid result.
 */
#include "vurlrequesterdialog.h"

#include "vurlrequester.h"

#include "vi18n.h"
#include "vlineedit.h"

#include "vrecentdocument.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

class VUrlRequesterDialogPrivate
{
public:
    explicit VUrlRequesterDialogPrivate(VUrlRequesterDialog *parent)
        : q(parent)
    {
    }

    void init(const QUrl &url, const QString &text);
    void updateOkButton(const QString &text);

    VUrlRequesterDialog *const q;
    // Null until init() runs; the dialog owns both widgets as their Qt parent.
    VUrlRequester *urlRequester = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};

void VUrlRequesterDialogPrivate::init(const QUrl &url, const QString &text)
{
    auto *layout = new QVBoxLayout(q);

    auto *label = new QLabel(text, q);
    label->setObjectName(QStringLiteral("locationLabel"));
    label->setWordWrap(true);
    layout->addWidget(label);

    urlRequester = new VUrlRequester(url, q);
    urlRequester->setObjectName(QStringLiteral("urlRequester"));
    urlRequester->setMinimumWidth(urlRequester->sizeHint().width() * 3);
    layout->addWidget(urlRequester);
    urlRequester->setFocus(Qt::OtherFocusReason);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, q);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttonBox->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttonBox);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, q, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, q, &QDialog::reject);

    QObject::connect(urlRequester->lineEdit(), &QLineEdit::textChanged, q, [this](const QString &text) { updateOkButton(text); });
    // The requester got its URL before the connection existed, so the first state is set by hand:
    // an empty URL leaves OK disabled. This needs buttonBox to exist already.
    updateOkButton(url.toString());
}

void VUrlRequesterDialogPrivate::updateOkButton(const QString &text)
{
    // Only blankness counts: "  " disables OK, while "a b" enables it without a check that it
    // forms a valid URL.
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
}

VUrlRequesterDialog::VUrlRequesterDialog(const QUrl &url, QWidget *parent)
    : VUrlRequesterDialog(url, i18n("Location:"), parent)
{
}

VUrlRequesterDialog::VUrlRequesterDialog(const QUrl &url, const QString &text, QWidget *parent)
    : QDialog(parent)
    , d(std::make_unique<VUrlRequesterDialogPrivate>(this))
{
    d->init(url, text);
}

VUrlRequesterDialog::~VUrlRequesterDialog() = default;

QUrl VUrlRequesterDialog::selectedUrl() const
{
    // The result stays Rejected until OK is pressed, so asking earlier or after Cancel gives an
    // empty URL.
    return result() == QDialog::Accepted ? d->urlRequester->url() : QUrl();
}

VUrlRequester *VUrlRequesterDialog::urlRequester()
{
    return d->urlRequester;
}

QUrl VUrlRequesterDialog::getUrl(const QUrl &url, QWidget *parent, const QString &title)
{
    QPointer<VUrlRequesterDialog> dialog = new VUrlRequesterDialog(url, parent);
    dialog->setWindowTitle(title.isEmpty() ? i18nc("@title:window", "Open") : title);
    dialog->exec();
    // The parent may have been closed, and the dialog with it, meanwhile.
    if (!dialog) {
        return QUrl();
    }
    // Must come before the delete, which takes the requester holding the text with it.
    const QUrl chosen = dialog->selectedUrl();
    delete dialog.data();
    // A cancelled dialog returns an empty, hence invalid, URL and leaves the recent documents
    // untouched.
    if (chosen.isValid()) {
        VRecentDocument::add(chosen);
    }
    return chosen;
}
