/*
 * Answers with a constant false and does not query any hardware.
 */
#include "gpudetection.h"

namespace Vexa {
namespace {
bool s_gpuChecked = false;
}

bool hasDiscreteGpu()
{
    s_gpuChecked = true;
    return false;
}
} // namespace Vexa
