#ifndef VEXA_JOBUIDELEGATESTATIC_P_H
#define VEXA_JOBUIDELEGATESTATIC_P_H

#include "vexawidgets_export.h"

#include <QHash>
#include <QObject>

class QWidget;

/**
 * The top-level windows that job delegates were given, with their
 * platform window ids, from their first registration until they are
 * destroyed or unregistered.
 */
class VEXAWIDGETS_EXPORT JobUiDelegateStatic : public QObject
{
    Q_OBJECT

public:
    JobUiDelegateStatic();
    ~JobUiDelegateStatic() override;

    /// Records the top-level window of @p widget; null does nothing.
    void registerWindow(QWidget *widget);
    bool isRegistered(const QObject *window) const;
    qsizetype count() const;

public Q_SLOTS:
    void slotUnregisterWindow(QObject *obj);

private:
    QHash<QObject *, quintptr> m_windows;
};

/// The registry; null once it was destroyed, while the library unloads.
VEXAWIDGETS_EXPORT JobUiDelegateStatic *jobUiDelegateStatic();

#endif
