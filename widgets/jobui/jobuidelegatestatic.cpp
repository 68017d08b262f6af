/*
 * Keeps one process-wide table of top-level windows, created on first use. Entries leave it when
 * their window is destroyed or on request, and a flag tells late callers that the table itself is
 * gone.
 */
#include "jobuidelegatestatic_p.h"

#include <QWidget>

namespace {
// A plain bool has no destructor, so it can still be read after the registry's own has run.
bool s_registryDestroyed = false;
} // namespace

JobUiDelegateStatic::JobUiDelegateStatic() = default;

JobUiDelegateStatic::~JobUiDelegateStatic()
{
    s_registryDestroyed = true;
}

void JobUiDelegateStatic::registerWindow(QWidget *widget)
{
    if (!widget) {
        return;
    }
    QWidget *outermost = widget;
    // Climbing past dialogs matters: for a dialog whose parent is a main window, the main window
    // is recorded.
    while (outermost->parentWidget()) {
        outermost = outermost->parentWidget();
    }
    QWidget *window = outermost->window();
    if (m_windows.contains(window)) {
        return;
    }
    // winId() makes Qt create the native window if there is none yet.
    m_windows.insert(window, quintptr(window->winId()));
    connect(window, &QObject::destroyed, this, &JobUiDelegateStatic::slotUnregisterWindow);
}

bool JobUiDelegateStatic::isRegistered(const QObject *window) const
{
    return m_windows.contains(const_cast<QObject *>(window));
}

qsizetype JobUiDelegateStatic::count() const
{
    return m_windows.size();
}

void JobUiDelegateStatic::slotUnregisterWindow(QObject *obj)
{
    if (!obj || !m_windows.contains(obj)) {
        return;
    }
    disconnect(obj, &QObject::destroyed, this, &JobUiDelegateStatic::slotUnregisterWindow);
    m_windows.remove(obj);
}

JobUiDelegateStatic *jobUiDelegateStatic()
{
    if (s_registryDestroyed) {
        return nullptr;
    }
    static JobUiDelegateStatic registry;
    return &registry;
}
