/*
    The completion side of a text widget: which completion object it uses.
*/
#ifndef VCOMPLETIONBASE_H
#define VCOMPLETIONBASE_H

#include "vcompletion.h"
#include "vcompletion_export.h"

#include <QPointer>

/**
 * A widget that completes text derives from this as well as from its widget
 * class. The completion object is either created here on first request (then
 * the widget owns it) or handed in by the caller (then the caller keeps it;
 * the widget only watches it and forgets it when it is deleted).
 */
class VCOMPLETION_EXPORT VCompletionBase
{
public:
    VCompletionBase();
    virtual ~VCompletionBase();

    /// The completion object, created (and owned) here when there is none yet.
    VCompletion *completionObject(bool handleSignals = true);
    /// Uses @p completionObject, which stays the caller's; null removes the current one.
    virtual void setCompletionObject(VCompletion *completionObject, bool handleSignals = true);
    /// The completion object, without creating one.
    VCompletion *compObj() const;

    bool handleSignals() const;
    virtual void setCompletionMode(VCompletion::CompletionMode mode);
    VCompletion::CompletionMode completionMode() const;

    /// Shows @p text as the completed text.
    virtual void setCompletedText(const QString &text) = 0;
    /// Offers @p items (in a pop-up); @p autoSuggest also fills in the first.
    virtual void setCompletedItems(const QStringList &items, bool autoSuggest = true) = 0;

protected:
    /// Called after the object changed, so that the widget (dis)connects its signals.
    virtual void completionObjectChanged(VCompletion *oldObject, VCompletion *newObject, bool handleSignals);

private:
    QPointer<VCompletion> m_object;
    bool m_owned = false;
    bool m_handleSignals = true;
    VCompletion::CompletionMode m_mode = VCompletion::CompletionPopup;
};

#endif
