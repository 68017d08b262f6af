/*
    Carrying out a drop of URLs or data onto a destination.
*/
#ifndef VEXA_DROPJOB_H
#define VEXA_DROPJOB_H

#include "job.h"
#include "vexawidgets_export.h"

#include <QList>
#include <QPoint>
#include <QUrl>

QT_BEGIN_NAMESPACE
class QAction;
class QDropEvent;
QT_END_NAMESPACE
class VFileItemListProperties;

namespace Vexa {
class CopyJob;
class DropJobPrivate;

enum DropJobFlag
{
    DropJobDefaultFlags = 0,
    /// Build the drop menu but leave showing it to the application (DropJob::showMenu()).
    NoAutomaticMenu = 1,
};
Q_DECLARE_FLAGS(DropJobFlags, DropJobFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(DropJobFlags)

/**
 * Decides what a drop means, from the keyboard, the destination and a
 * popup menu, and carries it out: copy, move or link into a folder, move to
 * the trash, start the program dropped onto, or paste data as a new file.
 * Made by Vexa::drop(); starts by itself.
 */
class VEXAWIDGETS_EXPORT DropJob : public Job
{
    Q_OBJECT

public:
    ~DropJob() override;

    /// Actions of the application, put into the drop menu after the copy, move and link actions.
    void setApplicationActions(const QList<QAction *> &actions);

    /// Shows the menu of a job made with NoAutomaticMenu at @p p; does nothing for other jobs.
    void showMenu(const QPoint &p, QAction *atAction = nullptr);

Q_SIGNALS:
    void itemCreated(const QUrl &url);
    void copyJobStarted(Vexa::CopyJob *job);
    /// The menu is about to be shown; with NoAutomaticMenu, call showMenu() in reply.
    void popupMenuAboutToShow(const VFileItemListProperties &itemProps);

protected Q_SLOTS:
    void slotResult(VJob *job) override;

private:
    friend class DropJobPrivate;
    explicit DropJob(DropJobPrivate &dd);
    Q_DECLARE_PRIVATE(DropJob)
};

VEXAWIDGETS_EXPORT DropJob *drop(const QDropEvent *dropEvent, const QUrl &destUrl, JobFlags flags = DefaultFlags);
VEXAWIDGETS_EXPORT DropJob *drop(const QDropEvent *dropEvent, const QUrl &destUrl, DropJobFlags dropjobFlags, JobFlags flags = DefaultFlags);
} // namespace Vexa

#endif
