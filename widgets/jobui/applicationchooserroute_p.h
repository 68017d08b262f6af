/*
    The way from the open-with question to the application chooser, which
    lives a floor above the question handlers.
*/
#ifndef VEXA_APPLICATIONCHOOSERROUTE_P_H
#define VEXA_APPLICATIONCHOOSERROUTE_P_H

#include "vservice.h"

#include <QList>
#include <QUrl>

class QDialog;
class QWidget;

namespace Vexa {
/**
 * Makes the application chooser for the open-with handler. The chooser's
 * own floor installs its route when the library is loaded; without one
 * the open-with question is cancelled at once.
 */
class ApplicationChooserRoute
{
public:
    virtual ~ApplicationChooserRoute() = default;

    /// A new chooser for @p urls of type @p mimeType, deleted on close, not shown yet.
    virtual QDialog *createChooser(const QList<QUrl> &urls, const QString &mimeType, QWidget *parent) const = 0;
    /// What the accepted @p chooser stands for: the chosen application, or one made from the typed command.
    virtual VService::Ptr chosenApplication(QDialog *chooser) const = 0;
};

/// Installs @p route (null removes it).
void setApplicationChooserRoute(const ApplicationChooserRoute *route);
const ApplicationChooserRoute *applicationChooserRoute();
} // namespace Vexa

#endif
