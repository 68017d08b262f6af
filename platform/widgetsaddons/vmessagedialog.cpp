/*
 * Creates every part a message may need at construction and keeps the optional ones hidden until a
 * setter gives them content. The type decides which buttons exist; later code mostly tests the
 * button pointers for null instead of asking the type again. A click ends the dialog through
 * done() with a ButtonType code, and reject() gives Escape and closing a code from the same set.
 * The button box's own accepted() and rejected() signals are left unconnected, so a click finishes
 * the dialog once, with its own code.
 */
#include "vmessagedialog.h"

#include "vi18n.h"
#include "vstandardguiitem.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

class VMessageDialogPrivate
{
public:
    // Set first in the constructor, because the helpers below and the choice of buttons read it.
    VMessageDialog::Type type;
    QLabel *iconLabel = nullptr;
    QLabel *messageLabel = nullptr;
    QListWidget *itemList = nullptr;
    QPushButton *detailsButton = nullptr;
    QTextBrowser *details = nullptr;
    QCheckBox *dontAskAgain = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    // Null for a button the type does not have: ok is set only for Information and Error, where
    // the other three stay null, and secondary is also null for WarningContinueCancel.
    QPushButton *primary = nullptr;
    QPushButton *secondary = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *ok = nullptr;

    // QuestionTwoActions and WarningTwoActions get no cancel button, yet reject() still answers
    // Cancel for them.
    bool hasCancel() const
    {
        return type == VMessageDialog::QuestionTwoActionsCancel || type == VMessageDialog::WarningTwoActionsCancel
            || type == VMessageDialog::WarningContinueCancel;
    }
    bool isSingleButton() const
    {
        return type == VMessageDialog::Information || type == VMessageDialog::Error;
    }
    QString defaultCaption() const
    {
        switch (type) {
        case VMessageDialog::QuestionTwoActions:
        case VMessageDialog::QuestionTwoActionsCancel:
            return i18nc("@title:window", "Question");
        case VMessageDialog::WarningTwoActions:
        case VMessageDialog::WarningTwoActionsCancel:
        case VMessageDialog::WarningContinueCancel:
            return i18nc("@title:window", "Warning");
        case VMessageDialog::Information:
            return i18nc("@title:window", "Information");
        case VMessageDialog::Error:
            return i18nc("@title:window", "Error");
        }
        return QString();
    }
    QIcon defaultIcon() const
    {
        switch (type) {
        case VMessageDialog::QuestionTwoActions:
        case VMessageDialog::QuestionTwoActionsCancel:
            return QIcon::fromTheme(QStringLiteral("dialog-question"));
        case VMessageDialog::Information:
            return QIcon::fromTheme(QStringLiteral("dialog-information"));
        case VMessageDialog::Error:
            return QIcon::fromTheme(QStringLiteral("dialog-error"));
        default:
            return QIcon::fromTheme(QStringLiteral("dialog-warning"));
        }
    }
};

VMessageDialog::VMessageDialog(Type type, const QString &text, QWidget *parent)
    : QDialog(parent)
    , d(std::make_unique<VMessageDialogPrivate>())
{
    d->type = type;
    setObjectName(QStringLiteral("messageDialog"));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    d->iconLabel = new QLabel(this);
    d->iconLabel->setObjectName(QStringLiteral("iconLabel"));
    d->iconLabel->setAlignment(Qt::AlignTop);
    top->addWidget(d->iconLabel);
    d->messageLabel = new QLabel(text, this);
    d->messageLabel->setObjectName(QStringLiteral("messageLabel"));
    d->messageLabel->setWordWrap(true);
    d->messageLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // A wrapped label asks for little width; a message reads better in lines of some length.
    d->messageLabel->setMinimumWidth(fontMetrics().averageCharWidth() * 45);
    top->addWidget(d->messageLabel, 1);
    layout->addLayout(top);

    d->itemList = new QListWidget(this);
    d->itemList->setObjectName(QStringLiteral("itemList"));
    // Hidden explicitly, since showing the dialog would otherwise show this child too; the same
    // holds for the other optional parts below.
    d->itemList->hide();
    layout->addWidget(d->itemList);

    d->detailsButton = new QPushButton(i18nc("@action:button", "&Details"), this);
    d->detailsButton->setObjectName(QStringLiteral("detailsButton"));
    d->detailsButton->setCheckable(true);
    d->detailsButton->hide();
    d->details = new QTextBrowser(this);
    d->details->setObjectName(QStringLiteral("detailsText"));
    d->details->hide();
    connect(d->detailsButton, &QPushButton::toggled, d->details, &QWidget::setVisible);
    layout->addWidget(d->detailsButton, 0, Qt::AlignLeft);
    layout->addWidget(d->details);

    d->dontAskAgain = new QCheckBox(this);
    d->dontAskAgain->setObjectName(QStringLiteral("dontAskAgainCheckBox"));
    d->dontAskAgain->hide();
    layout->addWidget(d->dontAskAgain);

    d->buttonBox = new QDialogButtonBox(this);
    d->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(d->buttonBox);
    if (d->isSingleButton()) {
        d->ok = d->buttonBox->addButton(QDialogButtonBox::Ok);
        d->ok->setObjectName(QStringLiteral("okButton"));
        VGuiItem::assign(d->ok, VStandardGuiItem::ok());
        connect(d->ok, &QPushButton::clicked, this, [this] { done(Ok); });
    } else {
        // Made without a text: the setButtons() call at the end of this branch supplies the faces,
        // so it has to follow the creation of all the buttons.
        d->primary = d->buttonBox->addButton(QString(), QDialogButtonBox::AcceptRole);
        d->primary->setObjectName(QStringLiteral("primaryButton"));
        connect(d->primary, &QPushButton::clicked, this, [this] { done(PrimaryAction); });
        if (type != WarningContinueCancel) {
            d->secondary = d->buttonBox->addButton(QString(), QDialogButtonBox::RejectRole);
            d->secondary->setObjectName(QStringLiteral("secondaryButton"));
            connect(d->secondary, &QPushButton::clicked, this, [this] { done(SecondaryAction); });
        }
        if (d->hasCancel()) {
            d->cancel = d->buttonBox->addButton(QDialogButtonBox::Cancel);
            d->cancel->setObjectName(QStringLiteral("cancelButton"));
            connect(d->cancel, &QPushButton::clicked, this, [this] { done(Cancel); });
        }
        setButtons();
    }
    // The empty caption and the null icon select the type's own, so the dialog is complete even if
    // no setter is called.
    setCaption(QString());
    setIcon(QIcon());
}

