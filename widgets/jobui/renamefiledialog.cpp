#include "renamefiledialog.h"

#include "batchrenamejob.h"
#include "copyjob.h"
#include "fileundomanager.h"
#include "global.h"
#include "vi18n.h"
#include "vjobwidgets.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Vexa {
class RenameFileDialogPrivate
{
public:
    QList<QUrl> renamedItems;
    QLineEdit *lineEdit = nullptr;
    VFileItemList items;
    QSpinBox *spinBox = nullptr;
    QPushButton *okButton = nullptr;
    bool renameOneItem = false;
    bool allExtensionsDifferent = true;
};

RenameFileDialog::RenameFileDialog(const VFileItemList &items, QWidget *parent)
    : QDialog(parent)
    , d(new RenameFileDialogPrivate)
{
    setObjectName(QStringLiteral("renameFileDialog"));
    setMinimumWidth(320);
    d->items = items;
    d->renameOneItem = items.count() == 1;
    setWindowTitle(d->renameOneItem ? i18nc("@title:window", "Rename Item") : i18nc("@title:window", "Rename Items"));

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    auto *mainLayout = new QVBoxLayout(this);
    d->okButton = buttonBox->button(QDialogButtonBox::Ok);
    d->okButton->setObjectName(QStringLiteral("okButton"));
    d->okButton->setDefault(true);
    d->okButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    d->okButton->setText(i18nc("@action:button", "&Rename"));
    d->okButton->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok-apply")));
    buttonBox->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &RenameFileDialog::slotAccepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QObject::deleteLater);

    auto *page = new QWidget(this);
    mainLayout->addWidget(page);
    mainLayout->addWidget(buttonBox);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);

    const QMimeDatabase db;
    QString newName;
    auto *label = new QLabel(page);
    label->setObjectName(QStringLiteral("renameLabel"));
    label->setTextFormat(Qt::PlainText);
    if (d->renameOneItem) {
        newName = items.first().name();
        label->setText(xi18nc("@label:textbox", "Rename the item <filename>%1</filename> to:", newName));
    } else {
        newName = i18nc("This a template for new filenames, # is replaced by a number later, must be the end character", "New name #");
        label->setText(i18ncp("@label:textbox", "Rename the %1 selected item to:", "Rename the %1 selected items to:", items.count()));
    }
    label->setWordWrap(true);

    d->lineEdit = new QLineEdit(page);
    d->lineEdit->setObjectName(QStringLiteral("nameEdit"));
    connect(d->lineEdit, &QLineEdit::textChanged, this, &RenameFileDialog::slotTextChanged);
    d->lineEdit->setText(newName);
    int selectionLength = newName.length();
    if (!d->renameOneItem) {
        --selectionLength;
    } else if (!items.first().isDir()) {
        const QString extension = db.suffixForFileName(newName);
        if (!extension.isEmpty()) {
            selectionLength -= extension.length() + 1;
        }
    }
    d->lineEdit->setSelection(0, selectionLength);

    pageLayout->addWidget(label);
    pageLayout->addWidget(d->lineEdit);

    if (!d->renameOneItem) {
        QSet<QString> extensions;
        for (const VFileItem &item : items) {
            const QString extension = db.suffixForFileName(item.name());
            if (extensions.contains(extension)) {
                d->allExtensionsDifferent = false;
                break;
            }
            extensions.insert(extension);
        }

        auto *row = new QWidget(page);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *numberLabel = new QLabel(i18nc("@info", "# will be replaced by ascending numbers starting with:"), row);
        d->spinBox = new QSpinBox(row);
        d->spinBox->setObjectName(QStringLiteral("startNumberSpinBox"));
        d->spinBox->setMinimum(0);
        d->spinBox->setMaximum(1000000000);
        d->spinBox->setSingleStep(1);
        d->spinBox->setValue(1);
        d->spinBox->setDisplayIntegerBase(10);
        rowLayout->addWidget(numberLabel);
        rowLayout->addWidget(d->spinBox);
        pageLayout->addWidget(row);
    }
    // The proposal may be unusable as it stands (the unchanged name): judge it now.
    slotTextChanged(d->lineEdit->text());
    d->lineEdit->setFocus();
}

RenameFileDialog::~RenameFileDialog() = default;

void RenameFileDialog::slotAccepted()
{
    QWidget *widget = parentWidget();
    if (!widget) {
        widget = this;
    }
    const QList<QUrl> srcList = d->items.urlList();
    const QString newName = d->lineEdit->text();
    Vexa::Job *job = nullptr;
    FileUndoManager::CommandType commandType;
    if (d->renameOneItem) {
        const QUrl oldUrl = d->items.first().url();
        QUrl newUrl = oldUrl.adjusted(QUrl::RemoveFilename);
        newUrl.setPath(newUrl.path() + Vexa::encodeFileName(newName));
        d->renamedItems.append(newUrl);
        job = Vexa::moveAs(oldUrl, newUrl, HideProgress);
        commandType = FileUndoManager::Rename;
    } else {
        d->renamedItems.reserve(d->items.count());
        auto *batchJob = Vexa::batchRename(srcList, newName, d->spinBox->value(), QLatin1Char('#'));
        connect(batchJob, &BatchRenameJob::fileRenamed, this, &RenameFileDialog::slotFileRenamed);
        job = batchJob;
        commandType = FileUndoManager::BatchRename;
    }
    VJobWidgets::setWindow(job, widget);
    const QUrl parentUrl = srcList.first().adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    if (FileUndoManager *manager = FileUndoManager::self()) {
        manager->recordJob(commandType, srcList, parentUrl, job);
    }
    connect(job, &VJob::result, this, &RenameFileDialog::slotResult);
    connect(job, &VJob::result, this, &QObject::deleteLater);
    accept();
}

void RenameFileDialog::slotTextChanged(const QString &newName)
{
    bool enable = !newName.isEmpty() && newName != QLatin1String("..") && newName != QLatin1String(".");
    if (enable && d->renameOneItem) {
        // The unchanged name would move the item onto itself.
        enable = newName != d->items.first().name();
    }
    if (enable && !d->renameOneItem) {
        const int count = newName.count(QLatin1Char('#'));
        if (count == 0) {
            enable = d->allExtensionsDifferent;
        } else {
            const int first = newName.indexOf(QLatin1Char('#'));
            const int last = newName.lastIndexOf(QLatin1Char('#'));
            enable = count == last - first + 1;
        }
    }
    d->okButton->setEnabled(enable);
}

void RenameFileDialog::slotFileRenamed(const QUrl &oldUrl, const QUrl &newUrl)
{
    Q_UNUSED(oldUrl)
    d->renamedItems.append(newUrl);
}

void RenameFileDialog::slotResult(VJob *job)
{
    if (job->error()) {
        Q_EMIT error(job);
    } else {
        Q_EMIT renamingFinished(d->renamedItems);
    }
}
} // namespace Vexa
