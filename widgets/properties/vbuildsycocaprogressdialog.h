/*
    A busy dialog while the service database is rebuilt.
*/
#ifndef VBUILDSYCOCAPROGRESSDIALOG_H
#define VBUILDSYCOCAPROGRESSDIALOG_H

#include "vexawidgets_export.h"

#include <QProgressDialog>

#include <memory>

class VBuildSycocaProgressDialogPrivate;

class VEXAWIDGETS_EXPORT VBuildSycocaProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    /**
     * Runs "vbuildsycoca6" under a modal busy dialog and returns when it
     * has exited or the user pressed Cancel. A cancelled rebuild is not
     * killed: it finishes on its own, so the database is never left half
     * written. Without the tool in the search path nothing is shown.
     */
    static void rebuildVSycoca(QWidget *parent);

private:
    VBuildSycocaProgressDialog(QWidget *parent, const QString &title, const QString &text);
    ~VBuildSycocaProgressDialog() override;

    std::unique_ptr<VBuildSycocaProgressDialogPrivate> const d;
};

#endif
