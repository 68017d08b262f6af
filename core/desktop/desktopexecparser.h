/*
    Building the command line that starts an application for some URLs.
*/
#ifndef DESKTOPEXECPARSER_H
#define DESKTOPEXECPARSER_H

#include "vexacore_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class VService;

namespace Vexa {
class DesktopExecParserPrivate;

/**
 * Expands the field codes of a service's Exec line for a list of URLs and
 * wraps the result in the configured terminal, a user switch or "/bin/sh -c"
 * as the service asks. Every URL ends up as exactly the argument words its
 * field code stands for, whatever characters its name holds. It starts
 * nothing itself.
 */
class VEXACORE_EXPORT DesktopExecParser
{
public:
    /// @p service must live as long as the parser.
    DesktopExecParser(const VService &service, const QList<QUrl> &urls);
    ~DesktopExecParser();

    DesktopExecParser(const DesktopExecParser &) = delete;
    DesktopExecParser &operator=(const DesktopExecParser &) = delete;

    /// The URLs are temporary files, to be deleted by the temporary-file launcher when the program ends.
    void setUrlsAreTempFiles(bool tempFiles);
    /// A file name handed on to the temporary-file launcher.
    void setSuggestedFileName(const QString &suggestedFileName);

    /// The program and its arguments; empty when the command cannot be built, errorMessage() then says why.
    [[nodiscard]] QStringList resultingArguments() const;
    /// The reason of the last failure; a later success does not clear it.
    QString errorMessage() const;

    /// The URL schemes @p service takes as URLs ("Vexa" standing for all of them).
    static QStringList supportedProtocols(const VService &service);
    /// Whether @p url is local, or its scheme is in @p supportedProtocols, or the list holds "Vexa".
    static bool isProtocolInSupportedList(const QUrl &url, const QStringList &supportedProtocols);
    /// Whether a helper protocol or an installed application handles the scheme of @p url.
    static bool hasSchemeHandler(const QUrl &url);
    /// The file name of executablePath().
    static QString executableName(const QString &execLine);
    /// The first word of @p execLine that is not an environment assignment; empty when the line needs a shell.
    static QString executablePath(const QString &execLine);

private:
    std::unique_ptr<DesktopExecParserPrivate> d;
};
} // namespace Vexa

#endif
