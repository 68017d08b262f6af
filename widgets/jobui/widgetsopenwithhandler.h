/*
    The widgets answer to "which application should open these URLs?".
*/
#ifndef VEXA_WIDGETSOPENWITHHANDLER_H
#define VEXA_WIDGETSOPENWITHHANDLER_H

#include "openwithhandlerinterface.h"
#include "vexawidgets_export.h"

#include <QPointer>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace Vexa {
/**
 * Shows the application chooser; its accepted choice, or an application
 * made from the typed command, arrives through serviceSelected(), a
 * rejected chooser through canceled().
 */
class VEXAWIDGETS_EXPORT WidgetsOpenWithHandler : public OpenWithHandlerInterface
{
    Q_OBJECT

public:
    explicit WidgetsOpenWithHandler(QObject *parent = nullptr);
    ~WidgetsOpenWithHandler() override;

    void promptUserForApplication(VJob *job, const QList<QUrl> &urls, const QString &mimeType) override;
    void setWindow(QWidget *window);

private:
    // The window may close while the delegate lives on.
    QPointer<QWidget> m_window;
};
} // namespace Vexa

#endif
