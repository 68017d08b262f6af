/*
    Splitting and quoting command lines the way a POSIX shell reads them.
*/
#ifndef VSHELL_H
#define VSHELL_H

#include "vcoreaddons_export.h"

#include <QFlags>
#include <QString>
#include <QStringList>

namespace VShell {
enum Option
{
    NoOptions = 0,
    /// A word starting with an unquoted "~" or "~user" (up to the first '/') gets that home folder.
    TildeExpand = 1,
    /// Give up on anything the shell would treat other than as plain words (see splitArgs).
    AbortOnMeta = 2,
};
Q_DECLARE_FLAGS(Options, Option)
Q_DECLARE_OPERATORS_FOR_FLAGS(Options)

enum Errors
{
    NoError = 0,
    /// An unterminated quote or a backslash at the very end.
    BadQuoting,
    /// AbortOnMeta was given and the line needs a real shell.
    FoundMeta,
};

/**
 * The words of the command line @p cmd: blanks, tabs and newlines separate
 * words; '...' keeps everything literally, "..." keeps everything but a
 * backslash before $ ` " \ or a newline; an unquoted backslash keeps the next
 * character. With AbortOnMeta an unquoted | & ; < > ( ) $ ` * ? [, a '#'
 * starting a word, or a $ or ` inside "..." make the result empty with
 * FoundMeta. On any error the result is empty and @p err (when given) says
 * why. For every list x, splitArgs(joinArgs(x)) == x, with any options.
 */
VCOREADDONS_EXPORT QStringList splitArgs(const QString &cmd, Options flags = NoOptions, Errors *err = nullptr);

/// @p arg as one shell word: unchanged when that is safe, else in single quotes.
VCOREADDONS_EXPORT QString quoteArg(const QString &arg);

/// The words quoted and joined by blanks.
VCOREADDONS_EXPORT QString joinArgs(const QStringList &args);
} // namespace VShell

#endif
