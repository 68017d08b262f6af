/*
 * Checks that the web-search actions hand back the selected text unaltered and that they add
 * nothing to a menu when the text is empty or blank, or when no search provider is known.
 */
#include <QMenu>
#include <QTest>

#include "vurifiltersearchprovideractions.h"

class VUriFilterSearchProviderActionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsTheSelectedText()
    {
        Vexa::VUriFilterSearchProviderActions actions;
        QCOMPARE(actions.selectedText(), QString());
        // The blanks at both ends belong to the expected value, so a setter that trimmed its text
        // would fail here.
        actions.setSelectedText(QStringLiteral("  some text "));
        QCOMPARE(actions.selectedText(), QStringLiteral("  some text "));
    }

    void nothingToOfferAddsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("white space") << QStringLiteral(" \t\n ");
        // No search plug-in is installed for the tests, so no provider is known.
        QTest::newRow("no providers") << QStringLiteral("search me");
    }

    void nothingToOfferAddsNothing()
    {
        QFETCH(QString, text);
        Vexa::VUriFilterSearchProviderActions actions;
        actions.setSelectedText(text);
        QMenu menu;
        actions.addWebShortcutsToMenu(&menu);
        QVERIFY(menu.actions().isEmpty());
    }
};

QTEST_MAIN(VUriFilterSearchProviderActionsTest)
#include "vurifiltersearchprovideractionstest.moc"
