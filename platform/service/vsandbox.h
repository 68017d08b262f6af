/*
    Whether the application runs inside an application sandbox.
*/
#ifndef VSANDBOX_H
#define VSANDBOX_H

#include "vservice_export.h"

#include <optional>

namespace VSandbox {
/// True inside a sandbox, where programs are not started directly.
VSERVICE_EXPORT bool isInside();
/// Makes isInside() answer @p inside; std::nullopt goes back to looking. For tests.
VSERVICE_EXPORT void setInside(std::optional<bool> inside);
} // namespace VSandbox

#endif
