/*
 * Pairs each match with a weight, 1 for plain strings, and returns the texts in stored or weight
 * order.
 */
#include "vcompletionmatches.h"

#include <algorithm>

VCompletionMatches::VCompletionMatches(const QStringList &matches)
{
    reserve(matches.size());
    for (const QString &match : matches) {
        append(qMakePair(1, match));
    }
}

void VCompletionMatches::sortByWeight()
{
    // Heaviest first; equal weights keep their order.
    std::stable_sort(begin(), end(), [](const QPair<int, QString> &a, const QPair<int, QString> &b) { return a.first > b.first; });
}

QStringList VCompletionMatches::list(bool sort) const
{
    // Sorting a copy leaves the stored order untouched.
    VCompletionMatches copy = *this;
    if (sort) {
        copy.sortByWeight();
    }
    QStringList result;
    result.reserve(copy.size());
    for (const auto &pair : std::as_const(copy)) {
        result.append(pair.second);
    }
    return result;
}
