/*
    The base of plug-ins that add actions to the context menu of file items.
*/
#ifndef VABSTRACTFILEITEMACTIONPLUGIN_H
#define VABSTRACTFILEITEMACTIONPLUGIN_H

#include "vexawidgets_export.h"

#include <QList>
#include <QObject>

QT_BEGIN_NAMESPACE
class QAction;
class QWidget;
QT_END_NAMESPACE
class VFileItemListProperties;

/**
 * Plug-ins live in the namespace "vx6/vfileitemaction"; their metadata
 * lists the MIME types they serve, and "X-Brenvo-Show-In-Submenu" set to
 * "true" puts their actions into the actions submenu. A plug-in is loaded
 * once per VFileItemActions object and asked again for every menu.
 */
class VEXAWIDGETS_EXPORT VAbstractFileItemActionPlugin : public QObject
{
    Q_OBJECT

public:
    explicit VAbstractFileItemActionPlugin(QObject *parent = nullptr);
    ~VAbstractFileItemActionPlugin() override;

    /// The actions for the selection @p fileItemInfos; @p parentWidget (may be null) is the window for dialogs.
    virtual QList<QAction *> actionsForItems(const VFileItemListProperties &fileItemInfos, QWidget *parentWidget) = 0;

Q_SIGNALS:
    void error(const QString &errorMessage);
};

#endif
