/*
    A job that starts a shell command line or a program with arguments.
*/
#ifndef COMMANDLAUNCHERJOB_H
#define COMMANDLAUNCHERJOB_H

#include "vexagui_export.h"
#include "vjob.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace Vexa {
class CommandLauncherJobPrivate;

/**
 * Starts one process and ends as soon as it has started (pid()), or with
 * error 100 and a text. It does not wait for the process to end. A desktop
 * name ties the command to an installed application, whose name then
 * describes the job and the process.
 */
class VEXAGUI_EXPORT CommandLauncherJob : public VJob
{
    Q_OBJECT

public:
    /// Runs @p command through the shell.
    explicit CommandLauncherJob(const QString &command, QObject *parent = nullptr);
    /// Runs @p executable, looked up in the search path at start, with @p args and no shell.
    CommandLauncherJob(const QString &executable, const QStringList &args, QObject *parent = nullptr);
    ~CommandLauncherJob() override;

    void setCommand(const QString &command);
    /// The program part; with a command line it only names the job and the process.
    void setExecutable(const QString &executable);
    void setDesktopName(const QString &desktopName);
    void setStartupId(const QByteArray &startupId);
    /// Empty: the application's current folder.
    void setWorkingDirectory(const QString &workingDirectory);
    /// By default the application's own environment.
    void setProcessEnvironment(const QProcessEnvironment &environment);

    QString workingDirectory() const;
    /// The command line, or the executable and its arguments quoted for the shell.
    QString command() const;

    void start() override;
    /// Blocks up to 30 s until the process has started; false before start() and once the launch is over.
    bool waitForStarted();
    /// The process id once the job succeeded, else 0.
    qint64 pid() const;

private:
    void failLater(const QString &errorText);

    std::unique_ptr<CommandLauncherJobPrivate> const d;
};
} // namespace Vexa

#endif
