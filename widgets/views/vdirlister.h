/*
    The directory lister of widget applications: it knows the main window,
    so that the dialogs of its list jobs (their error messages included) are
    children of that window.
*/
#ifndef VDIRLISTER_H
#define VDIRLISTER_H

#include "vcoredirlister.h"
#include "vexawidgets_export.h"

#include <memory>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE
class VDirListerPrivate;

class VEXAWIDGETS_EXPORT VDirLister : public VCoreDirLister
{
    Q_OBJECT

public:
    explicit VDirLister(QObject *parent = nullptr);
    ~VDirLister() override;

    /**
     * The window the list jobs started from now on are tied to; null for none.
     * The lister does not watch the window: reset it before deleting the window.
     */
    void setMainWindow(QWidget *window);
    QWidget *mainWindow();

    bool autoErrorHandlingEnabled() const;

protected:
    void jobStarted(Vexa::ListJob *job) override;

private:
    std::unique_ptr<VDirListerPrivate> d;
};

#endif
