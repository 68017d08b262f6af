/*
    A combo box whose editable field completes and reports the return key.
*/
#ifndef VCOMBOBOX_H
#define VCOMBOBOX_H

#include "vcompletion_export.h"
#include "vcompletionbase.h"

#include <QComboBox>

class VLineEdit;

/**
 * An editable VComboBox types into a VLineEdit, which does the completing
 * with the combo box's completion object (handed to it, not copied). With
 * the return key trapped, Return and Enter stop at the combo box and do not
 * reach the dialog's default button.
 */
class VCOMPLETION_EXPORT VComboBox : public QComboBox, public VCompletionBase
{
    Q_OBJECT

public:
    explicit VComboBox(QWidget *parent = nullptr);
    explicit VComboBox(bool rw, QWidget *parent = nullptr);
    ~VComboBox() override;

    /// Switches editing on (with a VLineEdit) or off; hides QComboBox::setEditable.
    void setEditable(bool editable);
    /// Uses @p edit as the edit field; a VLineEdit also completes.
    void setLineEdit(QLineEdit *edit);

    void setTrapReturnKey(bool trap);
    bool trapReturnKey() const;

    void setCompletionMode(VCompletion::CompletionMode mode) override;
    void setCompletedText(const QString &text) override;
    void setCompletedItems(const QStringList &items, bool autoSuggest = true) override;

Q_SIGNALS:
    /// Return or Enter was pressed, with the current text.
    void returnPressed(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void completionObjectChanged(VCompletion *oldObject, VCompletion *newObject, bool handleSignals) override;

private:
    VLineEdit *completingLineEdit() const;

    bool m_trapReturnKey = false;
};

#endif
