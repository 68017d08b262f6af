/*
    A dialog to pick MIME types from the MIME database.
*/
#include "vmimetypechooser.h"

#include "vi18n.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds the widgets from top to bottom, fills the list once and leaves later changes of what is
// visible to the filter.
VMimeTypeChooserDialog::VMimeTypeChooserDialog(const QString &title, const QString &text, const QStringList &selectedMimeTypes, const QString &defaultGroup,
    const QStringList &groupsToShow, int visuals, QWidget *parent)
    : QDialog(parent)
{
    Q_UNUSED(defaultGroup)
    setObjectName(QStringLiteral("VMimeTypeChooserDialog"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    if (!text.isEmpty()) {
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filterEdit"));
    m_filter->setPlaceholderText(i18n("Search for file type or filename pattern..."));
    layout->addWidget(m_filter);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("mimeTypeList"));
    // Every entry is a top-level item, so there are no branches to expand.
    m_list->setRootIsDecorated(false);
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    fill(selectedMimeTypes, groupsToShow, visuals);
    // Filtering only hides rows. Check states stay, so a checked type that is hidden is still part
    // of the result.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &filter) {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = m_list->topLevelItem(i);
            // What columns 1 and 2 hold depends on the visuals passed to fill(). A column that was
            // not filled has empty text, which cannot contain a non-empty filter.
            const bool match = filter.isEmpty() || item->text(0).contains(filter, Qt::CaseInsensitive) || item->text(1).contains(filter, Qt::CaseInsensitive)
                || item->text(2).contains(filter, Qt::CaseInsensitive);
            item->setHidden(!match);
        }
    });
}

// The empty group list means no restriction in fill(), so types of every group are listed.
VMimeTypeChooserDialog::VMimeTypeChooserDialog(
    const QString &title, const QString &text, const QStringList &selectedMimeTypes, const QString &defaultGroup, QWidget *parent)
    : VMimeTypeChooserDialog(title, text, selectedMimeTypes, defaultGroup, {}, Comments | Patterns | EditButton, parent)
{
}

VMimeTypeChooserDialog::~VMimeTypeChooserDialog() = default;

// Adds one checkable row per type. Rows are appended without clearing the list, so this is meant
// to run once, from the constructor.
void VMimeTypeChooserDialog::fill(const QStringList &selected, const QStringList &groups, int visuals)
{
    QStringList headers { i18n("Mime Type") };
    if (visuals & Comments) {
        headers << i18n("Comment");
    }
    if (visuals & Patterns) {
        headers << i18n("Patterns");
    }
    m_list->setHeaderLabels(headers);
    QList<QMimeType> types = QMimeDatabase().allMimeTypes();
    // The database promises no order for its types. Sorting by name here also fixes the order in
    // which chosenMimeTypes() returns them.
    std::sort(types.begin(), types.end(), [](const QMimeType &a, const QMimeType &b) { return a.name() < b.name(); });
    for (const QMimeType &type : std::as_const(types)) {
        // The group is the part before the slash: "image/png" gives "image".
        const QString group = type.name().section(QLatin1Char('/'), 0, 0);
        if (!groups.isEmpty() && !groups.contains(group)) {
            continue;
        }
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, type.name());
        // Columns must follow the order of the headers above: with comments shown the patterns go
        // to column 2, without them to column 1.
        int column = 1;
        if (visuals & Comments) {
            item->setText(column++, type.comment());
        }
        if (visuals & Patterns) {
            item->setText(column, type.globPatterns().join(QLatin1String("; ")));
        }
        // Column 0 carries both the name and the check state, the pair that chosenMimeTypes() and
        // setChosenMimeTypes() rely on.
        item->setCheckState(0, selected.contains(type.name()) ? Qt::Checked : Qt::Unchecked);
    }
}

// Reads the rows themselves, so a preselected name that got no row, being unknown or outside the
// shown groups, is not returned.
QStringList VMimeTypeChooserDialog::chosenMimeTypes() const
{
    QStringList names;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) {
            names.append(item->text(0));
        }
    }
    return names;
}

// Names without a row are ignored, and rows hidden by the filter are updated like the others.
void VMimeTypeChooserDialog::setChosenMimeTypes(const QStringList &names)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        item->setCheckState(0, names.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
    }
}
