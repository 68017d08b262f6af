/*
 * Routes completion settings and the return key between a combo box and its edit field.
 * setLineEdit() hands the current settings to a new VLineEdit, and later changes are forwarded by
 * the setters and completionObjectChanged(). Forwarding is skipped when completingLineEdit() finds
 * no VLineEdit, but the stored mode and trap flag remain for a field installed later. Return is
 * reported through the field's signal when there is one, otherwise by keyPressEvent().
 */
#include "vcombobox.h"

#include "vcompletionbox.h"
#include "vlineedit.h"

#include <QKeyEvent>

VComboBox::VComboBox(QWidget *parent)
    : VComboBox(false, parent)
{
}

VComboBox::VComboBox(bool rw, QWidget *parent)
    : QComboBox(parent)
{
    if (rw) {
        setEditable(true);
    }
}

VComboBox::~VComboBox() = default;

VLineEdit *VComboBox::completingLineEdit() const
{
    return qobject_cast<VLineEdit *>(lineEdit());
}

void VComboBox::setEditable(bool editable)
{
    // An existing edit field is kept, so a repeated call does not discard its text.
    if (editable == isEditable()) {
        return;
    }
    if (editable) {
        setLineEdit(new VLineEdit(this));
    } else {
        QComboBox::setEditable(false);
    }
}

void VComboBox::setLineEdit(QLineEdit *edit)
{
    // Has to come first, because completingLineEdit() looks up the installed field.
    QComboBox::setLineEdit(edit);
    if (VLineEdit *vedit = completingLineEdit()) {
        vedit->setTrapReturnKey(m_trapReturnKey);
        vedit->setCompletionMode(completionMode());
        // compObj() is used so that installing a field does not create a completion object.
        if (compObj()) {
            vedit->setCompletionObject(compObj(), handleSignals());
        }
        connect(vedit, &VLineEdit::returnKeyPressed, this, &VComboBox::returnPressed);
    }
}

void VComboBox::setTrapReturnKey(bool trap)
{
    m_trapReturnKey = trap;
    if (VLineEdit *vedit = completingLineEdit()) {
        vedit->setTrapReturnKey(trap);
    }
}

bool VComboBox::trapReturnKey() const
{
    return m_trapReturnKey;
}

void VComboBox::setCompletionMode(VCompletion::CompletionMode mode)
{
    VCompletionBase::setCompletionMode(mode);
    if (VLineEdit *vedit = completingLineEdit()) {
        vedit->setCompletionMode(mode);
    }
}

void VComboBox::setCompletedText(const QString &text)
{
    if (VLineEdit *vedit = completingLineEdit()) {
        vedit->setCompletedText(text);
    }
}

void VComboBox::setCompletedItems(const QStringList &items, bool autoSuggest)
{
    if (VLineEdit *vedit = completingLineEdit()) {
        vedit->setCompletedItems(items, autoSuggest);
    }
}

void VComboBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (VLineEdit *vedit = completingLineEdit()) {
        if (isReturn && vedit->m_returnPassedOn) {
            // Sent to the edit field itself, which reported it and let it on to us.
            vedit->m_returnPassedOn = false;
            event->setAccepted(m_trapReturnKey);
            return;
        }
        // The focus is ours (we are the field's focus proxy), so the keys the
        // window system delivers arrive here: the field completes and reports.
        const VCompletionBox *box = vedit->completionBox(false);
        // Up, Down and Escape are diverted only while the list is open; otherwise QComboBox gets
        // them, for instance to step through its items.
        const bool inPopup = box && box->isVisible() && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Escape);
        if (isReturn || inPopup) {
            static_cast<QLineEdit *>(vedit)->event(event);
            // A key handed over directly does not propagate back to this widget, so a flag left
            // set would send the next Return into the early exit above, past the field.
            vedit->m_returnPassedOn = false;
            if (isReturn && m_trapReturnKey) {
                event->accept();
            }
            return;
        }
    }
    if (isReturn) {
        // The base class runs first, so currentText() includes any change it makes for the key.
        QComboBox::keyPressEvent(event);
        Q_EMIT returnPressed(currentText());
        if (m_trapReturnKey) {
            event->accept();
        }
        return;
    }
    QComboBox::keyPressEvent(event);
}

void VComboBox::completionObjectChanged(VCompletion *oldObject, VCompletion *newObject, bool handleSignals)
{
    Q_UNUSED(oldObject)
    // The line edit completes for the combo box; the object stays the combo box's.
    if (VLineEdit *vedit = completingLineEdit()) {
        vedit->setCompletionObject(newObject, handleSignals);
    }
}
