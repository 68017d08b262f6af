/*
 * Keeps a filter's data, which copies of the filter share until one changes.
 */
#ifndef VFILEFILTER_P_H
#define VFILEFILTER_P_H

#include <QSharedData>
#include <QString>
#include <QStringList>

class VFileFilterPrivate : public QSharedData
{
public:
    QString label;
    QStringList filePatterns;
    QStringList mimePatterns;
    bool isValid = true;
};

#endif