VMessageDialog::~VMessageDialog() = default;

VMessageDialog::Type VMessageDialog::type() const
{
    return d->type;
}

QString VMessageDialog::text() const
{
    return d->messageLabel->text();
}

void VMessageDialog::setCaption(const QString &caption)
{
    setWindowTitle(caption.isEmpty() ? d->defaultCaption() : caption);
}

void VMessageDialog::setIcon(const QIcon &icon)
{
    const QIcon shown = icon.isNull() ? d->defaultIcon() : icon;
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    d->iconLabel->setPixmap(shown.pixmap(size, size));
    // If the theme lacks the default icon as well, the label is hidden and takes no room beside
    // the text.
    d->iconLabel->setVisible(!shown.isNull());
}

// Each call sets all the buttons that exist, so an item left out brings its default back: passing
// only a primary action after an earlier call with two turns the secondary button into "No" again.
// An item with an icon but no text counts as left out.
void VMessageDialog::setButtons(const VGuiItem &primaryAction, const VGuiItem &secondaryAction, const VGuiItem &cancelAction)
{
    if (d->primary) {
        const VGuiItem fallback = d->type == WarningContinueCancel ? VStandardGuiItem::cont() : VStandardGuiItem::yes();
        VGuiItem::assign(d->primary, primaryAction.text().isEmpty() ? fallback : primaryAction);
    }
    if (d->secondary) {
        VGuiItem::assign(d->secondary, secondaryAction.text().isEmpty() ? VStandardGuiItem::no() : secondaryAction);
    }
    if (d->cancel) {
        VGuiItem::assign(d->cancel, cancelAction.text().isEmpty() ? VStandardGuiItem::cancel() : cancelAction);
    }
}

void VMessageDialog::setDetails(const QString &details)
{
    d->details->setPlainText(details);
    d->detailsButton->setVisible(!details.isEmpty());
    // Unchecking emits toggled(false), which folds the text browser; hiding the button alone would
    // leave an unfolded browser on view.
    if (details.isEmpty()) {
        d->detailsButton->setChecked(false);
    }
}

void VMessageDialog::setDontAskAgainText(const QString &text)
{
    d->dontAskAgain->setText(text);
    d->dontAskAgain->setVisible(!text.isEmpty());
}

void VMessageDialog::setDontAskAgainChecked(bool checked)
{
    d->dontAskAgain->setChecked(checked);
}

bool VMessageDialog::isDontAskAgainChecked() const
{
    // Judged by the label's text and not by visibility, because the box is no longer visible once
    // the dialog has closed and the answer is read. A tick left on a box whose text was emptied
    // does not count.
    return !d->dontAskAgain->text().isEmpty() && d->dontAskAgain->isChecked();
}

void VMessageDialog::setListWidgetItems(const QStringList &items)
{
    d->itemList->clear();
    d->itemList->addItems(items);
    int widest = 0;
    for (const QString &item : items) {
        widest = qMax(widest, d->itemList->fontMetrics().horizontalAdvance(item));
    }
    const int cap = fontMetrics().averageCharWidth() * 90;
    // Room for the longest item, a scroll bar and the frame, up to 90 average characters. With a
    // scroll bar of 16, a frame of 1 and characters of 7 pixels, a widest item of 300 gives 300 +
    // 16 + 4 = 320; one of 900 gives 920 and is held to 630.
    d->itemList->setMinimumWidth(qMin(widest + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4 * d->itemList->frameWidth(), cap));
    d->itemList->setVisible(!items.isEmpty());
}

void VMessageDialog::setOpenExternalLinks(bool open)
{
    d->messageLabel->setOpenExternalLinks(open);
}

void VMessageDialog::setDangerous(bool dangerous)
{
    // For WarningTwoActions the safe button is the secondary one, as there is no cancel;
    // Information and Error have neither and fall through to OK. Passing false picks the primary
    // button, which undoes an earlier true.
    QPushButton *safe = d->cancel ? d->cancel : d->secondary;
    QPushButton *target = dangerous && safe ? safe : (d->primary ? d->primary : d->ok);
    if (target) {
        target->setDefault(true);
        target->setFocus();
    }
}

// QDialog calls this for Escape and for closing the window. Its own version would finish with 0,
// which is not a ButtonType, so callers of finished() would get a code they do not know.
void VMessageDialog::reject()
{
    done(d->isSingleButton() ? Ok : Cancel);
}
