#include "skipdialog.h"

#include "vguiitem.h"
#include "vi18n.h"
#include "vstandardguiitem.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Vexa {
SkipDialog::SkipDialog(QWidget *parent, Vexa::SkipDialog_Options options, const QString &errorText)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("skipDialog"));
    setWindowTitle(i18n("Information"));

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(errorText, this);
    label->setObjectName(QStringLiteral("errorLabel"));
    label->setWordWrap(true);
    layout->addWidget(label);

    auto *buttonBox = new QDialogButtonBox(this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);

    const bool multi = options.testFlag(SkipOptionMultipleItems);
    const bool replace = options.testFlag(SkipOptionReplaceInvalidChars);
    const bool hideRetry = options.testFlag(SkipOptionHideRetry);

    if (replace) {
        QPushButton *button = buttonBox->addButton(i18n("Replace"), QDialogButtonBox::ActionRole);
        button->setObjectName(QStringLiteral("replaceButton"));
        connect(button, &QPushButton::clicked, this, [this] { done(AnswerReplace); });
        if (multi) {
            button = buttonBox->addButton(i18n("Replace All"), QDialogButtonBox::ActionRole);
            button->setObjectName(QStringLiteral("replaceAllButton"));
            connect(button, &QPushButton::clicked, this, [this] { done(AnswerReplaceAll); });
        }
    } else if (!hideRetry) {
        QPushButton *button = buttonBox->addButton(i18n("Retry"), QDialogButtonBox::ActionRole);
        button->setObjectName(QStringLiteral("retryButton"));
        connect(button, &QPushButton::clicked, this, &SkipDialog::retryPressed);
    }
    if (multi) {
        QPushButton *button = buttonBox->addButton(i18n("Skip"), QDialogButtonBox::ActionRole);
        button->setObjectName(QStringLiteral("skipButton"));
        connect(button, &QPushButton::clicked, this, &SkipDialog::skipPressed);
        button = buttonBox->addButton(i18n("Skip All"), QDialogButtonBox::ActionRole);
        button->setObjectName(QStringLiteral("skipAllButton"));
        connect(button, &QPushButton::clicked, this, &SkipDialog::autoSkipPressed);
    }
    QPushButton *cancel = buttonBox->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // With nothing to retry or skip the only answer is to acknowledge: it still cancels.
    VGuiItem::assign(cancel, hideRetry && !multi ? VStandardGuiItem::ok() : VStandardGuiItem::cancel());
    connect(buttonBox, &QDialogButtonBox::rejected, this, &SkipDialog::cancelPressed);

    resize(sizeHint());
}

SkipDialog::~SkipDialog() = default;

void SkipDialog::cancelPressed()
{
    done(AnswerCancel);
}

void SkipDialog::skipPressed()
{
    done(AnswerSkip);
}

void SkipDialog::autoSkipPressed()
{
    done(AnswerAutoSkip);
}

void SkipDialog::retryPressed()
{
    done(AnswerRetry);
}
} // namespace Vexa
