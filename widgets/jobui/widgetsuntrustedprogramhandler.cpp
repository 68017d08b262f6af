#include "widgetsuntrustedprogramhandler.h"

#include "securemessagedialog_p.h"
#include "vjobwidgets.h"

#include <QApplication>

namespace Vexa {
WidgetsUntrustedProgramHandler::WidgetsUntrustedProgramHandler(QObject *parent)
    : UntrustedProgramHandlerInterface(parent)
{
}

WidgetsUntrustedProgramHandler::~WidgetsUntrustedProgramHandler() = default;

void WidgetsUntrustedProgramHandler::setWindow(QWidget *window)
{
    m_parentWindow = window;
}

void WidgetsUntrustedProgramHandler::showUntrustedProgramWarning(VJob *job, const QString &programName)
{
    QWidget *parent = job ? VJobWidgets::window(job) : nullptr;
    if (!parent) {
        parent = m_parentWindow;
    }
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    auto *dialog = new SecureMessageDialog(parent, programName);
    connect(dialog, &QDialog::accepted, this, [this] { Q_EMIT result(true); });
    connect(dialog, &QDialog::rejected, this, [this] { Q_EMIT result(false); });
    dialog->show();
}
} // namespace Vexa
