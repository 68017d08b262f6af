/*
 * Builds file context menus from desktop files, folder-defined actions and a test plug-in, then
 * compares the entries or triggers them and watches the outcome. The environment is pointed at
 * m_system before the first test, so desktop files written below it become input for
 * VFileItemActions. Service menus are wiped before each test function or data row, while
 * application files and mimeapps.list are removed by the tests that write them. Triggered commands
 * run as separate processes and leave files behind, which the tests poll for.
 */
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "argdumpreader.h"
#include "vconfiggroup.h"
#include "vfileitem.h"
#include "vfileitemactions.h"
#include "vfileitemlistproperties.h"
#include "vsharedconfig.h"
#include "widgetstesthelpers.h"

#include <sys/stat.h>

namespace {
// Replaces the content of an existing file. A failed open or a short write gives false, which
// callers turn into a test failure through QVERIFY.
bool writeFile(const QString &path, const QByteArray &content)
{
    // QFile does not create missing folders, so the parent path is made first. This also serves
    // file names that contain slashes themselves, as one of the names in the argument test does.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Builds a service menu in which each name is both the id of an action group and its visible
// label. All the actions share one command, by default "true", which does nothing and succeeds.
QByteArray serviceMenu(const QStringList &actionNames, const QByteArray &extra = QByteArray(), const QByteArray &exec = QByteArray("true"))
{
    // The extra lines go in before the first action group, so they belong to [Desktop Entry] and
    // apply to the whole file. Appended at the end they would fall into the last action's group
    // instead.
    QByteArray text = "[Desktop Entry]\nType=Service\nMimeType=all/all;\nActions=" + actionNames.join(QLatin1Char(';')).toUtf8() + ";\n" + extra;
    for (const QString &name : actionNames) {
        text += "\n[Desktop Action " + name.toUtf8() + "]\nName=" + name.toUtf8() + "\nExec=" + exec + "\n";
    }
    return text;
}

// The MIME type list is copied as given, so the caller supplies the semicolons, as in
// "image/png;image/jpeg;".
QByteArray application(const char *name, const char *mimeTypes)
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true %U\nMimeType=" + mimeTypes + "\n";
}

// Lists the labels of one menu level in order. An entry that opens a submenu is listed by its own
// title, but its contents are not visited. An empty object name lets all non-separator actions
// through.
QStringList texts(const QList<QAction *> &actions, const QString &objectName = QString())
{
    QStringList result;
    for (const QAction *action : actions) {
        if (!action->isSeparator() && (objectName.isEmpty() || action->objectName() == objectName)) {
            result.append(action->text());
        }
    }
    return result;
}

// Searches depth first and compares the full text, including a mnemonic "&". Returns null when
// neither the menu nor its submenus have the entry, so the caller has to check before triggering.
QAction *findAction(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
        if (action->menu()) {
            if (QAction *found = findAction(action->menu(), text)) {
                return found;
            }
        }
    }
    return nullptr;
}
} // namespace

class VFileItemActionsTest : public QObject
{
    Q_OBJECT

private:
    // Stands in for the system data folder, with service menus, applications and a link to the
    // MIME database; its "etc" subfolder is the system configuration folder.
    QTemporaryDir m_system;
    QTemporaryDir m_files;

    QString serviceMenus() const
    {
        return m_system.path() + QLatin1String("/vexa/servicemenus/");
    }

    // The folder is created again right after its removal, so it exists even for a test that
    // writes no service menu.
    void clearServiceMenus()
    {
        QDir(serviceMenus()).removeRecursively();
        QDir().mkpath(serviceMenus());
    }

