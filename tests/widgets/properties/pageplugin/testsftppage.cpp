/*
    A page plug-in for items of the "sftp" scheme only.
*/
#include "testpropertiespage.h"

class TestSftpPageFactory : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.brenvo.vexa.propertiesdialog" FILE "testsftppage.json")

public:
    Q_INVOKABLE QObject *create(QWidget *, QObject *parent, const QVariantList &)
    {
        return new TestPropertiesPage(parent, QStringLiteral("Sftp"));
    }
};

#include "testsftppage.moc"
