/*
    Restrictions an administrator can place on what applications may do.

    Everything is allowed unless the global settings file "vexaglobals"
    (cascaded over the configuration folders) says otherwise:
    - group "Action Restrictions", a boolean key per restriction: authorize()
      reads the key named as given, authorizeAction() the key "action/<name>".
    - group "URL Restrictions" with "rule_count" and "rule_1" ... "rule_N",
      each a list "action,referrer protocol,referrer host,referrer path,URL
      protocol,URL host,URL path,enabled". A protocol is a scheme, a scheme
      prefix ending in '*', or a protocol class starting with ':'; a host is
      exact or "*.domain" (the domain and everything below it); a path is
      exact or a prefix ending in '*' (a leading "$HOME" or "~" is the home
      folder); empty matches anything, and "=" in the URL fields means "the
      same as the referrer's". The last matching rule decides.
    Built in, before the configured rules: "open", "list" and "redirect" from
    an ":internet" URL to a ":local" URL are refused. Permissions granted with
    allowUrlAction() come after the configured rules and last for the process.
    All functions may be called from any thread.
*/
#ifndef VAUTHORIZED_H
#define VAUTHORIZED_H

#include "vconfigcore_export.h"

#include <QString>
#include <QUrl>

namespace VAuthorized {
/// Restrictions known by number; the values are fixed.
enum GenericRestriction
{
    ShellAccess = 1, // key "shell_access"
    RunDesktopFiles = 6, // key "run_desktop_files"
};

/// Whether the restriction key @p action allows (true when not configured).
VCONFIGCORE_EXPORT bool authorize(const QString &action);
VCONFIGCORE_EXPORT bool authorize(GenericRestriction action);
/// Whether the application action @p action may be used (key "action/<action>").
VCONFIGCORE_EXPORT bool authorizeAction(const QString &action);
} // namespace VAuthorized

namespace VAuthorizedInternal {
/// Whether @p action may lead from @p baseUrl (of protocol class @p baseClass) to @p destUrl (of @p destClass).
VCONFIGCORE_EXPORT bool authorizeUrlAction(const QString &action, const QUrl &baseUrl, const QUrl &destUrl, const QString &baseClass, const QString &destClass);
/// Allows @p action from exactly @p baseUrl to exactly @p destUrl for the rest of the process.
VCONFIGCORE_EXPORT void allowUrlAction(const QString &action, const QUrl &baseUrl, const QUrl &destUrl);
/// Reads the restrictions again from disk; permissions from allowUrlAction stay.
VCONFIGCORE_EXPORT void reloadRestrictions();
} // namespace VAuthorizedInternal

#endif
