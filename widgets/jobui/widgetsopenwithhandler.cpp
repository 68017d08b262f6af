#include "widgetsopenwithhandler.h"

#include "jobuihandlers_p.h"
#include "vjobwidgets.h"
#include "vopenwithdialog.h"

namespace Vexa {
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
    QWidget *parent = questionParent(job ? VJobWidgets::window(job) : nullptr, m_window);
    auto *dialog = new VOpenWithDialog(urls, mimeType, QString(), QString(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        VService::Ptr service = dialog->service();
        if (!service) {
            service = VService::Ptr(new VService(QString(), dialog->text(), QString()));
        }
        Q_EMIT serviceSelected(service);
    });
    connect(dialog, &QDialog::rejected, this, [this] { Q_EMIT canceled(); });
    dialog->show();
}
} // namespace Vexa
