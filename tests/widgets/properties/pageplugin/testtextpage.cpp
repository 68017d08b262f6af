/*
    A page plug-in for local and sftp text files and what inherits plain text.
*/
#include "testpropertiespage.h"

class TestTextPageFactory : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.propertiesdialog" FILE "testtextpage.json")

public:
    Q_INVOKABLE QObject *create(QWidget *, QObject *parent, const QVariantList &)
    {
        return new TestPropertiesPage(parent, QStringLiteral("Text"));
    }
};

#include "testtextpage.moc"
