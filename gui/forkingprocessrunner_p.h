#ifndef FORKINGPROCESSRUNNER_P_H
#define FORKINGPROCESSRUNNER_P_H

#include "vprocessrunner.h"

#include <QProcess>

/// Starts the process directly as a child of the application.
class ForkingProcessRunner : public VProcessRunner
{
    Q_OBJECT

public:
    ForkingProcessRunner();

    bool waitForStarted(int timeout) override;

protected:
    void startProcess() override;

protected Q_SLOTS:
    virtual void slotProcessStarted();
    void slotProcessExited(int exitCode, QProcess::ExitStatus exitStatus);
    void slotProcessError(QProcess::ProcessError error);

private:
    // The pid as it was when the process reported its start: a process that
    // ends before the queued start notification is handled has lost it.
    qint64 m_startedPid = 0;
};

#endif
