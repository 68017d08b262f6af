/*
    Keeps a list of completion items and finds the matches of a typed text.
*/
#ifndef VCOMPLETION_H
#define VCOMPLETION_H

#include "vcompletion_export.h"
#include "vcompletionmatches.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>

/**
 * The items a text can be completed to, and the rules by which they match:
 * an item matches a text when it starts with it, ignoring letter case when
 * ignoreCase() is set (isMatch()). makeCompletion() computes the matches of
 * a text, returns the best one and reports both to the widgets that listen
 * to match() and matches(). Derived classes may fill the items themselves
 * in makeCompletion() and post-process every match handed out.
 */
class VCOMPLETION_EXPORT VCompletion : public QObject
{
    Q_OBJECT

public:
    /// How a widget completes: the values are stable (configuration stores them).
    enum CompletionMode
    {
        CompletionNone = 1, ///< no completion
        CompletionAuto, ///< the best match is filled in and selected while typing
        CompletionMan, ///< like CompletionAuto, but only on request
        CompletionShell, ///< the common prefix of the matches on request
        CompletionPopup, ///< the matches are listed in a pop-up while typing
        CompletionPopupAuto, ///< CompletionPopup and CompletionAuto together
    };
    Q_ENUM(CompletionMode)

    /// The order of the matches.
    enum CompOrder
    {
        Sorted = 0, ///< alphabetically
        Insertion, ///< in the order the items were inserted
        Weighted, ///< items inserted more often first
    };
    Q_ENUM(CompOrder)

    using SorterFunction = std::function<void(QStringList &)>;

    VCompletion();
    ~VCompletion() override;

    /// The one matching rule: @p item starts with @p text under @p cs (an empty text matches every item).
    static bool isMatch(QStringView item, QStringView text, Qt::CaseSensitivity cs);
    /// The longest text every one of @p matches starts with, compared under @p cs (taken from the first match).
    static QString commonPrefix(const QStringList &matches, Qt::CaseSensitivity cs);

    /// Computes the matches of @p string, reports them and returns the best one (null when there is none).
    virtual QString makeCompletion(const QString &string);

    /// The matches of the last text given to makeCompletion(), in order and post-processed.
    QStringList allMatches();
    QStringList allMatches(const QString &string);
    VCompletionMatches allWeightedMatches(const QString &string);
    QString lastMatch() const;

    QStringList items() const;
    bool isEmpty() const;
    void setItems(const QStringList &items);
    void insertItems(const QStringList &items);
    void addItem(const QString &item);
    void removeItem(const QString &item);
    void clear();

    virtual void setCompletionMode(CompletionMode mode);
    CompletionMode completionMode() const;
    virtual void setOrder(CompOrder order);
    CompOrder order() const;
    virtual void setIgnoreCase(bool ignoreCase);
    bool ignoreCase() const;
    /// Whether the auto modes fill in the best match for the current text; derived classes switch it per text.
    void setShouldAutoSuggest(bool shouldAutoSuggest);
    bool shouldAutoSuggest() const;
    /// Orders the matches whatever order() says; an empty function leaves the order to order().
    void setSorterFunction(SorterFunction sortFunc);

Q_SIGNALS:
    /// The best match of the last makeCompletion() (null for none).
    void match(const QString &item);
    /// All matches of the last makeCompletion(), for the pop-up modes.
    void matches(const QStringList &matchlist);

protected:
    virtual void postProcessMatch(QString *match) const;
    virtual void postProcessMatches(QStringList *matchList) const;
    virtual void postProcessMatches(VCompletionMatches *matches) const;

private:
    QStringList orderedMatches(const QString &string) const;

    QStringList m_items;
    QHash<QString, int> m_weights;
    QString m_lastString;
    QString m_lastMatch;
    SorterFunction m_sorter;
    CompletionMode m_mode = CompletionPopup;
    CompOrder m_order = Insertion;
    bool m_ignoreCase = false;
    bool m_shouldAutoSuggest = true;
};

#endif
