/*
    Finds a name that is still free in a folder.
*/
#ifndef VEXA_NAMEFINDERJOB_H
#define VEXA_NAMEFINDERJOB_H

#include "vcompositejob.h"
#include "vexacore_export.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace Vexa {
class NameFinderJobPrivate;

/**
 * Stats the wanted name in a folder and, while something exists under it,
 * tries suggested variants ("name (1).ext", ...). Only "does not exist"
 * counts as a free name: any other failure of the stat ends the job with
 * that error, and so does running out of attempts. The caller starts the
 * job; finalUrl(), baseUrl() and finalName() are valid after the result.
 */
class VEXACORE_EXPORT NameFinderJob : public VCompositeJob
{
    Q_OBJECT

public:
    NameFinderJob(const QUrl &baseUrl, const QString &name, QObject *parent = nullptr);
    ~NameFinderJob() override;

    void start() override;

    QUrl finalUrl() const;
    QUrl baseUrl() const;
    QString finalName() const;

private:
    friend class NameFinderJobPrivate;
    std::unique_ptr<NameFinderJobPrivate> const d;
};
} // namespace Vexa

#endif
