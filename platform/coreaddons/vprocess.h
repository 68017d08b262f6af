/*
    A child process given either as a program list or as a shell command.
*/
#ifndef VPROCESS_H
#define VPROCESS_H

#include "vcoreaddons_export.h"

#include <QProcess>
#include <QStringList>

#include <memory>

class VProcessPrivate;

/**
 * A QProcess that takes its command in two forms: a list whose first item is
 * the program and the rest its arguments, or one shell command line run
 * through "/bin/sh -c". Everything else (working directory, environment,
 * start, waitForStarted, signals) is QProcess's.
 */
class VCOREADDONS_EXPORT VProcess : public QProcess
{
    Q_OBJECT

public:
    explicit VProcess(QObject *parent = nullptr);
    ~VProcess() override;

    /// The first item is the program, the others its arguments; an empty list clears both.
    void setProgram(const QStringList &argv);
    void setProgram(const QString &executable, const QStringList &arguments = QStringList());
    /// Runs @p command through "/bin/sh -c".
    void setShellCommand(const QString &command);

    /// The program followed by its arguments.
    QStringList program() const;

    /// The process id while the process runs, else 0.
    qint64 pid() const;

private:
    std::unique_ptr<VProcessPrivate> const d;
};

#endif
