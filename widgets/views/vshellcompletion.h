/*
    Completion of shell command lines, word by word.
*/
#ifndef VSHELLCOMPLETION_H
#define VSHELLCOMPLETION_H

#include "vexawidgets_export.h"
#include "vurlcompletion.h"

#include <memory>

class VShellCompletionPrivate;

/**
 * Completes the last word of a command line: the first word as an
 * executable, any later one as a file. Quotes and backslashes in the typed
 * word are honoured, and every match comes back quoted for the shell when it
 * needs to be, behind the unchanged start of the line.
 */
class VEXAWIDGETS_EXPORT VShellCompletion : public VUrlCompletion
{
    Q_OBJECT

public:
    VShellCompletion();
    ~VShellCompletion() override;

    QString makeCompletion(const QString &text) override;

protected:
    void postProcessMatch(QString *match) const override;
    void postProcessMatches(QStringList *matches) const override;
    void postProcessMatches(VCompletionMatches *matches) const override;

private:
    std::unique_ptr<VShellCompletionPrivate> const d;
};

#endif
