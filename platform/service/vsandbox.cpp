/*
 * Looks for a sandbox's marker file or environment variable once and keeps the answer; a value
 * from setInside() takes precedence.
 */
#include "vsandbox.h"

#include <QFileInfo>

namespace {
std::optional<bool> s_inside;
}

bool VSandbox::isInside()
{
    if (s_inside) {
        return *s_inside;
    }
    static const bool inside = QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
    return inside;
}

void VSandbox::setInside(std::optional<bool> inside)
{
    s_inside = inside;
}
