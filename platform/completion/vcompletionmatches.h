/*
    The weighted matches of a completion.
*/
#ifndef VCOMPLETIONMATCHES_H
#define VCOMPLETIONMATCHES_H

#include "vcompletion_export.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

/// Pairs of (weight, match), heaviest first once sorted.
class VCOMPLETION_EXPORT VCompletionMatches : public QList<QPair<int, QString>>
{
public:
    VCompletionMatches() = default;
    /// Every match of @p matches with the weight 1, in their order.
    explicit VCompletionMatches(const QStringList &matches);

    /// The matches without their weights; @p sort orders them heaviest first (stable).
    QStringList list(bool sort = true) const;
    void sortByWeight();
};

#endif
