/*
    One entry of a file dialog's type filter.
*/
#ifndef VFILEFILTER_H
#define VFILEFILTER_H

#include "vexacore_export.h"

#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QDebug;
QT_END_NAMESPACE
class VFileFilterPrivate;

// A label and either file-name patterns ("*.txt") or MIME type patterns
// ("text/plain", "image/*"), implicitly shared.
//
// The filter string form, one filter per line: file patterns separated by
// blanks, optionally followed by "|" and the label (with "/" written "\/");
// or, as the whole text, MIME type names separated by blanks.
class VEXACORE_EXPORT VFileFilter
{
public:
    /// An empty, valid filter.
    VFileFilter();
    VFileFilter(const QString &label, const QStringList &filePatterns, const QStringList &mimePatterns);
    VFileFilter(const VFileFilter &other);
    VFileFilter &operator=(const VFileFilter &other);
    ~VFileFilter();

    /// Equal label and patterns; validity is not compared.
    bool operator==(const VFileFilter &other) const;

    QString label() const;
    QStringList filePatterns() const;
    QStringList mimePatterns() const;

    /// No patterns of either kind (the label does not count).
    bool isEmpty() const;
    /// False only for what fromMimeType() gives for an empty or unknown name.
    bool isValid() const;

    /// The filter string of this filter; empty (with a warning) for a filter with both kinds of patterns.
    QString toFilterString() const;

    static QList<VFileFilter> fromFilterString(const QString &filterString);
    // A filter for one MIME type name (or a "type/*" pattern), labelled with the type's description.
    static VFileFilter fromMimeType(const QString &mimeType);
    /// fromMimeType() of each name, invalid results included.
    static QList<VFileFilter> fromMimeTypes(const QStringList &mimeTypes);

private:
    QSharedDataPointer<VFileFilterPrivate> d;
};

VEXACORE_EXPORT QDebug operator<<(QDebug dbg, const VFileFilter &filter);

#endif
