/*
    A job that starts the user's terminal emulator, optionally running a command.
*/
#ifndef VTERMINALLAUNCHERJOB_H
#define VTERMINALLAUNCHERJOB_H

#include "vexagui_export.h"
#include "vjob.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

class VTerminalLauncherJobPrivate;

/**
 * Runs @p command (or only a shell when empty) in the configured terminal
 * ("TerminalService", else "TerminalApplication" in the group "General"),
 * else in "tervo" or "xterm" from the search path. Ends with the result of
 * the command launcher it starts, or with error 100 "No terminal emulator
 * found" from the event loop.
 */
class VEXAGUI_EXPORT VTerminalLauncherJob : public VJob
{
    Q_OBJECT

public:
    explicit VTerminalLauncherJob(const QString &command, QObject *parent = nullptr);
    ~VTerminalLauncherJob() override;

    void setWorkingDirectory(const QString &workingDirectory);
    void setStartupId(const QByteArray &startupId);
    void setProcessEnvironment(const QProcessEnvironment &environment);

    void start() override;

    /// Works out the terminal command line; @p fallbackToDefaultService allows the maker's terminal service.
    void determineFullCommand(bool fallbackToDefaultService = true);
    QString fullCommand() const;

private:
    void emitDelayedResult();

    std::unique_ptr<VTerminalLauncherJobPrivate> const d;
};

#endif
