/*
    An editable combo box that remembers what was entered.
*/
#ifndef VHISTORYCOMBOBOX_H
#define VHISTORYCOMBOBOX_H

#include "vcombobox.h"
#include "vcompletion_export.h"

/**
 * The rows are the history, newest first, never more than maxCount(); the
 * completion object holds the same texts, so typing completes to them.
 */
class VCOMPLETION_EXPORT VHistoryComboBox : public VComboBox
{
    Q_OBJECT

public:
    explicit VHistoryComboBox(QWidget *parent = nullptr);
    ~VHistoryComboBox() override;

    void setHistoryItems(const QStringList &items);
    QStringList historyItems() const;
    /// Puts @p item at the top, removing an older row with the same text.
    void addToHistory(const QString &item);
    void clearHistory();
};

#endif
