/*
 * Asks for an application through whichever route is registered, so the code here depends on no
 * particular dialog class. A prompt reads the shared route pointer once, lets that route create
 * the dialog, and asks the same route for the choice when the dialog is accepted.
 */
#include "widgetsopenwithhandler.h"

#include "applicationchooserroute_p.h"
#include "jobuihandlers_p.h"
#include "vjobwidgets.h"

#include <QDialog>

#include <atomic>

namespace Vexa {
namespace {
std::atomic<const ApplicationChooserRoute *> s_chooserRoute { nullptr };
} // namespace

void setApplicationChooserRoute(const ApplicationChooserRoute *route)
{
    s_chooserRoute.store(route);
}

const ApplicationChooserRoute *applicationChooserRoute()
{
    return s_chooserRoute.load();
}

WidgetsOpenWithHandler::WidgetsOpenWithHandler(QObject *parent)
    : OpenWithHandlerInterface(parent)
{
}

WidgetsOpenWithHandler::~WidgetsOpenWithHandler() = default;

void WidgetsOpenWithHandler::setWindow(QWidget *window)
{
    m_window = window;
}

void WidgetsOpenWithHandler::promptUserForApplication(VJob *job, const QList<QUrl> &urls, const QString &mimeType)
{
    const ApplicationChooserRoute *route = applicationChooserRoute();
    if (!route) {
        // Queued, so that canceled() reaches the caller after this call has returned, as a
        // dialog's answer would.
        QMetaObject::invokeMethod(this, &WidgetsOpenWithHandler::canceled, Qt::QueuedConnection);
        return;
    }
    QWidget *parent = questionParent(job ? VJobWidgets::window(job) : nullptr, m_window);
    QDialog *dialog = route->createChooser(urls, mimeType, parent);
    // The route is captured as a bare pointer, so it must outlive the open dialog.
    connect(dialog, &QDialog::accepted, this, [this, route, dialog] { Q_EMIT serviceSelected(route->chosenApplication(dialog)); });
    connect(dialog, &QDialog::rejected, this, [this] { Q_EMIT canceled(); });
    dialog->show();
}
} // namespace Vexa
