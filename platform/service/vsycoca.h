/*
    Change notification of the application database.
*/
#ifndef VSYCOCA_H
#define VSYCOCA_H

#include "vservice_export.h"

#include <QObject>

#include <memory>

class VSycocaPrivate;

/**
 * The installed applications are read from their folders on every lookup;
 * this object only tells when they may have changed: databaseChanged() is
 * emitted when an "applications" folder of the generic data locations (or a
 * folder below one) changes, or when such a folder appears. One for the
 * process, living on the thread that asked for it first.
 */
class VSERVICE_EXPORT VSycoca : public QObject
{
    Q_OBJECT

public:
    static VSycoca *self();
    ~VSycoca() override;

Q_SIGNALS:
    void databaseChanged();

private:
    VSycoca();
    std::unique_ptr<VSycocaPrivate> const d;
};

#endif
