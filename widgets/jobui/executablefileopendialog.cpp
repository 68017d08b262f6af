/*
 * Asks whether a file is to be opened or executed and returns the answer as the dialog's result:
 * OpenFile, ExecuteFile, or QDialog::Rejected after "Cancel". The caller reads the checkbox
 * separately. The mode decides which buttons exist and what they return.
 */
#include "executablefileopendialog_p.h"

#include "vi18n.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Vexa {
ExecutableFileOpenDialog::ExecutableFileOpenDialog(Mode mode, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ExecutableFileOpenDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(i18n("What do you wish to do with this file?"), this));
    m_dontAskAgain = new QCheckBox(i18n("Do not ask again"), this);
    m_dontAskAgain->setObjectName(QStringLiteral("dontAskAgain"));
    layout->addWidget(m_dontAskAgain);

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton *cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    if (mode == OpenOrExecute) {
        auto *openButton = new QPushButton(QIcon::fromTheme(QStringLiteral("document-preview")), i18n("&Open"), this);
        openButton->setObjectName(QStringLiteral("openButton"));
        buttonBox->addButton(openButton, QDialogButtonBox::AcceptRole);
        connect(openButton, &QPushButton::clicked, this, [this] { done(OpenFile); });
    }
    auto *executeButton = new QPushButton(QIcon::fromTheme(QStringLiteral("system-run")), i18n("&Execute"), this);
    executeButton->setObjectName(QStringLiteral("executeButton"));
    buttonBox->addButton(executeButton, QDialogButtonBox::AcceptRole);
    // The button's label and its result can differ: in OpenAsExecute mode it is the only choice
    // besides "Cancel", reads "Execute" and returns OpenFile. In the other two modes it returns
    // ExecuteFile.
    connect(executeButton, &QPushButton::clicked, this, [this, mode] { done(mode == OpenAsExecute ? OpenFile : ExecuteFile); });
    layout->addWidget(buttonBox);
    // With the focus on "Cancel", a key pressed too early does not start the file.
    cancel->setFocus();
}

bool ExecutableFileOpenDialog::isDontAskAgainChecked() const
{
    return m_dontAskAgain->isChecked();
}
} // namespace Vexa
