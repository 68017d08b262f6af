/*
    Turning what the user picked or typed in an open-with chooser into an application, and remembering it.
*/
#ifndef OPENWITH_H
#define OPENWITH_H

#include "vexacore_export.h"
#include "vservice.h"

#include <QString>

namespace Vexa {
namespace OpenWith {
struct AcceptOutcome
{
    /// The choice can be launched.
    bool accepted = false;
    /// Empty on success, else the message for the chooser to show.
    QString errorText;
    /// A MIME-type association was written.
    bool associationSaved = false;
};

/**
 * @p service is the application picked from the list (null when the user
 * typed @p typedCommand); on success it becomes the application to launch,
 * on failure it stays as it was. An installed visible application whose
 * command is the typed one is reused; otherwise the typed program must
 * exist and be executable. With @p remember (or @p saveNewApplication) a
 * typed command gets a desktop entry of its own that menus do not show,
 * and with @p remember the application becomes the default for
 * @p mimeType in "mimeapps.list".
 */
VEXACORE_EXPORT AcceptOutcome accept(VService::Ptr &service, const QString &typedCommand, bool remember, const QString &mimeType, bool openInTerminal = false,
    bool keepTerminalOpen = false, bool saveNewApplication = false);
} // namespace OpenWith
} // namespace Vexa

#endif
