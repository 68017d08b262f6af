/*
 * Completes typed text in a line edit. An edit by the user goes from textEdited through
 * userTextEdited to makeCompletion() of the completion object; its match and matches signals come
 * back to completionMatch and completionMatches, which fill in the text or open the pop-up box.
 * setText() does not emit textEdited, so filling in a match starts no new round. The part that was
 * filled in but not typed is kept as a selection at the end of the text, and completionMatch
 * relies on that to tell the two apart.
 */
#include "vlineedit.h"

#include "vcompletionbox.h"

#include <QKeyEvent>

VLineEdit::VLineEdit(QWidget *parent)
    : VLineEdit(QString(), parent)
{
}

VLineEdit::VLineEdit(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    connect(this, &QLineEdit::textEdited, this, &VLineEdit::userTextEdited);
}

VLineEdit::~VLineEdit() = default;

void VLineEdit::setTrapReturnKey(bool trap)
{
    m_trapReturnKey = trap;
}

bool VLineEdit::trapReturnKey() const
{
    return m_trapReturnKey;
}

VCompletionBox *VLineEdit::completionBox(bool create)
{
    if (!m_box && create) {
        m_box = new VCompletionBox(this);
        connect(m_box, &VCompletionBox::textActivated, this, [this](const QString &text) {
            setText(text);
            // Picking a match is an edit: a picked folder goes on completing.
            Q_EMIT textEdited(text);
        });
    }
    return m_box;
}

void VLineEdit::setCompletedText(const QString &match)
{
    const QString typed = text();
    if (!match.startsWith(typed, Qt::CaseInsensitive) || match.size() <= typed.size()) {
        return;
    }
    m_completing = true;
    // The typed letters keep their case: "DO" with the match "documents" becomes "DOcuments", with
    // "cuments" selected so that the next typed letter replaces it.
    setText(typed + match.mid(typed.size()));
    setSelection(typed.size(), match.size() - typed.size());
    m_completing = false;
}

void VLineEdit::setCompletedItems(const QStringList &items, bool autoSuggest)
{
    const QString typed = text();
    // A single match equal to the text offers nothing new, so the list closes.
    if (items.isEmpty() || (items.size() == 1 && items.first() == typed)) {
        if (m_box) {
            m_box->hide();
        }
        return;
    }
    if (!isVisible()) {
        return;
    }
    VCompletionBox *box = completionBox();
    box->setItems(items);
    box->popup();
    if (autoSuggest) {
        setCompletedText(items.first());
    }
}

void VLineEdit::userTextEdited(const QString &text)
{
    VCompletion *completion = compObj();
    if (!completion || !handleSignals() || m_completing) {
        return;
    }
    switch (completionMode()) {
    case VCompletion::CompletionAuto:
    case VCompletion::CompletionPopup:
    case VCompletion::CompletionPopupAuto:
        completion->makeCompletion(text);
        break;
    default:
        break;
    }
}

void VLineEdit::completionMatch(const QString &match)
{
    const VCompletion::CompletionMode mode = completionMode();
    if (match.isEmpty() || (mode != VCompletion::CompletionAuto && mode != VCompletion::CompletionPopupAuto && mode != VCompletion::CompletionMan)) {
        return;
    }
    // Only an addition to what is typed: a late match for older text is dropped.
    if (!hasSelectedText() || selectionStart() + selectedText().size() == text().size()) {
        // With "documents" shown and "cuments" selected, the typed part is "do". A new match
        // "downloads" then starts from "do", not from the old suggestion.
        const QString typed = hasSelectedText() ? text().left(selectionStart()) : text();
        if (match.startsWith(typed, Qt::CaseInsensitive) && cursorPosition() >= typed.size()) {
            m_completing = true;
            setText(typed);
            m_completing = false;
            setCompletedText(match);
        }
    }
}

void VLineEdit::completionMatches(const QStringList &matches)
{
    const VCompletion::CompletionMode mode = completionMode();
    if (mode == VCompletion::CompletionPopup || mode == VCompletion::CompletionPopupAuto) {
        // No suggestion from here: in the CompletionPopupAuto mode completionMatch fills in the
        // text.
        setCompletedItems(matches, false);
    }
}

void VLineEdit::keyPressEvent(QKeyEvent *event)
{
    m_returnPassedOn = false;
    // The box gets the key first; what it handles does not reach the text.
    if (m_box && m_box->handleKey(event->key())) {
        event->accept();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The base class goes first, so QLineEdit's own returnPressed comes before
        // returnKeyPressed.
        QLineEdit::keyPressEvent(event);
        Q_EMIT returnKeyPressed(text());
        if (m_trapReturnKey) {
            event->accept();
        }
        // Unless accepted, the key goes on to the parent widget, where a dialog may press its
        // default button.
        m_returnPassedOn = !event->isAccepted();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool VLineEdit::event(QEvent *event)
{
    // The shell mode completes on Tab, which would otherwise move the focus.
    if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (keyEvent->key() == Qt::Key_Tab && keyEvent->modifiers() == Qt::NoModifier && completionMode() == VCompletion::CompletionShell && compObj()) {
            const QString match = compObj()->makeCompletion(text());
            if (!match.isEmpty() && match != text()) {
                setText(match);
            }
            // Tab is used up even when nothing was completed, so the focus stays.
            return true;
        }
    }
    return QLineEdit::event(event);
}

void VLineEdit::focusOutEvent(QFocusEvent *event)
{
    if (m_box) {
        m_box->hide();
    }
    QLineEdit::focusOutEvent(event);
}

void VLineEdit::completionObjectChanged(VCompletion *oldObject, VCompletion *newObject, bool handleSignals)
{
    if (oldObject) {
        // Late matches of the former object must no longer reach this line edit.
        disconnect(oldObject, nullptr, this, nullptr);
    }
    if (newObject && handleSignals) {
        connect(newObject, &VCompletion::match, this, &VLineEdit::completionMatch);
        connect(newObject, &VCompletion::matches, this, &VLineEdit::completionMatches);
    }
}