    // Creates a real one-byte file in m_files. The name is used unchanged in the path, so quotes,
    // newlines and shell syntax reach the item as they are; using a name twice overwrites the same
    // file.
    VFileItem localFile(const QString &name, const char *mimeType = "text/plain")
    {
        const QString path = m_files.filePath(name);
        writeFile(path, "x");
        Q_UNUSED(mimeType)
        // Typed by the name, as a listing would.
        return VFileItem(QUrl::fromLocalFile(path));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_system.isValid());
        QVERIFY(m_files.isValid());
        // Only this test's desktop files make up the system data folder.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_system.path()));
        // The MIME database stays the system's.
        QFile::link(QStringLiteral("/usr/share/mime"), m_system.path() + QLatin1String("/mime"));
        QCoreApplication::addLibraryPath(QStringLiteral(VEXA_FILEITEMACTION_PLUGIN_PATH));
        // The mimeapps.list files that the application tests write under "etc" are found through
        // this variable.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_system.path() + QLatin1String("/etc")));
    }

    // Qt Test calls this before every test function and again for every data row, so service menus
    // from one row cannot show up in the next.
    void init()
    {
        clearServiceMenus();
    }

    // The two rows sit on either side of the limit: three ordinary actions stay directly in the
    // menu, four move into the submenu.
    void ordinaryActionsGoIntoActionsSubmenu_data()
    {
        QTest::addColumn<int>("ordinary");
        QTest::addColumn<bool>("submenu");
        QTest::newRow("three") << 3 << false;
        QTest::newRow("four") << 4 << true;
    }

    void ordinaryActionsGoIntoActionsSubmenu()
    {
        QFETCH(int, ordinary);
        QFETCH(bool, submenu);
        QStringList names;
        for (int i = 0; i < ordinary; ++i) {
            names.append(QStringLiteral("Action%1").arg(i));
        }
        QVERIFY(writeFile(serviceMenus() + QLatin1String("ordinary.desktop"), serviceMenu(names)));
        // The top-level action does not count towards the limit. In the "three" row the menu gets
        // four actions in total and still must not have a submenu.
        QVERIFY(writeFile(serviceMenus() + QLatin1String("top.desktop"), serviceMenu({ QStringLiteral("Top") }, "X-Brenvo-Priority=TopLevel\n")));

        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ localFile(QStringLiteral("a.txt")) })));
        QMenu menu;
        // Asking for service menu actions alone keeps plug-in entries out, so the complete lists
        // can be compared below.
        actions.addActionsTo(&menu, VFileItemActions::ServiceMenuActions);
        QAction *actionsMenu = nullptr;
        for (QAction *action : menu.actions()) {
            if (action->objectName() == QLatin1String("actions_submenu")) {
                actionsMenu = action;
            }
        }
        QCOMPARE(bool(actionsMenu), submenu);
        if (submenu) {
            QCOMPARE(actionsMenu->text(), QStringLiteral("&Actions"));
            // The order inside the submenu must be the order of the Actions key, here Action0 to
            // Action3.
            QCOMPARE(texts(actionsMenu->menu()->actions()), names);
            // The top-level entry stays in the menu, after the submenu.
            QCOMPARE(texts(menu.actions()), QStringList({ QStringLiteral("&Actions"), QStringLiteral("Top") }));
        } else {
            QCOMPARE(texts(menu.actions()), names + QStringList({ QStringLiteral("Top") }));
        }
    }

    void protocolExclusion_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("offered");
        QTest::newRow("local") << QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")) << true;
        QTest::newRow("remote") << QUrl(QStringLiteral("sftp://host/a.txt")) << true;
        QTest::newRow("trash") << QUrl(QStringLiteral("trash:/0-a.txt")) << false;
    }

    void protocolExclusion()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, offered);
        // The "!" turns the protocol key into an exclusion: the action is expected for file and
        // sftp URLs but not for trash.
        QVERIFY(writeFile(serviceMenus() + QLatin1String("nottrash.desktop"), serviceMenu({ QStringLiteral("NotTrash") }, "X-Brenvo-Protocol=!trash\n")));
        VFileItemActions actions;
        // MIME type and mode are passed in, since the test creates nothing at these URLs that they
        // could be read from.
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ VFileItem(url, QStringLiteral("text/plain"), S_IFREG | 0644) })));
        QMenu menu;
        actions.addActionsTo(&menu);
        // This menu is built without restricting the kind of action, so the check looks for one
        // label and ignores whatever else is offered.
        QCOMPARE(texts(menu.actions()).contains(QStringLiteral("NotTrash")), offered);
    }

    void rankingOverTypes()
    {
        const QString apps = m_system.path() + QLatin1String("/applications/");
        QVERIFY(writeFile(apps + QLatin1String("vxx.desktop"), application("X", "image/png;image/jpeg;")));
        QVERIFY(writeFile(apps + QLatin1String("vxy.desktop"), application("Y", "image/png;image/jpeg;")));
        QVERIFY(writeFile(apps + QLatin1String("vxz.desktop"), application("Z", "image/png;")));
        // The position in each line gives the rank: X is 0 for PNG and 1 for JPEG, Y is 1 and 0,
        // and Z is 2 for PNG and absent for JPEG.
        QVERIFY(writeFile(m_system.path() + QLatin1String("/etc/mimeapps.list"),
            "[Added Associations]\nimage/png=vxx.desktop;vxy.desktop;vxz.desktop;\nimage/jpeg=vxy.desktop;vxx.desktop;\n"));
        // Reads the configuration again now that the file is written, so that content loaded
        // earlier in this process does not hide the new associations.
        VSharedConfig::openConfig(QStringLiteral("mimeapps.list"), VConfig::CascadeConfig)->reparseConfiguration();
        const VService::List ranked = VFileItemActions::associatedApplications({ QStringLiteral("image/png"), QStringLiteral("image/jpeg") });
        QStringList names;
        for (const VService::Ptr &service : ranked) {
            names.append(service->name());
        }
        // Equal ranks leave the order of X and Y open, so the names are sorted before they are
        // compared.
        names.sort();
        // X ranks 0+1, Y 1+0: tied; Z handles only one of the types.
        QCOMPARE(names, QStringList({ QStringLiteral("X"), QStringLiteral("Y") }));
        // init() clears only service menus. Left in place, these associations and applications
        // would affect the tests that follow.
        QFile::remove(m_system.path() + QLatin1String("/etc/mimeapps.list"));
        QDir(apps).removeRecursively();
    }

    // P is the default for both selected types, so it should get its own entry at the top, with Q
    // and R as the remaining choices.
    void sharedPreferredApplication()
    {
        const QString apps = m_system.path() + QLatin1String("/applications/");
        QVERIFY(writeFile(apps + QLatin1String("vxp.desktop"), application("P", "image/png;image/jpeg;")));
        QVERIFY(writeFile(apps + QLatin1String("vxq.desktop"), application("Q", "image/png;image/jpeg;")));
        QVERIFY(writeFile(apps + QLatin1String("vxr.desktop"), application("R", "image/png;image/jpeg;")));
        QVERIFY(writeFile(m_system.path() + QLatin1String("/etc/mimeapps.list"), "[Default Applications]\nimage/png=vxp.desktop;\nimage/jpeg=vxp.desktop;\n"));
        VSharedConfig::openConfig(QStringLiteral("mimeapps.list"), VConfig::CascadeConfig)->reparseConfiguration();
        VFileItemActions actions;
        actions.setItemListProperties(
            VFileItemListProperties(VFileItemList({ localFile(QStringLiteral("a.png"), "image/png"), localFile(QStringLiteral("b.jpg"), "image/jpeg") })));
        QMenu menu;
        actions.insertOpenWithActionsTo(nullptr, &menu, {});
        const QStringList top = texts(menu.actions());
        // value(0) yields an empty string for an empty menu, so that case ends in a failed
        // comparison and not in an out-of-range access.
        QCOMPARE(top.value(0), QStringLiteral("&Open with P"));
        QStringList offered = texts(menu.actions(), QStringLiteral("openwith"));
        // The remaining applications may sit in the menu itself or in a submenu. Collecting from
        // both makes the count independent of that layout.
        for (QAction *action : menu.actions()) {
            if (action->menu()) {
                offered += texts(action->menu()->actions(), QStringLiteral("openwith"));
            }
        }
        // Looks for a capital P anywhere in the collected labels. This works only while the labels
        // for Q and R contain none, so keep that in mind when renaming the applications.
        QVERIFY2(!offered.join(QLatin1Char('|')).contains(QLatin1Char('P')), qPrintable(offered.join(QLatin1Char('|'))));
        QCOMPARE(offered.count(), 2);
        QFile::remove(m_system.path() + QLatin1String("/etc/mimeapps.list"));
        QDir(apps).removeRecursively();
    }

    void chosenActionGetsHostileNamesAsSingleArguments()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString dump = dir.filePath(QStringLiteral("dump"));
        // The recorder inherits this variable through the script and learns from it where to write
        // its dump.
        qputenv("ARGDUMP_FILE", QFile::encodeName(dump));
        // A shell script between the launcher and the recorder, as a user's own script would be.
        const QString script = dir.filePath(QStringLiteral("recorder"));
        // "$@" in double quotes hands each argument on as one word, whatever it contains. An
        // unquoted form would split names at spaces and newlines and spoil the comparison.
        QVERIFY(writeFile(script, "#!/bin/sh\nexec '" + QFile::encodeName(VexaTest::argdumpPath()) + "' recorded \"$@\"\n"));
        // A newly written file has no execute permission, so the launch would fail without this.
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray exec = QFile::encodeName(script) + " %F";
        QVERIFY(writeFile(serviceMenus() + QLatin1String("record.desktop"), serviceMenu({ QStringLiteral("Record") }, QByteArray(), exec)));

        const QString pwned = dir.filePath(QStringLiteral("pwned"));
        // The names cover both kinds of quotes, a command substitution, a newline and a leading
        // dash. The second contains the absolute path of "pwned", so its slashes make it a file
        // several folders deep below m_files.
        const QStringList names = { QStringLiteral("it's \"quoted\""), QStringLiteral("$(touch ") + pwned + QLatin1Char(')'), QStringLiteral("line\nbreak"),
            QStringLiteral("-rf") };
        VFileItemList items;
        QStringList paths;
        for (const QString &name : names) {
            items.append(localFile(name));
            paths.append(m_files.filePath(name));
        }
        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(items));
        QMenu menu;
        actions.addActionsTo(&menu);
        QAction *record = findAction(&menu, QStringLiteral("Record"));
        QVERIFY(record);
        record->trigger();
        VexaTest::ArgDump recorded;
        // Launching returns before the recorder has finished, so the dump is read repeatedly until
        // it is valid. The assignment inside the condition keeps the last result for the
        // comparison.
        QTRY_VERIFY((recorded = VexaTest::readArgDump(dump)).valid);
        // The first recorded argument is skipped. What remains must be exactly five entries: the
        // word "recorded" from the script and the four paths in selection order.
        QCOMPARE(recorded.arguments.mid(1), QStringList({ QStringLiteral("recorded") }) + paths);
        // This file would exist if a shell had evaluated the second name as code.
        QVERIFY(!QFile::exists(pwned));
        qunsetenv("ARGDUMP_FILE");
    }

    // A plug-in can be left out in two ways, by the user's "Show" setting or by the caller's
    // exclude list. In both cases it must not even be called, hence zero calls.
    void pluginServesInheritingTypes_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("excluded");
        QTest::addColumn<int>("calls");
        QTest::newRow("offered") << true << false << 1;
        QTest::newRow("hidden") << false << false << 0;
        QTest::newRow("excluded") << true << true << 0;
    }

    void pluginServesInheritingTypes()
    {
        QFETCH(bool, shown);
        QFETCH(bool, excluded);
        QFETCH(int, calls);
        VSharedConfig::Ptr config = VSharedConfig::openConfig(QStringLiteral("vservicemenurc"), VConfig::CascadeConfig);
        config->group(QStringLiteral("Show")).writeEntry("testfileitemaction", shown);
        config->sync();
        // The call count is kept as a property of the application object, which outlives a data
        // row, so it starts from zero here.
        qApp->setProperty("fileItemActionPluginCalls", 0);

        VFileItemActions actions;
        // C sources are plain text by inheritance.
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ localFile(QStringLiteral("a.c")), localFile(QStringLiteral("b.c")) })));
        QMenu menu;
        const QStringList excludeList = excluded ? QStringList({ QStringLiteral("testfileitemaction") }) : QStringList();
        actions.addActionsTo(&menu, VFileItemActions::PluginActions, {}, excludeList);
        QCOMPARE(qApp->property("fileItemActionPluginCalls").toInt(), calls);
        // The label carries the number of selected items, which shows that both files reached the
        // plug-in in a single call.
        QCOMPARE(texts(menu.actions()), calls ? QStringList({ QStringLiteral("Plug-in action for 2") }) : QStringList());
        // The setting is stored in a configuration file and would otherwise carry over. A leftover
        // false could let the folder test below pass without testing anything.
        config->group(QStringLiteral("Show")).deleteEntry("testfileitemaction");
        config->sync();
    }

    void pluginNotOfferedForFolders()
    {
        qApp->setProperty("fileItemActionPluginCalls", 0);
        QTemporaryDir dir;
        VFileItemActions actions;
        actions.setItemListProperties(
            VFileItemListProperties(VFileItemList({ VFileItem(QUrl::fromLocalFile(dir.path()), QStringLiteral("inode/directory"), S_IFDIR | 0755) })));
        QMenu menu;
        actions.addActionsTo(&menu, VFileItemActions::PluginActions);
        // An empty menu alone would not tell whether the plug-in was asked and returned nothing;
        // the count shows that it was not asked.
        QCOMPARE(qApp->property("fileItemActionPluginCalls").toInt(), 0);
        QVERIFY(menu.actions().isEmpty());
    }

    void folderActionsAreAskedAbout_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    // A folder can define actions in its own .directory file. Running one must first bring up a
    // question, and the command may run only after it is accepted.
    void folderActionsAreAskedAbout()
    {
        QFETCH(bool, confirm);
        QTemporaryDir downloads;
        QVERIFY(downloads.isValid());
        const QString folder = downloads.filePath(QStringLiteral("unpacked"));
        QVERIFY(QDir().mkpath(folder));
        const QString created = downloads.filePath(QStringLiteral("created"));
        QVERIFY(writeFile(folder + QLatin1String("/.directory"),
            "[Desktop Entry]\nActions=Create;\n\n[Desktop Action Create]\nName=Create\nExec=touch " + QFile::encodeName(created) + "\n"));
        // A trusted service menu whose run comes after the folder action's answer.
        QTemporaryDir dumps;
        const QString dump = dumps.filePath(QStringLiteral("dump"));
        qputenv("ARGDUMP_FILE", QFile::encodeName(dump));
        QVERIFY(writeFile(serviceMenus() + QLatin1String("later.desktop"),
            serviceMenu({ QStringLiteral("Later") }, QByteArray(), QFile::encodeName(VexaTest::argdumpPath()) + " later")));

        VFileItemActions actions;
        actions.setItemListProperties(
            VFileItemListProperties(VFileItemList({ VFileItem(QUrl::fromLocalFile(folder), QStringLiteral("inode/directory"), S_IFDIR | 0755) })));
        QMenu menu;
        actions.addActionsTo(&menu);
        QAction *create = findAction(&menu, QStringLiteral("Create"));
        QVERIFY(create);
        bool asked = false;
        // The answer is set up before the trigger, so it is ready when the dialog appears. The
        // lambda uses local variables by reference, which is valid because the function waits for
        // the answer below.
        VexaTest::answerNext<QDialog>([&](QDialog *dialog) {
            // A failed check in here leaves only the lambda. "asked" then stays false, and the
            // wait after the trigger fails the test.
            QCOMPARE(dialog->objectName(), QStringLiteral("SecureMessageDialog"));
            asked = true;
            QVERIFY(!QFile::exists(created));
            confirm ? dialog->accept() : dialog->reject();
        });
        create->trigger();
        QTRY_VERIFY(asked);
        if (confirm) {
            QTRY_VERIFY(QFile::exists(created));
        } else {
            // After a refusal there is no event to wait for, and an immediate check could pass
            // merely because the command is slow. A second action is therefore run to completion
            // first, which gives a wrongly started "touch" time to leave its file.
            findAction(&menu, QStringLiteral("Later"))->trigger();
            QTRY_VERIFY(VexaTest::readArgDump(dump).valid);
            QVERIFY(!QFile::exists(created));
        }
        qunsetenv("ARGDUMP_FILE");
    }
};

// Menus and dialogs are widgets and need a QApplication, which this macro creates.
QTEST_MAIN(VFileItemActionsTest)
#include "vfileitemactionstest.moc"
