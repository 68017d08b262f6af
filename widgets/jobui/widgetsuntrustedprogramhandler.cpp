/*
 * Turns the accepted or rejected signal of a warning dialog into result(true) or result(false).
 * The call returns once the dialog is shown and the answer follows later; this handler is the
 * context of both connections, so no answer is emitted after its destruction.
 */
#include "widgetsuntrustedprogramhandler.h"

#include "jobuihandlers_p.h"
#include "securemessagedialog_p.h"
#include "vjobwidgets.h"

namespace Vexa {
WidgetsUntrustedProgramHandler::WidgetsUntrustedProgramHandler(QObject *parent)
    : UntrustedProgramHandlerInterface(parent)
{
}

WidgetsUntrustedProgramHandler::~WidgetsUntrustedProgramHandler() = default;

void WidgetsUntrustedProgramHandler::setWindow(QWidget *window)
{
    m_window = window;
}

void WidgetsUntrustedProgramHandler::showUntrustedProgramWarning(VJob *job, const QString &programName)
{
    QWidget *parent = questionParent(job ? VJobWidgets::window(job) : nullptr, m_window);
    auto *dialog = new SecureMessageDialog(parent, programName);
    connect(dialog, &QDialog::accepted, this, [this] { Q_EMIT result(true); });
    connect(dialog, &QDialog::rejected, this, [this] { Q_EMIT result(false); });
    dialog->show();
}
} // namespace Vexa
