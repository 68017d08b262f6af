/*
    The widgets answer to "run this executable file or open it?".
*/
#ifndef VEXA_WIDGETSOPENOREXECUTEFILEHANDLER_H
#define VEXA_WIDGETSOPENOREXECUTEFILEHANDLER_H

#include "openorexecutefileinterface.h"
#include "vexawidgets_export.h"

#include <QPointer>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace Vexa {
/**
 * A choice remembered under "behaviourOnLaunch" in the group "Executable
 * scripts" of "vexarc" answers at once ("execute" runs, any other word but
 * "alwaysAsk" opens); otherwise a dialog asks, offering Open as well only
 * for text files such as scripts.
 */
class VEXAWIDGETS_EXPORT WidgetsOpenOrExecuteFileHandler : public OpenOrExecuteFileInterface
{
    Q_OBJECT

public:
    explicit WidgetsOpenOrExecuteFileHandler(QObject *parent = nullptr);
    ~WidgetsOpenOrExecuteFileHandler() override;

    void promptUserOpenOrExecute(VJob *job, const QString &mimetype) override;
    void setWindow(QWidget *window);

private:
    // The window may close while the delegate lives on.
    QPointer<QWidget> m_window;
};
} // namespace Vexa

#endif
