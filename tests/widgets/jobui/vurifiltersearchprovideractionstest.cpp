/*
 * Drives VUriFilterSearchProviderActions from outside: a test sets the selected text, has
 * addWebShortcutsToMenu fill a fresh QMenu and inspects what was added. Before the first test, a
 * shell script named vcmshell6 is written into a temporary directory, and a test decides through
 * PATH whether it can be found. PATH is put back after each test function and data row, so no test
 * depends on the choice of another. Triggered entries are judged by their effects outside the
 * menu: the arguments the started script records, and the URLs that reach a recorder registered
 * for the test scheme.
 */
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "argdumpreader.h"
#include "urlrecorder.h"
#include "vurifiltersearchprovideractions.h"

namespace {
// Flattens actions to strings in menu order, with "--" for a separator, so that one comparison
// checks texts, order and separators together.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList result;
    for (const QAction *action : actions) {
        result.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    }
    return result;
}

// Null unless the menu holds exactly one action and that action has a submenu, so callers check
// the result before using it.
QMenu *webShortcutsMenu(const QMenu &menu)
{
    const QList<QAction *> actions = menu.actions();
    return actions.size() == 1 ? actions.first()->menu() : nullptr;
}
} // namespace

class VUriFilterSearchProviderActionsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_bin;
    // PATH as it was at the start. Both settings are built from it, so repeated calls do not pile
    // up directories.
    QByteArray m_path;

    // "vcmshell6" on the search path, recording its arguments, or no such program.
    void setSettingsProgramInstalled(bool installed)
    {
        // The directory goes in front, so the script wins over a real program of the same name.
        // Without it, the outcome rests on the original PATH holding no vcmshell6.
        qputenv("PATH", installed ? QFile::encodeName(m_bin.path()) + ':' + m_path : m_path);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bin.isValid());
        // Before the process-wide filter first loads its plug-ins.
        QCoreApplication::addLibraryPath(QStringLiteral(VEXA_SEARCHFILTER_PLUGIN_PATH));
        m_path = qgetenv("PATH");
        const QString program = m_bin.filePath(QStringLiteral("vcmshell6"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // exec replaces the shell with the recording program, and the quoted "$@" passes each
        // argument on unchanged, even one that contains blanks.
        script.write("#!/bin/sh\nexec '" + QFile::encodeName(VexaTest::argdumpPath()) + "' \"$@\"\n");
        script.close();
        // A newly written file is not executable, and a search for programs passes over such a
        // file.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void cleanup()
    {
        qputenv("PATH", m_path);
    }

    void keepsTheSelectedText()
    {
        Vexa::VUriFilterSearchProviderActions actions;
        QCOMPARE(actions.selectedText(), QString());
        actions.setSelectedText(QStringLiteral("  some text "));
        // The text is kept with its outer blanks; simplifying shows up only in the title and the
        // query.
        QCOMPARE(actions.selectedText(), QStringLiteral("  some text "));
    }

    void nothingToOfferAddsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // Not an empty string, but nothing is left of it once white space is simplified.
        QTest::newRow("white space") << QStringLiteral(" \t\n ");
        // The search plug-in knows no provider for it.
        QTest::newRow("no providers") << QStringLiteral("no provider for this");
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

    void providersAreOffered_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("query");
        QTest::newRow("short") << QStringLiteral("cheese") << QStringLiteral("Search for 'cheese' with") << QStringLiteral("cheese");
        // Exactly 21 characters are not shortened.
        QTest::newRow("21 characters") << QStringLiteral("twenty-one characters") << QStringLiteral("Search for 'twenty-one characters' with")
                                       << QStringLiteral("twenty-one characters");
        // The title shows the simplified text squeezed to 21 characters; the query has all of it.
        QTest::newRow("long") << QStringLiteral("  a very\tlong\n selection of words here ") << QStringLiteral("Search for 'a very long select...' with")
                              << QStringLiteral("a very long selection of words here");
    }

    void providersAreOffered()
    {
        QFETCH(QString, selection);
        QFETCH(QString, title);
        QFETCH(QString, query);
        setSettingsProgramInstalled(false);
        Vexa::VUriFilterSearchProviderActions actions;
        actions.setSelectedText(selection);
        QMenu menu;
        // An entry that is already there shows that the submenu is appended behind existing ones:
        // two actions, the new one at index 1.
        menu.addAction(QStringLiteral("Copy"));
        actions.addWebShortcutsToMenu(&menu);
        QCOMPARE(menu.actions().size(), 2);
        QMenu *submenu = menu.actions().at(1)->menu();
        QVERIFY(submenu);
        QCOMPARE(submenu->title(), title);
        // In the plug-in's order; without the settings program no separator and no configure entry.
        QCOMPARE(texts(submenu->actions()), QStringList({ QStringLiteral("Engine"), QStringLiteral("Unknown Place") }));
        // The data is the provider's shortcut, a colon and the whole simplified text, as in
        // "en:cheese", not the shortened form of the title.
        QCOMPARE(submenu->actions().at(0)->data().toString(), QStringLiteral("en:") + query);
        QCOMPARE(submenu->actions().at(1)->data().toString(), QStringLiteral("up:") + query);
    }

    void everyCallAddsItsOwnSubmenu()
    {
        Vexa::VUriFilterSearchProviderActions actions;
        actions.setSelectedText(QStringLiteral("cheese"));
        QMenu menu;
        actions.addWebShortcutsToMenu(&menu);
        actions.addWebShortcutsToMenu(&menu);
        QCOMPARE(menu.actions().size(), 2);
        // Fails if both actions share one submenu, and also if neither has one, since two null
        // pointers are equal.
        QVERIFY(menu.actions().at(0)->menu() != menu.actions().at(1)->menu());
    }

    void configureEntryNeedsTheSettingsProgram_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("installed") << true
                                   << QStringList({ QStringLiteral("Engine"), QStringLiteral("Unknown Place"), QStringLiteral("--"),
                                          QStringLiteral("Configure Web Shortcuts…") });
        QTest::newRow("missing") << false << QStringList({ QStringLiteral("Engine"), QStringLiteral("Unknown Place") });
    }

    void configureEntryNeedsTheSettingsProgram()
    {
        QFETCH(bool, installed);
        QFETCH(QStringList, entries);
        setSettingsProgramInstalled(installed);
        Vexa::VUriFilterSearchProviderActions actions;
        actions.setSelectedText(QStringLiteral("cheese"));
        QMenu menu;
        actions.addWebShortcutsToMenu(&menu);
        QMenu *submenu = webShortcutsMenu(menu);
        QVERIFY(submenu);
        QCOMPARE(texts(submenu->actions()), entries);
        if (!installed) {
            return;
        }
        QAction *configure = submenu->actions().last();
        QTemporaryDir dumps;
        const QString dump = dumps.filePath(QStringLiteral("dump"));
        // Set before the trigger, because a process gets its environment when it is started.
        qputenv("ARGDUMP_FILE", QFile::encodeName(dump));
        configure->trigger();
        VexaTest::ArgDump recorded;
        // The script runs as a process of its own, so the dump appears some time after trigger()
        // returns. The macro repeats the whole expression, so the file is read anew until the
        // record is valid.
        QTRY_VERIFY((recorded = VexaTest::readArgDump(dump)).valid);
        // The first recorded entry is left out of the comparison; exactly one argument must follow
        // it.
        QCOMPARE(recorded.arguments.mid(1), QStringList({ QStringLiteral("webshortcuts") }));
        qunsetenv("ARGDUMP_FILE");
    }

    void choosingAProviderOpensItsSearch()
    {
        VexaTest::UrlRecorder recorder;
        // Sends URLs of this scheme to the recorder's open slot instead of to the desktop. The
        // registration is process-wide, so it is taken back at the end.
        QDesktopServices::setUrlHandler(QStringLiteral("vexatest-search"), &recorder, "open");
        Vexa::VUriFilterSearchProviderActions actions;
        actions.setSelectedText(QStringLiteral(" grated  cheese "));
        QMenu menu;
        actions.addWebShortcutsToMenu(&menu);
        QMenu *submenu = webShortcutsMenu(menu);
        QVERIFY(submenu);
        // The shortcut filter turns no "up:" query into a URL: nothing opens.
        submenu->actions().at(1)->trigger();
        submenu->actions().at(0)->trigger();
        // One URL after two triggers; its path, checked next, shows that it came from the second.
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.opened.first().path(), QStringLiteral("/engine"));
        // The value is compared in decoded form: " grated  cheese " has lost its outer blanks and
        // its double blank.
        QCOMPARE(QUrlQuery(recorder.opened.first()).queryItemValue(QStringLiteral("q")), QStringLiteral("grated cheese"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("vexatest-search"));
    }
};

QTEST_MAIN(VUriFilterSearchProviderActionsTest)
#include "vurifiltersearchprovideractionstest.moc"
