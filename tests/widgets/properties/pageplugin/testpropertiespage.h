/*
    A properties page made by the test plug-ins: one tab named after the
    plug-in, and a count of its applies kept on the application object.
*/
#ifndef TESTPROPERTIESPAGE_H
#define TESTPROPERTIESPAGE_H

#include "vpropertiesdialog.h"
#include "vpropertiesdialogplugin.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVariantList>

class TestPropertiesPage : public VPropertiesDialogPlugin
{
    Q_OBJECT

public:
    TestPropertiesPage(QObject *parent, const QString &name)
        : VPropertiesDialogPlugin(parent)
        , m_name(name)
    {
        setObjectName(name);
        auto *label = new QLabel(name);
        label->setObjectName(name + QLatin1String("Page"));
        properties->addPage(label, name);
    }

    void applyChanges() override
    {
        const QByteArray key = "applied" + m_name.toLatin1();
        qApp->setProperty(key.constData(), qApp->property(key.constData()).toInt() + 1);
        setDirty(false);
    }

private:
    QString m_name;
};

#endif
