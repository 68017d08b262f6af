/*
    An item action plug-in for PNG images whose action belongs with the
    service actions, in their submenu when there is one.
*/
#include "vabstractfileitemactionplugin.h"
#include "vfileitemlistproperties.h"

#include <QAction>

class TestSubmenuFileItemActionPlugin : public VAbstractFileItemActionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.fileitemaction" FILE "testsubmenufileitemactionplugin.json")

public:
    explicit TestSubmenuFileItemActionPlugin(QObject *parent = nullptr)
        : VAbstractFileItemActionPlugin(parent)
    {
    }

    QList<QAction *> actionsForItems(const VFileItemListProperties &, QWidget *) override
    {
        return { new QAction(QStringLiteral("Submenu plug-in action"), this) };
    }
};

#include "testsubmenufileitemactionplugin.moc"
