/*
 * Tracks the completion object of a widget and whether it must be deleted here. Created and
 * supplied objects both pass through setCompletionObject(), which gives them the stored mode and
 * then calls the completionObjectChanged() hook.
 */
#include "vcompletionbase.h"

VCompletionBase::VCompletionBase() = default;

VCompletionBase::~VCompletionBase()
{
    if (m_owned) {
        // The QPointer is null if the object was already deleted elsewhere, and deleting null does
        // nothing.
        delete m_object.data();
    }
}

VCompletion *VCompletionBase::completionObject(bool handleSignals)
{
    if (!m_object) {
        auto *object = new VCompletion;
        object->setCompletionMode(m_mode);
        setCompletionObject(object, handleSignals);
        // Set only now, because setCompletionObject() clears the flag.
        m_owned = true;
    }
    return m_object;
}

void VCompletionBase::setCompletionObject(VCompletion *completionObject, bool handleSignals)
{
    VCompletion *old = m_object.data();
    if (old == completionObject && m_handleSignals == handleSignals) {
        return;
    }
    // Has to be worked out before m_owned is cleared below.
    const bool ownedOld = m_owned && old != completionObject;
    m_object = completionObject;
    m_owned = false;
    m_handleSignals = handleSignals;
    if (completionObject) {
        completionObject->setCompletionMode(m_mode);
    }
    completionObjectChanged(old == completionObject ? nullptr : old, completionObject, handleSignals);
    // Deleted after the hook, so the widget can still disconnect from a live object.
    if (ownedOld) {
        delete old;
    }
}

VCompletion *VCompletionBase::compObj() const
{
    return m_object.data();
}

bool VCompletionBase::handleSignals() const
{
    return m_handleSignals;
}

void VCompletionBase::setCompletionMode(VCompletion::CompletionMode mode)
{
    m_mode = mode;
    if (m_object) {
        m_object->setCompletionMode(mode);
    }
}

VCompletion::CompletionMode VCompletionBase::completionMode() const
{
    return m_mode;
}

void VCompletionBase::completionObjectChanged(VCompletion *oldObject, VCompletion *newObject, bool handleSignals)
{
    Q_UNUSED(oldObject)
    Q_UNUSED(newObject)
    Q_UNUSED(handleSignals)
}
