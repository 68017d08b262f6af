/*
    The state of the properties dialog.
*/
#ifndef VPROPERTIESDIALOG_P_H
#define VPROPERTIESDIALOG_P_H

#include "vfileitem.h"

#include <QList>
#include <QPointer>
#include <QUrl>

class VPageWidgetItem;
class VPropertiesDialog;
class VPropertiesDialogPlugin;

namespace BrenvoPrivate {
class VFilePropsPlugin;
class VFilePermissionsPropsPlugin;
class VDesktopPropsPlugin;
class VUrlPropsPlugin;

/**
 * The most local URL of @p url for a page of @p dialog, waiting for the
 * answer (a local URL is its own); an empty URL when @p guard went meanwhile.
 */
QUrl mostLocalUrlOf(const QUrl &url, VPropertiesDialog *dialog, const QPointer<QObject> &guard);

/**
 * The local path a desktop entry page of @p dialog writes to: the most local
 * URL of the dialog's URL, which must be a local file that can be opened for
 * writing (with @p makeFolder its folder is made first). When it is not, the
 * user is told, the dialog's apply stops, and the result is empty; it is
 * empty as well when @p guard went meanwhile.
 */
QString writableEntryPath(VPropertiesDialog *dialog, const QPointer<QObject> &guard, bool makeFolder);
} // namespace BrenvoPrivate

class VPropertiesDialogPrivate
{
public:
    explicit VPropertiesDialogPrivate(VPropertiesDialog *qq)
        : q(qq)
    {
    }
    ~VPropertiesDialogPrivate();

    void init();
    void insertPages();
    void insertPlugin(VPropertiesDialogPlugin *plugin);
    /// After the General page: the Permissions page, if it has work.
    void continueAfterGeneral();
    /// After the General and Permissions pages: every other dirty page, then close.
    void continueAfterPermissions();
    void close(bool accepted);

    VPropertiesDialog *const q;
    bool aborted = false;
    VPageWidgetItem *fileSharePage = nullptr;
    BrenvoPrivate::VFilePropsPlugin *filePropsPlugin = nullptr;
    BrenvoPrivate::VFilePermissionsPropsPlugin *filePermsPlugin = nullptr;
    BrenvoPrivate::VDesktopPropsPlugin *desktopPropsPlugin = nullptr;
    BrenvoPrivate::VUrlPropsPlugin *urlPropsPlugin = nullptr;
    QUrl url;
    VFileItemList items;
    QString defaultName;
    QUrl currentDir;
    QList<VPropertiesDialogPlugin *> pages;
    /// Whether an apply runs; the pages' "done" signals only continue the chain then.
    bool applying = false;
};

#endif
