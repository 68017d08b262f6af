#ifndef VLIBEXEC_P_H
#define VLIBEXEC_P_H

#include <QString>

namespace VLibexecPrivate {
// The absolute folder of the loaded object holding address; empty if none.
QString objectFolder(const void *address);
} // namespace VLibexecPrivate

#endif
