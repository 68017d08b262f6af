/*
 * Sets up the program and arguments of a QProcess from a list or a shell line; starting it is left
 * to QProcess.
 */
#include "vprocess.h"

class VProcessPrivate
{
};

VProcess::VProcess(QObject *parent)
    : QProcess(parent)
    , d(new VProcessPrivate)
{
}

// Defined here because unique_ptr needs the complete private class to delete it.
VProcess::~VProcess() = default;

void VProcess::setProgram(const QStringList &argv)
{
    if (argv.isEmpty()) {
        QProcess::setProgram(QString());
        setArguments({});
        return;
    }
    QProcess::setProgram(argv.first());
    setArguments(argv.mid(1));
}

void VProcess::setProgram(const QString &executable, const QStringList &arguments)
{
    QProcess::setProgram(executable);
    setArguments(arguments);
}

void VProcess::setShellCommand(const QString &command)
{
    QProcess::setProgram(QStringLiteral("/bin/sh"));
    setArguments({ QStringLiteral("-c"), command });
}

QStringList VProcess::program() const
{
    QStringList argv = arguments();
    // The qualified name matters: plain program() would call this method again without end.
    argv.prepend(QProcess::program());
    return argv;
}

qint64 VProcess::pid() const
{
    return processId();
}
