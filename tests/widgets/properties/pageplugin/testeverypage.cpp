/*
    A page plug-in without protocols or MIME types: loaded for every single item.
*/
#include "testpropertiespage.h"

class TestEveryPageFactory : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.propertiesdialog" FILE "testeverypage.json")

public:
    Q_INVOKABLE QObject *create(QWidget *, QObject *parent, const QVariantList &)
    {
        return new TestPropertiesPage(parent, QStringLiteral("Every"));
    }
};

#include "testeverypage.moc"
