/*
    The base of plug-ins that add actions to the menu shown for a drop.
*/
#ifndef DNDPOPUPMENUPLUGIN_H
#define DNDPOPUPMENUPLUGIN_H

#include "vexagui_export.h"
#include "vfileitemlistproperties.h"

#include <QList>
#include <QObject>
#include <QUrl>

QT_BEGIN_NAMESPACE
class QAction;
QT_END_NAMESPACE

namespace Vexa {
/**
 * Plug-ins live in the namespace "vx6/vexa_dnd". For each drop the menu asks
 * every plug-in for its actions and takes them over.
 */
class VEXAGUI_EXPORT DndPopupMenuPlugin : public QObject
{
    Q_OBJECT

public:
    explicit DndPopupMenuPlugin(QObject *parent = nullptr);
    ~DndPopupMenuPlugin() override;

    /// The actions for dropping the items of @p fileItemInfos onto @p destination; the caller takes them over.
    virtual QList<QAction *> actionsForDrop(const VFileItemListProperties &fileItemInfos, const QUrl &destination) = 0;
};
} // namespace Vexa

#endif
