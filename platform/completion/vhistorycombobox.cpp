/*
 * Keeps the rows of an editable combo box as an entry history and hands the same texts to the
 * completion object. Methods that change the rows save the typed text first and put it back last,
 * because QComboBox overwrites it when rows change. Exact, case-sensitive comparison keeps
 * duplicates out.
 */
#include "vhistorycombobox.h"

VHistoryComboBox::VHistoryComboBox(QWidget *parent)
    : VComboBox(true, parent)
{
    // Return must not add rows by itself; addToHistory does that.
    setInsertPolicy(QComboBox::NoInsert);
    completionObject()->setOrder(VCompletion::Insertion);
}

VHistoryComboBox::~VHistoryComboBox() = default;

void VHistoryComboBox::setHistoryItems(const QStringList &items)
{
    clearHistory();
    const QString text = currentText();
    for (const QString &item : items) {
        if (!item.isEmpty() && findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0 && count() < maxCount()) {
            addItem(item);
        }
    }
    completionObject()->setItems(historyItems());
    setEditText(text);
}

QStringList VHistoryComboBox::historyItems() const
{
    QStringList result;
    for (int row = 0; row < count(); ++row) {
        result.append(itemText(row));
    }
    return result;
}

void VHistoryComboBox::addToHistory(const QString &item)
{
    if (item.isEmpty()) {
        return;
    }
    const QString text = currentText();
    const int old = findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (old >= 0) {
        removeItem(old);
    }
    insertItem(0, item);
    // Rows are dropped from the end, where the oldest entries are.
    while (count() > maxCount()) {
        removeItem(count() - 1);
    }
    completionObject()->setItems(historyItems());
    setEditText(text);
}

void VHistoryComboBox::clearHistory()
{
    const QString text = currentText();
    clear();
    if (compObj()) {
        compObj()->clear();
    }
    setEditText(text);
}
