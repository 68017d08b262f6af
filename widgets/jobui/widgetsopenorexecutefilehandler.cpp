/*
 * Answers from a stored choice where there is one, and otherwise opens a modal dialog without
 * blocking and answers from its finished signal. With a stored choice executeFile() is emitted
 * before promptUserOpenOrExecute() returns, so receivers must be connected before the call. A
 * choice ticked as permanent is written to the same entry that the next prompt reads first.
 */
#include "widgetsopenorexecutefilehandler.h"

#include "executablefileopendialog_p.h"
#include "jobuihandlers_p.h"
#include "vconfig.h"
#include "vconfiggroup.h"
#include "vjobwidgets.h"

#include <QMimeDatabase>

namespace Vexa {
namespace {
// Read afresh each time: the choice may have been changed in another program.
const QString configName = QStringLiteral("vexarc");
const QString groupName = QStringLiteral("Executable scripts");
} // namespace

WidgetsOpenOrExecuteFileHandler::WidgetsOpenOrExecuteFileHandler(QObject *parent)
    : OpenOrExecuteFileInterface(parent)
{
}

WidgetsOpenOrExecuteFileHandler::~WidgetsOpenOrExecuteFileHandler() = default;

void WidgetsOpenOrExecuteFileHandler::setWindow(QWidget *window)
{
    m_window = window;
}

void WidgetsOpenOrExecuteFileHandler::promptUserOpenOrExecute(VJob *job, const QString &mimetype)
{
    const VConfig config(configName);
    // A missing entry reads as "alwaysAsk", so a user who never stored a choice gets the dialog.
    const QString value = config.group(groupName).readEntry("behaviourOnLaunch", QStringLiteral("alwaysAsk"));
    if (value == QLatin1String("execute")) {
        Q_EMIT executeFile(true);
        return;
    }
    if (value != QLatin1String("alwaysAsk")) {
        Q_EMIT executeFile(false);
        return;
    }

    QWidget *parent = questionParent(job ? VJobWidgets::window(job) : nullptr, m_window);
    const QMimeType mime = QMimeDatabase().mimeTypeForName(mimetype);
    // inherits() also holds for types derived from plain text: a shell script can be opened or
    // executed, a compiled program only executed.
    const auto mode = mime.inherits(QStringLiteral("text/plain")) ? ExecutableFileOpenDialog::OpenOrExecute : ExecutableFileOpenDialog::OnlyExecute;
    auto *dialog = new ExecutableFileOpenDialog(mode, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        // Zero is QDialog::Rejected. Returning here also means that a ticked "don't ask again" is
        // not stored on cancel.
        if (result == 0) {
            Q_EMIT canceled();
            return;
        }
        const bool execute = result == ExecutableFileOpenDialog::ExecuteFile;
        if (dialog->isDontAskAgainChecked()) {
            VConfig config(configName);
            config.group(groupName).writeEntry("behaviourOnLaunch", execute ? QStringLiteral("execute") : QStringLiteral("open"));
            config.sync();
        }
        Q_EMIT executeFile(execute);
    });
    dialog->show();
}
} // namespace Vexa
