/*
    The pop-up list of completion matches under a text widget.
*/
#ifndef VCOMPLETIONBOX_H
#define VCOMPLETIONBOX_H

#include "vcompletion_export.h"

#include <QListWidget>

/**
 * A frameless list shown below the widget it belongs to. It never takes the
 * keyboard focus: the text widget keeps typing and forwards the keys that
 * move through the list (up, down, return, escape) with handleKey().
 */
class VCOMPLETION_EXPORT VCompletionBox : public QListWidget
{
    Q_OBJECT

public:
    explicit VCompletionBox(QWidget *parent);
    ~VCompletionBox() override;

    void setItems(const QStringList &items);
    QStringList items() const;
    /// Shows the list below its parent widget, as wide as it.
    void popup();
    /// Handles a key typed into the text widget; true when the key was used.
    bool handleKey(int key);

Q_SIGNALS:
    /// The user picked @p text (click or return).
    void textActivated(const QString &text);
};

#endif
