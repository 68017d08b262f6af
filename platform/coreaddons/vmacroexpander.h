/*
    Expanding macros such as "%f" in a text, optionally quoted for a shell.
*/
#ifndef VMACROEXPANDER_H
#define VMACROEXPANDER_H

#include "vcoreaddons_export.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>

class VMacroExpanderBasePrivate;

/**
 * Walks a text and lets a subclass replace macros by words. A macro is
 * "escaped" when it starts with the escape character, "plain" otherwise.
 *
 * The expansion functions return how many characters they consumed at
 * @p pos: more than 0 replaces that many by the words in @p ret; 0 means no
 * macro starts there (an escape character doubled is then reduced to one);
 * a negative value -n leaves n characters as they are.
 */
class VCOREADDONS_EXPORT VMacroExpanderBase
{
public:
    explicit VMacroExpanderBase(QChar escapeChar = QLatin1Char('%'));
    virtual ~VMacroExpanderBase();

    VMacroExpanderBase(const VMacroExpanderBase &) = delete;
    VMacroExpanderBase &operator=(const VMacroExpanderBase &) = delete;

    void setEscapeChar(QChar escapeChar);
    QChar escapeChar() const;

    /// Replaces every macro of @p str by its words joined with blanks.
    void expandMacros(QString &str);

    /**
     * Replaces every macro of @p str, reading @p str as a shell command
     * line, so that each word a macro gives stays exactly that text to the
     * shell: unquoted (also inside $(...)) each word is quoted on its own,
     * inside '...' or "..." the words joined with blanks are escaped for
     * that quote. The script word of a shell started with "-c" ("sh -c
     * '...'") is a command line read once more: the macros in it are quoted
     * for their place in that line first, then the script for its own place.
     * False when @p str has a quoting error (an unterminated quote, $(, ${ or
     * `), or when a macro would have to be inserted inside `...` or ${...},
     * or into such a script that the outer shell changes first (by a
     * substitution or a pattern), whose quoting depends on more than the
     * context; @p str is then unspecified.
     */
    [[nodiscard]] bool expandMacrosShellQuote(QString &str);

protected:
    virtual int expandPlainMacro(const QString &str, int pos, QStringList &ret);
    virtual int expandEscapedMacro(const QString &str, int pos, QStringList &ret);

private:
    std::unique_ptr<VMacroExpanderBasePrivate> d;
};

#endif
