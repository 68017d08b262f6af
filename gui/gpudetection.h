/*
    What the machine's graphics hardware is.
*/
#ifndef VEXA_GPUDETECTION_H
#define VEXA_GPUDETECTION_H

#include "vexagui_export.h"

namespace Vexa {
/// Whether the machine has a discrete graphics processor. Nothing is detected here: always false.
VEXAGUI_EXPORT bool hasDiscreteGpu();
} // namespace Vexa

#endif
