/*
    An item action plug-in for plain text and what inherits it: one action
    named after the number of items, which reports a failure when triggered,
    and a count of how often it was asked.
*/
#include "vabstractfileitemactionplugin.h"
#include "vfileitemlistproperties.h"

#include <QAction>
#include <QCoreApplication>

class TestFileItemActionPlugin : public VAbstractFileItemActionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.fileitemaction" FILE "testfileitemactionplugin.json")

public:
    explicit TestFileItemActionPlugin(QObject *parent = nullptr)
        : VAbstractFileItemActionPlugin(parent)
    {
    }

    QList<QAction *> actionsForItems(const VFileItemListProperties &fileItemInfos, QWidget *) override
    {
        // The test reads how often the plug-in was asked from the application.
        qApp->setProperty("fileItemActionPluginCalls", qApp->property("fileItemActionPluginCalls").toInt() + 1);
        auto *action = new QAction(QStringLiteral("Plug-in action for %1").arg(fileItemInfos.items().count()), this);
        action->setObjectName(QStringLiteral("pluginaction"));
        const int count = int(fileItemInfos.items().count());
        connect(action, &QAction::triggered, this, [this, count] { Q_EMIT error(QStringLiteral("Plug-in failed for %1").arg(count)); });
        return { action };
    }
};

#include "testfileitemactionplugin.moc"
