/*
    The widgets library's logging category: info and above by default,
    debug only when the rules ask for it.
*/
#include "vexawidgetsdebug_p.h"

#include <QTest>

class VexaWidgetsDebugTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void levels()
    {
        const QLoggingCategory &category = widgetsLogCategory();
        QCOMPARE(QLatin1String(category.categoryName()), QLatin1String("vx.vexa.widgets"));
        QVERIFY(!category.isDebugEnabled());
        QVERIFY(category.isInfoEnabled());
        QVERIFY(category.isWarningEnabled());
        QVERIFY(category.isCriticalEnabled());
    }

    void rulesEnableDebug()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("vx.vexa.widgets.debug=true"));
        QVERIFY(widgetsLogCategory().isDebugEnabled());
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!widgetsLogCategory().isDebugEnabled());
    }
};

QTEST_GUILESS_MAIN(VexaWidgetsDebugTest)
#include "vexawidgetsdebugtest.moc"
