#ifndef TESTENVIRONMENT_H
#define TESTENVIRONMENT_H

#include <QString>

// Every test executable links this: before the test runs it points HOME, the
// XDG folders and XDG_RUNTIME_DIR (mode 0700) at a fresh temporary folder and
// switches QStandardPaths into test mode. The folder goes when the test ends.
// It also puts the test plug-in folder on the library path.
namespace VexaTest
{
/// The temporary folder that stands in for the home folder of this run.
QString homeDir();
/// The runtime folder (mode 0700) for sockets of this run.
QString runtimeDir();
}

#endif
