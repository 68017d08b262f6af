/*
    A drop-menu plug-in: one action that names the destination and the
    number of dropped items.
*/
#include "dndpopupmenuplugin.h"

#include <QAction>

class TestDndPlugin : public Vexa::DndPopupMenuPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.dndpopupmenu" FILE "testdndplugin.json")

public:
    explicit TestDndPlugin(QObject *parent = nullptr)
        : Vexa::DndPopupMenuPlugin(parent)
    {
    }

    QList<QAction *> actionsForDrop(const VFileItemListProperties &fileItemInfos, const QUrl &destination) override
    {
        auto *action = new QAction(QStringLiteral("%1 onto %2").arg(fileItemInfos.items().count()).arg(destination.fileName()), this);
        action->setObjectName(QStringLiteral("pluginAction"));
        return { action };
    }
};

#include "testdndplugin.moc"
