/*
    Turning one launch request into one started child process.
*/
#ifndef VPROCESSRUNNER_H
#define VPROCESSRUNNER_H

#include "vexagui_export.h"
#include "vservice.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class VProcessRunnerPrivate;

/**
 * Starts one process and reports either its pid (processStarted) or an error
 * text (error), both from the event loop, so a caller may connect after the
 * factory returned. A runner has no parent and deletes itself: after its
 * error, and after its process ended. Hold it through a QPointer.
 *
 * The URLs of an application are recorded as recent documents once its
 * process has started, never for a launch that was refused or failed.
 */
class VEXAGUI_EXPORT VProcessRunner : public QObject
{
    Q_OBJECT

public:
    enum LaunchMode
    {
        Forking,
        SystemdAsScope,
        SystemdAsService,
    };
    Q_ENUM(LaunchMode)

    /// Run flag of fromApplication(): the URLs are temporary files; no recent documents are recorded.
    static constexpr int TemporaryFilesFlag = 1;

    /**
     * Runs @p service for @p urls, its Exec line expanded by the desktop exec
     * parser. @p serviceEntryPath is the entry file that must be authorised.
     * Never null.
     */
    static VProcessRunner *fromApplication(const VService::Ptr &service, const QString &serviceEntryPath, const QList<QUrl> &urls, int runFlags = 0,
        const QString &suggestedFileName = QString(), const QByteArray &startupId = QByteArray());

    /// Runs the shell command line @p command. Never null.
    static VProcessRunner *fromCommand(const QString &command, const QString &desktopName, const QString &executableName, const QByteArray &startupId,
        const QString &workingDirectory, const QProcessEnvironment &environment);

    /// Runs @p executable with @p arguments, no shell; null (nothing started) when it is not in the search path.
    static VProcessRunner *fromExecutable(const QString &executable, const QStringList &arguments, const QString &desktopName, const QByteArray &startupId,
        const QString &workingDirectory, const QProcessEnvironment &environment);

    ~VProcessRunner() override;

    /// Blocks up to @p timeout ms until the process has started.
    virtual bool waitForStarted(int timeout = 30000) = 0;

    /// The desktop name, else the executable.
    QString name() const;
    /// What is being run, for the user.
    QString description() const;
    /// The service's alias, else name().
    QString resolveServiceAlias() const;

    /// The runners alive in the process.
    static int instanceCount();

    /// @p input as UTF-8 with every byte other than [A-Za-z0-9.:_] written as "\xNN".
    static QString escapeUnitName(const QString &input);

Q_SIGNALS:
    void error(const QString &errorString);
    void processStarted(qint64 pid);

protected:
    VProcessRunner();

    virtual void startProcess() = 0;

    void setPid(qint64 pid);
    /// Reports @p errorText on the next event-loop turn, then deletes the runner.
    void emitDelayedError(const QString &errorText);
    void terminateStartupNotification();

    std::unique_ptr<VProcessRunnerPrivate> const d;

private:
    void init(const VService::Ptr &service, const QString &serviceEntryPath, const QString &userVisibleName, const QByteArray &startupId);
    void initFromDesktopName(const QString &desktopName, const QString &executableName, const QByteArray &startupId, const QString &workingDirectory,
        const QProcessEnvironment &environment);
    static VProcessRunner *makeRunner();

    friend class ForkingProcessRunner;
};

#endif
