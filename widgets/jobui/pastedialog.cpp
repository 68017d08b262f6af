/*
 * Builds a modal dialog that asks for a file name and a data format, and lets the caller read both
 * back. The OK button follows the name field, so an unusable name cannot be confirmed with it.
 */
#include "pastedialog.h"

#include "vi18n.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Vexa {
// The widgets are owned through their Qt parents, so the member pointers stay valid as long as the
// dialog does and need no deletion.
PasteDialog::PasteDialog(const QString &title, const QString &label, const QString &suggestedName, const QStringList &formats, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("pasteDialog"));
    setWindowTitle(title);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *frame = new QFrame(this);
    layout->addWidget(frame);
    auto *frameLayout = new QVBoxLayout(frame);

    m_label = new QLabel(label, frame);
    m_label->setObjectName(QStringLiteral("promptLabel"));
    m_label->setWordWrap(true);
    frameLayout->addWidget(m_label);

    m_lineEdit = new QLineEdit(suggestedName, frame);
    m_lineEdit->setObjectName(QStringLiteral("nameEdit"));
    frameLayout->addWidget(m_lineEdit);
    m_label->setBuddy(m_lineEdit);

    auto *formatLabel = new QLabel(i18n("Data format:"), frame);
    formatLabel->setObjectName(QStringLiteral("formatLabel"));
    frameLayout->addWidget(formatLabel);
    m_comboBox = new QComboBox(frame);
    m_comboBox->setObjectName(QStringLiteral("formatCombo"));
    // Entries keep the order of formats, which lets formatIndex() serve as an index into the
    // caller's own list.
    m_comboBox->addItems(formats);
    frameLayout->addWidget(m_comboBox);
    formatLabel->setBuddy(m_comboBox);
    frameLayout->addStretch();

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttonBox);
    // The name is one entry of the folder pasted into: "." and ".." name none of their own.
    QPushButton *okButton = buttonBox->button(QDialogButtonBox::Ok);
    // The button is captured by value because the lambda outlives this constructor.
    const auto judgeName
        = [okButton](const QString &name) { okButton->setEnabled(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")); };
    // With the button as context object, the connection ends when the button is destroyed.
    connect(m_lineEdit, &QLineEdit::textChanged, okButton, judgeName);
    // The suggested name was set before the connection existed, so it is judged once by hand; an
    // empty suggestion thus opens the dialog with OK disabled.
    judgeName(m_lineEdit->text());

    m_lineEdit->setFocus();
    setMinimumWidth(350);
}

PasteDialog::~PasteDialog() = default;

QString PasteDialog::enteredName() const
{
    return m_lineEdit->text();
}

int PasteDialog::formatIndex() const
{
    // This is -1 when the list of formats was empty, so callers must check the range before using
    // it.
    return m_comboBox->currentIndex();
}
} // namespace Vexa
