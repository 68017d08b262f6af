/*
    A line edit with completion and a return-key signal that carries the text.
*/
#ifndef VLINEEDIT_H
#define VLINEEDIT_H

#include "vcompletion_export.h"
#include "vcompletionbase.h"

#include <QLineEdit>

class VCompletionBox;

/**
 * Completes what the user types with its completion object: in the auto
 * modes the best match is filled in and its added part selected, in the
 * pop-up modes the matches are listed in a VCompletionBox, in the shell mode
 * the Tab key fills in the common prefix. Matches that arrive later (a
 * completion that lists folders in the background) are applied only while
 * they still fit the text.
 */
class VCOMPLETION_EXPORT VLineEdit : public QLineEdit, public VCompletionBase
{
    Q_OBJECT

public:
    explicit VLineEdit(QWidget *parent = nullptr);
    explicit VLineEdit(const QString &text, QWidget *parent = nullptr);
    ~VLineEdit() override;

    void setTrapReturnKey(bool trap);
    bool trapReturnKey() const;

    /// The pop-up list, created on first use.
    VCompletionBox *completionBox(bool create = true);

    void setCompletedText(const QString &text) override;
    void setCompletedItems(const QStringList &items, bool autoSuggest = true) override;

Q_SIGNALS:
    /// Return or Enter was pressed, with the text at that moment.
    void returnKeyPressed(const QString &text);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void completionObjectChanged(VCompletion *oldObject, VCompletion *newObject, bool handleSignals) override;

private:
    void userTextEdited(const QString &text);
    void completionMatch(const QString &match);
    void completionMatches(const QStringList &matches);

    friend class VComboBox;

    VCompletionBox *m_box = nullptr;
    bool m_trapReturnKey = false;
    /// The last return key was reported here and left for the parent widget.
    bool m_returnPassedOn = false;
    bool m_completing = false;
};

#endif
