/*
 * Builds file type filters, compares them and converts them to and from the filter string form.
 * fromFilterString() decides whether the whole text is a list of MIME names or lines of file
 * patterns; the first kind goes through fromMimeTypes() to fromMimeType(), where names are checked
 * against the MIME database. Filters marked invalid come from there alone.
 */
#include "vfilefilter.h"
#include "vfilefilter_p.h"

#include "vexacoredebug_p.h"

#include <QDebug>
#include <QMimeDatabase>

VFileFilter::VFileFilter()
    : d(new VFileFilterPrivate)
{
}

VFileFilter::VFileFilter(const QString &label, const QStringList &filePatterns, const QStringList &mimePatterns)
    : d(new VFileFilterPrivate)
{
    d->label = label;
    d->filePatterns = filePatterns;
    d->mimePatterns = mimePatterns;
}

VFileFilter::VFileFilter(const VFileFilter &other) = default;
VFileFilter &VFileFilter::operator=(const VFileFilter &other) = default;
VFileFilter::~VFileFilter() = default;

bool VFileFilter::operator==(const VFileFilter &other) const
{
    return d->label == other.d->label && d->filePatterns == other.d->filePatterns && d->mimePatterns == other.d->mimePatterns;
}

QString VFileFilter::label() const
{
    return d->label;
}

QStringList VFileFilter::filePatterns() const
{
    return d->filePatterns;
}

QStringList VFileFilter::mimePatterns() const
{
    return d->mimePatterns;
}

bool VFileFilter::isEmpty() const
{
    return d->filePatterns.isEmpty() && d->mimePatterns.isEmpty();
}

bool VFileFilter::isValid() const
{
    return d->isValid;
}

QString VFileFilter::toFilterString() const
{
    if (!d->filePatterns.isEmpty() && !d->mimePatterns.isEmpty()) {
        qCWarning(VEXA_CORE) << "VFileFilters with both mime and file patterns cannot be converted to filter strings";
        return QString();
    }
    // The label of a MIME filter is not written; fromMimeType() gets one again from the type name.
    if (!d->mimePatterns.isEmpty()) {
        return d->mimePatterns.join(QLatin1Char(' '));
    }
    const QString patterns = d->filePatterns.join(QLatin1Char(' '));
    // A label equal to the patterns adds nothing, and fromFilterString() recreates it for a line
    // without a bar, so "*.txt *.md" comes back unchanged.
    if (d->label.isEmpty() || patterns == d->label) {
        return patterns;
    }
    QString label = d->label;
    label.replace(QLatin1Char('/'), QStringLiteral("\\/"));
    return patterns + QLatin1Char('|') + label;
}

QList<VFileFilter> VFileFilter::fromFilterString(const QString &filterString)
{
    // Only the first slash decides. In "text/plain image/png" it follows a "t", so the text is
    // MIME names; in "*.c|C\/C++" it follows a backslash, so it belongs to a label.
    const qsizetype slash = filterString.indexOf(QLatin1Char('/'));
    if (slash > 0 && filterString.at(slash - 1) != QLatin1Char('\\')) {
        return fromMimeTypes(filterString.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }

    QString text = filterString;
    text.replace(QStringLiteral("\\/"), QStringLiteral("/"));

    QList<VFileFilter> filters;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            // The first bar separates patterns from label, so a label may itself contain bars.
            filters << VFileFilter(line.mid(bar + 1), line.left(bar).split(QLatin1Char(' ')), {});
        } else {
            const QStringList patterns = line.split(QLatin1Char(' '));
            filters << VFileFilter(patterns.join(QLatin1Char(' ')), patterns, {});
        }
    }
    return filters;
}

namespace {
// One database for the whole process: building it reads the MIME files.
QMimeDatabase &mimeDatabase()
{
    static QMimeDatabase db;
    return db;
}
} // namespace

VFileFilter VFileFilter::fromMimeType(const QString &mimeType)
{
    if (mimeType.isEmpty()) {
        qCWarning(VEXA_CORE) << "VFileFilter::fromMimeType() called with empty input";
        VFileFilter filter;
        filter.d->isValid = false;
        return filter;
    }

    const QMimeType type = mimeDatabase().mimeTypeForName(mimeType);
    if (type.isValid() || mimeType.endsWith(QLatin1String("/*"))) {
        return VFileFilter(type.isValid() ? type.comment() : QString(), {}, { mimeType });
    }

    qCWarning(VEXA_CORE) << "VFileFilter::fromMimeType() called with unknown MIME type" << mimeType;
    VFileFilter filter;
    filter.d->isValid = false;
    return filter;
}

QList<VFileFilter> VFileFilter::fromMimeTypes(const QStringList &mimeTypes)
{
    QList<VFileFilter> filters;
    filters.reserve(mimeTypes.size());
    for (const QString &name : mimeTypes) {
        // Invalid filters are kept, so the result has one filter for each name, in the same order.
        filters << fromMimeType(name);
    }
    return filters;
}

QDebug operator<<(QDebug dbg, const VFileFilter &filter)
{
    QDebugStateSaver saver(dbg);
    dbg << "VFileFilter(";
    dbg << "MIME patterns: " << filter.mimePatterns();
    dbg << "File patterns: " << filter.filePatterns();
    dbg << "label: " << filter.label();
    dbg << ")";
    return dbg;
}
