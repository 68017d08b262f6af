/*
    Completion of typed locations: variables, executables, files, remote folders.
*/
#ifndef VURLCOMPLETION_H
#define VURLCOMPLETION_H

#include "vexawidgets_export.h"

#include "vcompletion.h"

#include <QStringList>
#include <QUrl>

#include <memory>

class VEXAWIDGETS_TESTS_EXPORT VUrlCompletionPrivate;

/**
 * Fills its items for the text being typed into a path or URL field and
 * lets the base compute the match: "$" plus a name completes to the names of
 * environment variables, the first word in ExecutableNames mode to the
 * executables on PATH, a local path to the entries of its folder (read on a
 * worker thread, waited for only briefly), a remote URL to the entries its
 * list job reports. Typing on in the same folder only recomputes the match.
 */
class VEXAWIDGETS_EXPORT VUrlCompletion : public VCompletion
{
    Q_OBJECT

public:
    enum Mode
    {
        ExecutableNames = 1,
        FileNames,
        DirectoryNames,
    };

    VUrlCompletion();
    explicit VUrlCompletion(Mode mode);
    ~VUrlCompletion() override;

    QString makeCompletion(const QString &text) override;

    /// The folder relative text is completed in; the home folder at first.
    virtual void setDir(const QUrl &dir);
    virtual QUrl dir() const;
    /// True while a listing is still delivering items.
    virtual bool isRunning() const;
    /// Ends the listing that is running; a folder walk still under way finishes on its own, unheard.
    virtual void stop();
    virtual Mode mode() const;
    virtual void setMode(Mode mode);
    virtual bool replaceEnv() const;
    virtual void setReplaceEnv(bool replace);
    virtual bool replaceHome() const;
    virtual void setReplaceHome(bool replace);

    /// Only files of these MIME types are offered (folders always are); empty offers every file.
    void setMimeTypeFilters(const QStringList &mimeTypes);
    QStringList mimeTypeFilters() const;

    /// @p text with "~" (and "~user") and variable references expanded, as replaceHome() and replaceEnv() say.
    QString replacedPath(const QString &text) const;
    static QString replacedPath(const QString &text, bool replaceHome, bool replaceEnv = true);

protected:
    void postProcessMatch(QString *match) const override;
    void postProcessMatches(QStringList *matches) const override;
    void postProcessMatches(VCompletionMatches *matches) const override;

private:
    friend class VUrlCompletionPrivate;
    std::unique_ptr<VUrlCompletionPrivate> const d;
};

#endif
