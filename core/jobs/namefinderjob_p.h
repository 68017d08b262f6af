/*
    The private part of the name finder.
*/
#ifndef VEXA_NAMEFINDERJOB_P_H
#define VEXA_NAMEFINDERJOB_P_H

#include "namefinderjob.h"

#include <QPointer>
#include <QString>
#include <QUrl>

namespace Vexa {
class StatJob;

class NameFinderJobPrivate
{
public:
    /// Names tried before the job gives up: a worker that reports everything as existing must not keep it going for ever.
    static constexpr int s_maxAttempts = 10000;

    NameFinderJobPrivate(const QUrl &baseUrl, const QString &name, NameFinderJob *qq);

    void tryName();
    void statResult(StatJob *job);

    QUrl m_baseUrl;
    QString m_name;
    QUrl m_finalUrl;
    QPointer<StatJob> m_statJob;
    bool m_firstStat = true;
    int m_attempts = 0;
    NameFinderJob *const q;
};
} // namespace Vexa

#endif
