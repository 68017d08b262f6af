/*
 * Filters the stored items by a typed text and orders what is left. addItem() keeps two containers
 * in step: m_items holds each item once in insertion order, and m_weights counts how often it was
 * added. orderedMatches() is the common source for makeCompletion(), allMatches() and
 * allWeightedMatches(), which apply the post-processing hooks afterwards. Changing the items, mode
 * or order recomputes nothing; it takes effect at the next call.
 */
#include "vcompletion.h"

#include <algorithm>

VCompletion::VCompletion() = default;

VCompletion::~VCompletion() = default;

bool VCompletion::isMatch(QStringView item, QStringView text, Qt::CaseSensitivity cs)
{
    return item.startsWith(text, cs);
}

QString VCompletion::commonPrefix(const QStringList &matches, Qt::CaseSensitivity cs)
{
    if (matches.isEmpty()) {
        return QString();
    }
    QStringView prefix(matches.first());
    // Each further match can only shorten the prefix, and an empty one ends the loop. Ignoring
    // case, "Football", "foot" and "FOG" give "Foot" and then "Fo".
    for (qsizetype i = 1; i < matches.size() && !prefix.isEmpty(); ++i) {
        const QStringView other(matches.at(i));
        qsizetype n = 0;
        const qsizetype limit = std::min(prefix.size(), other.size());
        while (n < limit && QStringView(prefix.mid(n, 1)).compare(other.mid(n, 1), cs) == 0) {
            ++n;
        }
        prefix = prefix.left(n);
    }
    return prefix.toString();
}

QStringList VCompletion::orderedMatches(const QString &string) const
{
    const Qt::CaseSensitivity cs = m_ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QStringList result;
    for (const QString &item : m_items) {
        if (isMatch(item, string, cs)) {
            result.append(item);
        }
    }
    // A sorter function, where one is set, decides the order of the matches.
    if (m_sorter) {
        m_sorter(result);
        return result;
    }
    switch (m_order) {
    case Sorted:
        result.sort(cs);
        break;
    case Weighted:
        // The stable sort keeps insertion order among equal weights: a, b, c weighing 1, 3, 1
        // become b, a, c.
        std::stable_sort(result.begin(), result.end(), [this](const QString &a, const QString &b) { return m_weights.value(a) > m_weights.value(b); });
        break;
    case Insertion:
        break;
    }
    return result;
}

QString VCompletion::makeCompletion(const QString &string)
{
    m_lastString = string;
    // Returns without emitting a signal, though the text is already stored for allMatches().
    if (m_mode == CompletionNone) {
        m_lastMatch.clear();
        return QString();
    }
    QStringList list = orderedMatches(string);
    QString best;
    if (!list.isEmpty()) {
        // Shell mode completes only as far as the matches agree, so foobar and foobaz give fooba;
        // a single match is filled in whole.
        best = (m_mode == CompletionShell && list.size() > 1) ? commonPrefix(list, m_ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) : list.first();
        postProcessMatch(&best);
    }
    // Only the suggestion is withheld: the pop-up list is still sent, and match() is emitted with
    // a null string.
    if ((m_mode == CompletionAuto || m_mode == CompletionPopupAuto) && !m_shouldAutoSuggest) {
        best = QString();
    }
    // Stored before the signals, so a slot calling lastMatch() sees the new result.
    m_lastMatch = best;
    if (m_mode == CompletionPopup || m_mode == CompletionPopupAuto) {
        postProcessMatches(&list);
        Q_EMIT matches(list);
    }
    Q_EMIT match(best);
    return best;
}

QStringList VCompletion::allMatches()
{
    return allMatches(m_lastString);
}

QStringList VCompletion::allMatches(const QString &string)
{
    QStringList list = orderedMatches(string);
    postProcessMatches(&list);
    return list;
}

VCompletionMatches VCompletion::allWeightedMatches(const QString &string)
{
    VCompletionMatches result;
    const QStringList list = orderedMatches(string);
    for (const QString &item : list) {
        // The pairs follow the order of orderedMatches(), which is by weight only when that order
        // is set.
        result.append(qMakePair(m_weights.value(item), item));
    }
    postProcessMatches(&result);
    return result;
}

QString VCompletion::lastMatch() const
{
    return m_lastMatch;
}

QStringList VCompletion::items() const
{
    return m_items;
}

bool VCompletion::isEmpty() const
{
    return m_items.isEmpty();
}

void VCompletion::setItems(const QStringList &items)
{
    clear();
    insertItems(items);
}

void VCompletion::insertItems(const QStringList &items)
{
    for (const QString &item : items) {
        addItem(item);
    }
}

void VCompletion::addItem(const QString &item)
{
    // An item inserted again keeps its place and only weighs more.
    int &weight = m_weights[item];
    // operator[] creates a missing entry with 0, so 0 means the item is new. Adding a, b, a leaves
    // the items a, b with weights 2 and 1.
    if (weight == 0) {
        m_items.append(item);
    }
    ++weight;
}

void VCompletion::removeItem(const QString &item)
{
    // Drops the item with its whole weight, however often it was added; an unknown item changes
    // nothing.
    if (m_weights.remove(item)) {
        m_items.removeOne(item);
    }
}

void VCompletion::clear()
{
    m_items.clear();
    m_weights.clear();
}

void VCompletion::setCompletionMode(CompletionMode mode)
{
    m_mode = mode;
}

VCompletion::CompletionMode VCompletion::completionMode() const
{
    return m_mode;
}

void VCompletion::setOrder(CompOrder order)
{
    m_order = order;
}

VCompletion::CompOrder VCompletion::order() const
{
    return m_order;
}

void VCompletion::setIgnoreCase(bool ignoreCase)
{
    m_ignoreCase = ignoreCase;
}

bool VCompletion::ignoreCase() const
{
    return m_ignoreCase;
}

void VCompletion::setShouldAutoSuggest(bool shouldAutoSuggest)
{
    m_shouldAutoSuggest = shouldAutoSuggest;
}

bool VCompletion::shouldAutoSuggest() const
{
    return m_shouldAutoSuggest;
}

void VCompletion::setSorterFunction(SorterFunction sortFunc)
{
    m_sorter = std::move(sortFunc);
}

void VCompletion::postProcessMatch(QString *match) const
{
    Q_UNUSED(match)
}

void VCompletion::postProcessMatches(QStringList *matchList) const
{
    Q_UNUSED(matchList)
}

void VCompletion::postProcessMatches(VCompletionMatches *matches) const
{
    Q_UNUSED(matches)
}
