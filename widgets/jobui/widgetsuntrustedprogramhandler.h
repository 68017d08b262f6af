/*
    The widgets answer to "may this untrusted program run?".
*/
#ifndef VEXA_WIDGETSUNTRUSTEDPROGRAMHANDLER_H
#define VEXA_WIDGETSUNTRUSTEDPROGRAMHANDLER_H

#include "untrustedprogramhandlerinterface.h"
#include "vexawidgets_export.h"

#include <QPointer>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace Vexa {
/**
 * Shows a warning naming the program, with Cancel as the default; result()
 * carries true when the user continues. The dialog's parent is the job's
 * window, else the one set here, else the active window.
 */
class VEXAWIDGETS_EXPORT WidgetsUntrustedProgramHandler : public UntrustedProgramHandlerInterface
{
    Q_OBJECT

public:
    explicit WidgetsUntrustedProgramHandler(QObject *parent = nullptr);
    ~WidgetsUntrustedProgramHandler() override;

    void showUntrustedProgramWarning(VJob *job, const QString &programName) override;
    void setWindow(QWidget *window);

private:
    // The window may close while the delegate lives on.
    QPointer<QWidget> m_window;
};
} // namespace Vexa

#endif
