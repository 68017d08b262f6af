/*
 * Drives VFileItemActions through its public calls: tests write desktop files into temporary
 * folders, describe a selection of items, let the class fill a QMenu and compare its texts or
 * trigger an entry. initTestCase() points the system data and configuration folders at m_system,
 * so a test controls which service menus, applications and associations are found there. init()
 * empties the service menu folder before every data row; whatever else a test changes, such as
 * applications, mimeapps.list, restrictions or settings, that test puts back at its end. Started
 * programs are observed through the files they write, which the tests poll for, since a process
 * outlives the trigger() that launched it.
 */
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "actionrestrictions.h"
#include "argdumpreader.h"
#include "testfolder.h"
#include "vauthorized.h"
#include "vconfiggroup.h"
#include "vfileitem.h"
#include "vfileitemactions.h"
#include "vfileitemlistproperties.h"
#include "vsharedconfig.h"
#include "widgetstesthelpers.h"

#include <sys/stat.h>

namespace {
// Each name serves both as the id of its action group and as the visible text, so a test can
// compare the names with a menu's texts directly. The extra lines land in the [Desktop Entry]
// group, before the first action group, and must bring their own line end, as
// "X-Brenvo-Priority=TopLevel\n" does.
QByteArray serviceMenu(const QStringList &actionNames, const QByteArray &extra = QByteArray(), const QByteArray &exec = QByteArray("true"))
{
    // mimeFilters() replaces the piece "MimeType=all/all;" by searching for exactly these
    // characters. If the default is written differently here, that replacement finds nothing and
    // its rows all test the default instead.
    QByteArray text = "[Desktop Entry]\nType=Service\nMimeType=all/all;\nActions=" + actionNames.join(QLatin1Char(';')).toUtf8() + ";\n" + extra;
    for (const QString &name : actionNames) {
        text += "\n[Desktop Action " + name.toUtf8() + "]\nName=" + name.toUtf8() + "\nExec=" + exec + "\n";
    }
    return text;
}

// The MIME types are inserted as given, so the caller writes the list with its separators, as in
// "image/png;image/jpeg;". The command is "true", which ends at once without effect, so such an
// application can be listed and ranked without anything to clean up if it is started.
QByteArray application(const char *name, const char *mimeTypes)
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true %U\nMimeType=" + mimeTypes + "\n";
}

// Looks at one level only: a submenu contributes its title, not its entries, which lets a test
// tell an entry of the main menu from one inside a submenu. An empty objectName switches the name
// filter off.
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

// Depth-first search that compares the whole text, including any "&" in it. An entry is compared
// before its own submenu is entered, and the first match wins. The result is null when nothing
// matches, so callers that trigger it without a check rely on the entry having been written by
// their own test.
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
// A program that records its arguments under its first argument's name in @p folder.
QString writeRecorder(const QString &folder)
{
    // The script takes its first argument as a file name, shifts it away and hands the rest to the
    // argument dumper: "record viewer a.png b.jpg" leaves a dump in folder/viewer that tells of
    // a.png and b.jpg. One script can therefore serve several actions of a test, told apart by
    // that word. The folder stands between single quotes in the script, so its path must not
    // contain one.
    const QString script = folder + QLatin1String("/record");
    VexaTest::writeFile(script,
        "#!/bin/sh\nname=$1\nshift\nARGDUMP_FILE='" + QFile::encodeName(folder) + "'/$name exec '" + QFile::encodeName(VexaTest::argdumpPath()) + "' \"$@\"\n",
        VexaTest::MakeParents);
    // A newly written file has no execute permission; without this step the Exec lines that name
    // the script could not start it.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

// The entries of @p menu, "--" for a separator, "name>" for a submenu.
QStringList entries(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions()) {
        // The separator test comes first, so whatever text a separator carries is ignored. Texts
        // are taken as stored, with the mnemonic "&" still in them, and a submenu is marked but
        // not opened.
        result.append(action->isSeparator() ? QStringLiteral("--") : action->menu() ? action->text() + QLatin1Char('>') : action->text());
    }
    return result;
}

/// Answers every application chooser shown with Cancel and keeps its label text.
class ChooserRecorder : public QObject
{
public:
    // One element for each chooser shown, in the order of showing. A dialog without a child named
    // "label" still adds an empty string, so the size counts the questions asked even if the text
    // is not found.
    QStringList labels;

    // Visibility is part of the test because a rejected dialog may be hidden some time before it
    // is deleted; only one still on the screen counts as unanswered.
    static bool anyShown()
    {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        return std::any_of(
            windows.cbegin(), windows.cend(), [](const QWidget *window) { return window->objectName() == QLatin1String("openwith") && window->isVisible(); });
    }

    ChooserRecorder()
    {
        // The choosers are created inside the code under test, out of the test's reach. A filter
        // on the application object sees the events of all objects in the main thread, and so
        // catches them whoever made them.
        qApp->installEventFilter(this);
    }
    ~ChooserRecorder() override
    {
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        // The filter is called for every event, so the cheap type comparison comes first. The cast
        // yields null for anything but a dialog, and isWindow() leaves out a dialog embedded in
        // another widget.
        if (event->type() == QEvent::Show && dialog && dialog->isWindow() && dialog->objectName() == QLatin1String("openwith")) {
            auto *label = dialog->findChild<QLabel *>(QStringLiteral("label"));
            labels.append(label ? label->text() : QString());
            QPointer<QDialog> guard(dialog);
            // The answer waits for the next turn of the event loop, because rejecting here would
            // close the dialog while it is still being shown. The guard covers a dialog deleted in
            // between. Since the recorder is the timer's context, a pending answer is dropped when
            // the recorder is destroyed; a test must therefore keep it alive until no chooser is
            // visible.
            QTimer::singleShot(0, this, [guard] {
                if (guard) {
                    guard->reject();
                }
            });
        }
        // Returning false passes the event on, so the dialog is shown normally and the filter only
        // watches.
        return false;
    }
};
} // namespace

class VFileItemActionsTest : public QObject
{
    Q_OBJECT

private:
    // Stands in for the system: service menus lie under vexa/servicemenus, applications under
    // applications, and configuration such as mimeapps.list under etc. It is kept apart from
    // m_files so that the selected files are not found as desktop data.
    QTemporaryDir m_system;
    QTemporaryDir m_files;

    // Ends in a slash, so callers append a bare file name.
    QString serviceMenus() const
    {
        return m_system.path() + QLatin1String("/vexa/servicemenus/");
    }

    void clearServiceMenus()
    {
        // Removing the folder as a whole also takes files that a test added under names not known
        // here. It is made again at once, so a test without any service menu still finds an empty
        // folder rather than none.
        QDir(serviceMenus()).removeRecursively();
        QDir().mkpath(serviceMenus());
    }

    /// An item of the given type, not typed by its content; "inode/directory" makes a folder.
    VFileItem typedItem(const QString &name, const QString &mimeType)
    {
        // Nothing is written to the disk. The item gets its type and mode from the arguments, and
        // the two must agree: "inode/directory" comes with S_IFDIR, everything else with S_IFREG.
        // That lets the names be plain, such as "item0", without an extension.
        const bool folder = mimeType == QLatin1String("inode/directory");
        return VFileItem(QUrl::fromLocalFile(m_files.filePath(name)), mimeType, folder ? (S_IFDIR | 0755) : (S_IFREG | 0644));
    }

    // Unlike typedItem() this creates a real file with one byte in it, and overwrites one left by
    // an earlier test. The extension matters to the callers: "a.c" gives a C source, "a.png" an
    // image, whatever the content is.
    VFileItem localFile(const QString &name, const char *mimeType = "text/plain")
    {
        const QString path = m_files.filePath(name);
        VexaTest::writeFile(path, "x", VexaTest::MakeParents);
        Q_UNUSED(mimeType)
        // Typed by the name, as a listing would.
        return VFileItem(QUrl::fromLocalFile(path));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Everything after this builds paths from the two temporary folders. If one could not be
        // created its path is of no use, so the whole run stops here.
        QVERIFY(m_system.isValid());
        QVERIFY(m_files.isValid());
        // Only this test's desktop files make up the system data folder.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_system.path()));
        // The MIME database stays the system's.
        QFile::link(QStringLiteral("/usr/share/mime"), m_system.path() + QLatin1String("/mime"));
        // The plug-in folder comes from the build as a macro. The plug-in tests depend on it:
        // without the path their expected entries and call counts would not come about.
        QCoreApplication::addLibraryPath(QStringLiteral(VEXA_FILEITEMACTION_PLUGIN_PATH));
        // The folder need not exist yet; tests that need associations write etc/mimeapps.list
        // below it and then have the shared configuration read again.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_system.path() + QLatin1String("/etc")));
    }

    void init()
    {
        // Qt Test calls init() before each row of a data-driven test as well, so a row never sees
        // the service menu that the row before it wrote under the same or another name.
        clearServiceMenus();
    }

    void ordinaryActionsGoIntoActionsSubmenu_data()
    {
        QTest::addColumn<int>("ordinary");
        QTest::addColumn<bool>("submenu");
        // These two rows sit on either side of the limit. The top-level entry that the test adds
        // is not counted: with three ordinary actions the menu holds four entries in all and still
        // has no submenu.
        QTest::newRow("three") << 3 << false;
        QTest::newRow("four") << 4 << true;
    }

    void ordinaryActionsGoIntoActionsSubmenu()
    {
        QFETCH(int, ordinary);
        QFETCH(bool, submenu);
        QStringList names;
        for (int i = 0; i < ordinary; ++i) {
            // The numbers run from 0 to at most 3, so the order of creation is also the
            // alphabetical order, and the list can be compared with the menu whether or not the
            // entries were sorted.
            names.append(QStringLiteral("Action%1").arg(i));
        }
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("ordinary.desktop"), serviceMenu(names), VexaTest::MakeParents));
        // The priority stands in the [Desktop Entry] group and so holds for all actions of its
        // file. The top-level action therefore needs a file of its own, apart from the ordinary
        // ones.
        QVERIFY(VexaTest::writeFile(
            serviceMenus() + QLatin1String("top.desktop"), serviceMenu({ QStringLiteral("Top") }, "X-Brenvo-Priority=TopLevel\n"), VexaTest::MakeParents));

        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ localFile(QStringLiteral("a.txt")) })));
        QMenu menu;
        actions.addActionsTo(&menu, VFileItemActions::ServiceMenuActions);
        // The submenu is recognised by its object name, so that finding it is one check and its
        // visible title another. The pointer stays null when there is none, which is what the
        // three-action row expects.
        QAction *actionsMenu = nullptr;
        for (QAction *action : menu.actions()) {
            if (action->objectName() == QLatin1String("actions_submenu")) {
                actionsMenu = action;
            }
        }
        QCOMPARE(bool(actionsMenu), submenu);
        if (submenu) {
            QCOMPARE(actionsMenu->text(), QStringLiteral("&Actions"));
            QCOMPARE(texts(actionsMenu->menu()->actions()), names);
            // The top-level entry stays in the menu, after the submenu.
            QCOMPARE(texts(menu.actions()), QStringList({ QStringLiteral("&Actions"), QStringLiteral("Top") }));
        } else {
            // Without the submenu the ordinary actions stand directly in the menu, and the
            // top-level one still follows them.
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
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("nottrash.desktop"),
            serviceMenu({ QStringLiteral("NotTrash") }, "X-Brenvo-Protocol=!trash\n"), VexaTest::MakeParents));
        VFileItemActions actions;
        // Type and mode are given outright, so the remote and the trash item can be used without
        // asking any server or the trash about them.
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ VFileItem(url, QStringLiteral("text/plain"), S_IFREG | 0644) })));
        QMenu menu;
        actions.addActionsTo(&menu);
        // Called without a source, addActionsTo() also adds plug-in actions, so the check asks
        // only whether the one entry is there and does not compare the whole menu.
        QCOMPARE(texts(menu.actions()).contains(QStringLiteral("NotTrash")), offered);
    }

    void itemFilters_data()
    {
        // The keys are extra lines for the [Desktop Entry] group of a single service menu; the
        // schemes give one item each, in selection order. A row thus describes a filter, a
        // selection and whether the entry survives.
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QStringList>("schemes");
        QTest::addColumn<bool>("offered");
        const QString file = QStringLiteral("file");
        const QString trash = QStringLiteral("trash");
        const QString sftp = QStringLiteral("sftp");
        // Only the first item's scheme counts.
        QTest::newRow("protocols, local first") << QByteArray("X-Brenvo-Protocols=file\n") << QStringList({ file, trash }) << true;
        QTest::newRow("protocols, trash first") << QByteArray("X-Brenvo-Protocols=file\n") << QStringList({ trash, file }) << false;
        // Leaving out the protocol keys does not mean every scheme: the trash is still refused,
        // while the remote item in the next row is accepted.
        QTest::newRow("no protocol key, trash") << QByteArray() << QStringList({ trash }) << false;
        QTest::newRow("no protocol key, remote") << QByteArray() << QStringList({ sftp }) << true;
        QTest::newRow("one protocol, other") << QByteArray("X-Brenvo-Protocol=sftp\n") << QStringList({ file }) << false;
        QTest::newRow("one protocol, it") << QByteArray("X-Brenvo-Protocol=sftp\n") << QStringList({ sftp }) << true;
        // The single protocol wins over the list.
        QTest::newRow("protocol before protocols") << QByteArray("X-Brenvo-Protocol=sftp\nX-Brenvo-Protocols=file\n") << QStringList({ file }) << false;
        // The numbers form a set, not a range: with "1,3" one item and three items pass, but two
        // do not, although two lies between them.
        QTest::newRow("required 1 or 3, one") << QByteArray("X-Brenvo-RequiredNumberOfUrls=1,3\n") << QStringList({ file }) << true;
        QTest::newRow("required 1 or 3, two") << QByteArray("X-Brenvo-RequiredNumberOfUrls=1,3\n") << QStringList({ file, file }) << false;
        QTest::newRow("required 1 or 3, three") << QByteArray("X-Brenvo-RequiredNumberOfUrls=1,3\n") << QStringList({ file, file, file }) << true;
        QTest::newRow("minimum 2, one") << QByteArray("X-Brenvo-MinNumberOfUrls=2\n") << QStringList({ file }) << false;
        QTest::newRow("minimum 2, two") << QByteArray("X-Brenvo-MinNumberOfUrls=2\n") << QStringList({ file, file }) << true;
        // With "many" read as 0, a single item meets the minimum. Compare the row with "2", where
        // a single item is refused.
        QTest::newRow("unparsable minimum counts as 0") << QByteArray("X-Brenvo-MinNumberOfUrls=many\n") << QStringList({ file }) << true;
        QTest::newRow("maximum 2, two") << QByteArray("X-Brenvo-MaxNumberOfUrls=2\n") << QStringList({ file, file }) << true;
        QTest::newRow("maximum 2, three") << QByteArray("X-Brenvo-MaxNumberOfUrls=2\n") << QStringList({ file, file, file }) << false;
        // The list may have blanks after its commas, and each action in it must be allowed. The
        // refused name stands last in the next row, so looking at the first name alone would
        // wrongly offer the entry there.
        QTest::newRow("authorised action") << QByteArray("X-Brenvo-AuthorizeAction=vx_allowed, shell_access\n") << QStringList({ file }) << true;
        QTest::newRow("refused action") << QByteArray("X-Brenvo-AuthorizeAction=shell_access, vx_refused\n") << QStringList({ file }) << false;
    }

    void itemFilters()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QStringList, schemes);
        QFETCH(bool, offered);
        // Set for every row, though just one row names this action; the others thereby also show
        // that an unrelated restriction does not hide them. The restriction outlives the test
        // function, so the last line lifts it again.
        VexaTest::setActionRestriction(QStringLiteral("vx_refused"), false);
        QVERIFY(
            VexaTest::writeFile(serviceMenus() + QLatin1String("filtered.desktop"), serviceMenu({ QStringLiteral("Filtered") }, keys), VexaTest::MakeParents));
        VFileItemList items;
        for (int i = 0; i < schemes.count(); ++i) {
            // The index keeps the URLs distinct, so two items of the same scheme remain two items.
            // For { file, trash } the loop gives item0.txt in the local folder and
            // trash:/0-item1.txt.
            const QString name = QStringLiteral("item%1.txt").arg(i);
            const QUrl url = schemes.at(i) == QLatin1String("file") ? QUrl::fromLocalFile(m_files.filePath(name))
                : schemes.at(i) == QLatin1String("trash")           ? QUrl(QStringLiteral("trash:/0-") + name)
                                                                    : QUrl(QStringLiteral("sftp://host/") + name);
            items.append(VFileItem(url, QStringLiteral("text/plain"), S_IFREG | 0644));
        }
        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(items));
        QMenu menu;
        actions.addActionsTo(&menu, VFileItemActions::ServiceMenuActions);
        // Plug-ins were left out by the source argument, so the menu can be compared as a whole:
        // it holds this one entry or nothing.
        QCOMPARE(texts(menu.actions()), offered ? QStringList({ QStringLiteral("Filtered") }) : QStringList());
        VexaTest::setActionRestriction(QStringLiteral("vx_refused"), true);
    }

    void actionsAreLaidOut()
    {
        // Separators split the sorting; a doubled, a leading and a trailing separator show as at most one.
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("layout.desktop"),
            "[Desktop Entry]\nType=Service\nMimeType=all/all;\nX-Brenvo-Priority=TopLevel\nActions=_SEPARATOR_;b;a;_SEPARATOR_;_SEPARATOR_;d;c;_SEPARATOR_;\n\n"
            "[Desktop Action a]\nName=A\nExec=true\n\n[Desktop Action b]\nName=B\nExec=true\n\n"
            "[Desktop Action c]\nName=Copy & Paste\nExec=true\n\n[Desktop Action d]\nName=D\nExec=true\n",
            VexaTest::MakeParents));
        // A submenu of separators only leaves nothing behind.
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("empty.desktop"),
            "[Desktop Entry]\nType=Service\nMimeType=all/all;\nX-Brenvo-Priority=TopLevel\nX-Brenvo-Submenu=Empty\nActions=_SEPARATOR_;_SEPARATOR_;\n",
            VexaTest::MakeParents));
        // Submenus come by name, their entries sorted, with the icon of the first entry of the file.
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("tools.desktop"),
            "[Desktop Entry]\nType=Service\nMimeType=all/all;\nX-Brenvo-Priority=TopLevel\nX-Brenvo-Submenu=Tools\nActions=z;y;\n\n"
            "[Desktop Action z]\nName=Zip\nIcon=package-x-generic\nExec=true\n\n[Desktop Action y]\nName=Yank\nExec=true\n",
            VexaTest::MakeParents));
        // Three files are in play: one with separators at both ends and a doubled one in the
        // middle, one whose submenu would hold only separators, and one with a real submenu. The
        // item is an ordinary text file because all three accept any type, and the layout alone is
        // under test.
        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ localFile(QStringLiteral("a.txt")) })));
        QMenu menu;
        actions.addActionsTo(&menu, VFileItemActions::ServiceMenuActions);
        // The list "_;b;a;_;_;d;c;_", with "_" for a separator, becomes "--, A, B, --, Copy &&
        // Paste, D, --": each stretch is sorted by name and the doubled separator merges. The
        // leading one stays because the Tools submenu is above it. The "&" of the name is doubled,
        // as a menu would otherwise take it as the mark of a shortcut letter.
        QCOMPARE(entries(&menu),
            QStringList({ QStringLiteral("Tools>"), QStringLiteral("--"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("--"),
                QStringLiteral("Copy && Paste"), QStringLiteral("D"), QStringLiteral("--") }));
        QMenu *tools = menu.actions().first()->menu();
        QCOMPARE(tools->menuAction()->objectName(), QStringLiteral("services_submenu"));
        // Zip comes first in the file but second in the sorted submenu, so this tells the file's
        // order from the menu's. The expected name is also fetched through the theme, which keeps
        // the comparison valid whatever icon theme is installed.
        QCOMPARE(tools->icon().name(), QIcon::fromTheme(QStringLiteral("package-x-generic")).name());
        QCOMPARE(entries(tools), QStringList({ QStringLiteral("Yank"), QStringLiteral("Zip") }));
        // Index 2 is the entry A, after the Tools submenu and the separator. Ordinary service
        // actions carry this object name, submenus the one checked above.
        QCOMPARE(menu.actions().at(2)->objectName(), QStringLiteral("menuaction"));

        // Alone, the leading separator has nothing above it to set apart.
        QVERIFY(QFile::remove(serviceMenus() + QLatin1String("tools.desktop")));
        // The same object fills a second menu, without its items being set again. That the Tools
        // entry is gone shows that the service menu files are looked up at each call rather than
        // once per object.
        QMenu alone;
        actions.addActionsTo(&alone, VFileItemActions::ServiceMenuActions);
        QCOMPARE(entries(&alone),
            QStringList({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("--"), QStringLiteral("Copy && Paste"), QStringLiteral("D"),
                QStringLiteral("--") }));
    }

    void userServiceMenuHidesTheSystemOne()
    {
        // The user's data folder lies outside m_system, so init() does not empty it. This test has
        // to remove its folder itself, or the "User" entry would turn up in the menus of later
        // tests.
        const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/vexa/servicemenus/");
        QVERIFY(VexaTest::writeFile(user + QLatin1String("same.desktop"), serviceMenu({ QStringLiteral("User") }), VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("same.desktop"), serviceMenu({ QStringLiteral("System") }), VexaTest::MakeParents));
        // A second system file under another name shows that the user's file replaces only its
        // namesake, not the system folder as a whole.
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("other.desktop"), serviceMenu({ QStringLiteral("Other") }), VexaTest::MakeParents));
        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ localFile(QStringLiteral("a.txt")) })));
        QMenu menu;
        actions.addActionsTo(&menu, VFileItemActions::ServiceMenuActions);
        QCOMPARE(texts(menu.actions()), QStringList({ QStringLiteral("Other"), QStringLiteral("User") }));
        QDir(user).removeRecursively();
    }

    void hiddenAndExcludedActions_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("excluded");
        QTest::newRow("shown") << true << false;
        QTest::newRow("hidden in the settings") << false << false;
        QTest::newRow("excluded for the call") << true << true;
    }

    void hiddenAndExcludedActions()
    {
        QFETCH(bool, shown);
        QFETCH(bool, excluded);
        VSharedConfig::Ptr config = VSharedConfig::openConfig(QStringLiteral("vservicemenurc"), VConfig::CascadeConfig);
        // The setting is stored under the id of the action, "maybe", not under its visible name
        // "Maybe". It is synced before the menu is built so that it has also reached the file, and
        // the entry is deleted at the end to bring back the default.
        config->group(QStringLiteral("Show")).writeEntry("maybe", shown);
        config->sync();
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("two.desktop"),
            "[Desktop Entry]\nType=Service\nMimeType=all/all;\nActions=maybe;always;\n\n"
            "[Desktop Action maybe]\nName=Maybe\nExec=true\n\n[Desktop Action always]\nName=Always\nExec=true\n",
            VexaTest::MakeParents));
        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ localFile(QStringLiteral("a.txt")) })));
        QMenu menu;
        // The exclusion list holds ids as well and applies to this one call, without touching the
        // stored setting.
        actions.addActionsTo(&menu, VFileItemActions::ServiceMenuActions, {}, excluded ? QStringList({ QStringLiteral("maybe") }) : QStringList());
        // Either reason alone is enough to hide the entry. The second action of the same file
        // stays in every row, so hiding works per action and not per file.
        QCOMPARE(texts(menu.actions()),
            shown && !excluded ? QStringList({ QStringLiteral("Always"), QStringLiteral("Maybe") }) : QStringList({ QStringLiteral("Always") }));
        config->group(QStringLiteral("Show")).deleteEntry("maybe");
        config->sync();
    }

    void refusedActionsOfferAndRunNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString recorder = writeRecorder(dir.path());
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("record.desktop"),
            "[Desktop Entry]\nType=Service\nMimeType=all/all;\nActions=refused;allowed;\n\n"
            "[Desktop Action refused]\nName=Refused\nExec="
                + QFile::encodeName(recorder)
                + " refused %F\n\n"
                  "[Desktop Action allowed]\nName=Allowed\nExec="
                + QFile::encodeName(recorder) + " allowed %F\n",
            VexaTest::MakeParents));
        const QString apps = m_system.path() + QLatin1String("/applications/");
        QVERIFY(VexaTest::writeFile(apps + QLatin1String("vxtext.desktop"), application("Texter", "text/plain;"), VexaTest::MakeParents));
        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ localFile(QStringLiteral("a.txt")) })));
        QMenu menu;
        actions.addActionsTo(&menu, VFileItemActions::ServiceMenuActions);
        // Checked before the restriction is set: the application is found now, so an empty list
        // further down can only come from the restriction and not from a desktop file that was
        // never picked up.
        QVERIFY(!VFileItemActions::associatedApplications({ QStringLiteral("text/plain") }).isEmpty());

        // Refused once the menu is built: triggering it does nothing, while the allowed one still runs.
        VexaTest::setActionRestriction(QStringLiteral("action/Refused"), false);
        VexaTest::setActionRestriction(QStringLiteral("action/openwith"), false);
        // The refused entry is triggered first. When the dump of the allowed one has appeared, a
        // process started by the earlier trigger would have had its turn too, which gives the
        // check for a missing file something to wait for.
        findAction(&menu, QStringLiteral("Refused"))->trigger();
        findAction(&menu, QStringLiteral("Allowed"))->trigger();
        QTRY_VERIFY(VexaTest::readArgDump(dir.filePath(QStringLiteral("allowed"))).valid);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("refused"))));
        // Without "openwith" there are no open-with entries and no ranking.
        QMenu openWith;
        actions.insertOpenWithActionsTo(nullptr, &openWith, {});
        QVERIFY(openWith.actions().isEmpty());
        QVERIFY(VFileItemActions::associatedApplications({ QStringLiteral("text/plain") }).isEmpty());
        // Restrictions outlast this test, and "action/openwith" would empty the open-with menus of
        // the tests that follow.
        VexaTest::setActionRestriction(QStringLiteral("action/Refused"), true);
        VexaTest::setActionRestriction(QStringLiteral("action/openwith"), true);
        QDir(apps).removeRecursively();
    }

    void mimeFilters_data()
    {
        QTest::addColumn<QByteArray>("mimeTypes");
        QTest::addColumn<QByteArray>("excluded");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<bool>("offered");
        const QString png = QStringLiteral("image/png");
        const QString jpeg = QStringLiteral("image/jpeg");
        const QString text = QStringLiteral("text/plain");
        const QString folder = QStringLiteral("inode/directory");
        QTest::newRow("top-level type with /*") << QByteArray("image/*;") << QByteArray() << QStringList({ png, jpeg, png }) << true;
        // The pattern must fit every item, not just the first or the majority: one text file among
        // two images is enough to withdraw the entry.
        QTest::newRow("one item of another type") << QByteArray("image/*;") << QByteArray() << QStringList({ png, text, jpeg }) << false;
        QTest::newRow("allfiles, files") << QByteArray("allfiles;") << QByteArray() << QStringList({ png, text }) << true;
        QTest::newRow("allfiles, with a folder") << QByteArray("allfiles;") << QByteArray() << QStringList({ png, folder }) << false;
        // Accepting application/octet-stream means any file here, since a text file alone would
        // pass, but a folder is no file and makes the whole selection fail.
        QTest::newRow("octet-stream, with a folder") << QByteArray("application/octet-stream;") << QByteArray() << QStringList({ text, folder }) << false;
        QTest::newRow("all/all, with a folder") << QByteArray("all/all;") << QByteArray() << QStringList({ png, folder }) << true;
        // C sources are plain text by inheritance.
        QTest::newRow("inherited type") << QByteArray("text/plain;") << QByteArray() << QStringList({ QStringLiteral("text/x-csrc"), text }) << true;
        QTest::newRow("second pattern") << QByteArray("application/pdf;image/jpeg;") << QByteArray() << QStringList({ jpeg, jpeg }) << true;
        QTest::newRow("excluded type among them") << QByteArray("image/*;") << QByteArray("image/jpeg") << QStringList({ png, jpeg }) << false;
        QTest::newRow("excluded type absent") << QByteArray("image/*;") << QByteArray("image/jpeg") << QStringList({ png, png }) << true;
        QTest::newRow("exclusion by /*") << QByteArray("all/allfiles;") << QByteArray("text/*") << QStringList({ png, text }) << false;
        // The key is present but has no value, and then it fits nothing. This differs from
        // "all/all", which has to be written out.
        QTest::newRow("empty MimeType") << QByteArray("") << QByteArray() << QStringList({ png }) << false;
    }

    void mimeFilters()
    {
        QFETCH(QByteArray, mimeTypes);
        QFETCH(QByteArray, excluded);
        QFETCH(QStringList, selection);
        QFETCH(bool, offered);
        QByteArray extra;
        // With nothing to exclude, the key is left out altogether instead of being written with an
        // empty value, so those rows test the plain filter.
        if (!excluded.isEmpty()) {
            extra = "ExcludeServiceTypes=" + excluded + "\n";
        }
        QByteArray menu = serviceMenu({ QStringLiteral("Filtered") }, extra);
        // Swaps the default type list for the row's own. The row with an empty list ends up with a
        // bare "MimeType=" line, not with a file that lacks the key.
        menu.replace("MimeType=all/all;", QByteArray("MimeType=" + mimeTypes));
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("filtered.desktop"), menu, VexaTest::MakeParents));
        // Offered for anything: the menu is never empty, and the filtered entry has company.
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("always.desktop"), serviceMenu({ QStringLiteral("Always") }), VexaTest::MakeParents));
        VFileItemList items;
        for (int i = 0; i < selection.count(); ++i) {
            items.append(typedItem(QStringLiteral("item%1").arg(i), selection.at(i)));
        }
        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(items));
        QMenu menuWidget;
        actions.addActionsTo(&menuWidget, VFileItemActions::ServiceMenuActions);
        QCOMPARE(texts(menuWidget.actions()),
            offered ? QStringList({ QStringLiteral("Always"), QStringLiteral("Filtered") }) : QStringList({ QStringLiteral("Always") }));
        // What one call learnt of the items is not kept: a folder alone is judged afresh.
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ typedItem(QStringLiteral("folder"), QStringLiteral("inode/directory")) })));
        QMenu second;
        actions.addActionsTo(&second, VFileItemActions::ServiceMenuActions);
        QCOMPARE(texts(second.actions()).contains(QStringLiteral("Filtered")), mimeTypes == "all/all;");
    }

    void rankingOverTypes()
    {
        const QString apps = m_system.path() + QLatin1String("/applications/");
        QVERIFY(VexaTest::writeFile(apps + QLatin1String("vxx.desktop"), application("X", "image/png;image/jpeg;"), VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(apps + QLatin1String("vxy.desktop"), application("Y", "image/png;image/jpeg;"), VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(apps + QLatin1String("vxz.desktop"), application("Z", "image/png;"), VexaTest::MakeParents));
        // The position in each line is the rank, counted from 0. For PNG that gives X 0, Y 1, Z 2,
        // and for JPEG Y 0, X 1. Both lines are needed to make X and Y equal in sum although
        // neither order agrees with the other.
        QVERIFY(VexaTest::writeFile(m_system.path() + QLatin1String("/etc/mimeapps.list"),
            "[Added Associations]\nimage/png=vxx.desktop;vxy.desktop;vxz.desktop;\nimage/jpeg=vxy.desktop;vxx.desktop;\n", VexaTest::MakeParents));
        // The shared configuration object may already have been loaded by an earlier test. The
        // file was changed without its knowledge, so it must be told to read it again before
        // associations are looked up.
        VSharedConfig::openConfig(QStringLiteral("mimeapps.list"), VConfig::CascadeConfig)->reparseConfiguration();
        const VService::List ranked = VFileItemActions::associatedApplications({ QStringLiteral("image/png"), QStringLiteral("image/jpeg") });
        QStringList names;
        for (const VService::Ptr &service : ranked) {
            names.append(service->name());
        }
        // X and Y have equal rank, so their order among each other is left open and only the set
        // of names is compared.
        names.sort();
        // X ranks 0+1, Y 1+0: tied; Z handles only one of the types.
        QCOMPARE(names, QStringList({ QStringLiteral("X"), QStringLiteral("Y") }));
        QFile::remove(m_system.path() + QLatin1String("/etc/mimeapps.list"));
        QDir(apps).removeRecursively();
    }

    void openWithLayout_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QStringList>("layout");
        // A layout is written as one string per menu entry: "--" for a separator, and
        // "title>[a|b]" for a submenu with the entries a and b.
        const QString folder = QStringLiteral("inode/directory");
        const QUrl local = QUrl::fromLocalFile(QStringLiteral("/tmp/vexa-open-with"));
        // A folder keeps every application in the submenu.
        QTest::newRow("local folder") << local << folder
                                      << QStringList({ QStringLiteral("&Open Folder With>[Browser|Files|--|&Other Application…]"), QStringLiteral("--") });
        // The same folder type on a remote URL gives an entirely empty menu, without even a
        // trailing separator.
        QTest::newRow("remote folder") << QUrl(QStringLiteral("sftp://host/folder")) << folder << QStringList();
        // For files, the first application moves up into the menu itself and the remaining ones
        // stay in the submenu, so Browser does not appear twice.
        QTest::newRow("two applications") << local << QStringLiteral("application/x-tar")
                                          << QStringList({ QStringLiteral("Open &with Browser"), QStringLiteral("&Open With>[Files|--|&Other Application…]"),
                                                 QStringLiteral("--") });
        // Once the only application has moved up, a submenu would hold nothing but the chooser, so
        // the chooser takes its place as a plain entry.
        QTest::newRow("one application") << local << QStringLiteral("application/zip")
                                         << QStringList({ QStringLiteral("Open &with Files"), QStringLiteral("&Open With…"), QStringLiteral("--") });
        QTest::newRow("no application") << local << QStringLiteral("application/pdf") << QStringList({ QStringLiteral("&Open With…"), QStringLiteral("--") });
    }

    void openWithLayout()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, mimeType);
        QFETCH(QStringList, layout);
        const QString apps = m_system.path() + QLatin1String("/applications/");
        QVERIFY(VexaTest::writeFile(
            apps + QLatin1String("vxbrowser.desktop"), application("Browser", "inode/directory;application/x-tar;"), VexaTest::MakeParents));
        // Together the two desktop files produce all cases: folders and tar archives have both
        // applications, zip archives only Files, and PDF none. The association list then fixes
        // Browser before Files where both apply; zip needs no line there, as the desktop file's
        // own types are enough.
        QVERIFY(VexaTest::writeFile(
            apps + QLatin1String("vxfiles.desktop"), application("Files", "inode/directory;application/x-tar;application/zip;"), VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(m_system.path() + QLatin1String("/etc/mimeapps.list"),
            "[Added Associations]\ninode/directory=vxbrowser.desktop;vxfiles.desktop;\napplication/x-tar=vxbrowser.desktop;vxfiles.desktop;\n",
            VexaTest::MakeParents));
        VSharedConfig::openConfig(QStringLiteral("mimeapps.list"), VConfig::CascadeConfig)->reparseConfiguration();
        const bool isFolder = mimeType == QLatin1String("inode/directory");
        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ VFileItem(url, mimeType, isFolder ? (S_IFDIR | 0755) : (S_IFREG | 0644)) })));
        QMenu menu;
        actions.insertOpenWithActionsTo(nullptr, &menu, {});
        QStringList shown;
        for (const QAction *action : menu.actions()) {
            QString entry = action->isSeparator() ? QStringLiteral("--") : action->text();
            if (action->menu()) {
                // The submenu is flattened into the row's notation by entries(), which would mark
                // a deeper level with ">" but not open it.
                entry += QLatin1String(">[") + entries(action->menu()).join(QLatin1Char('|')) + QLatin1Char(']');
            }
            shown.append(entry);
        }
        QCOMPARE(shown, layout);
        QFile::remove(m_system.path() + QLatin1String("/etc/mimeapps.list"));
        QDir(apps).removeRecursively();
    }

    void sharedPreferredApplication()
    {
        const QString apps = m_system.path() + QLatin1String("/applications/");
        QVERIFY(VexaTest::writeFile(apps + QLatin1String("vxp.desktop"), application("P", "image/png;image/jpeg;"), VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(apps + QLatin1String("vxq.desktop"), application("Q", "image/png;image/jpeg;"), VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(apps + QLatin1String("vxr.desktop"), application("R", "image/png;image/jpeg;"), VexaTest::MakeParents));
        // Only the default application is set, the same for both types. Q and R handle the types
        // as well but come from their desktop files alone, so P is the one that belongs in the top
        // entry.
        QVERIFY(VexaTest::writeFile(m_system.path() + QLatin1String("/etc/mimeapps.list"),
            "[Default Applications]\nimage/png=vxp.desktop;\nimage/jpeg=vxp.desktop;\n", VexaTest::MakeParents));
        VSharedConfig::openConfig(QStringLiteral("mimeapps.list"), VConfig::CascadeConfig)->reparseConfiguration();
        VFileItemActions actions;
        actions.setItemListProperties(
            VFileItemListProperties(VFileItemList({ localFile(QStringLiteral("a.png"), "image/png"), localFile(QStringLiteral("b.jpg"), "image/jpeg") })));
        QMenu menu;
        actions.insertOpenWithActionsTo(nullptr, &menu, {});
        const QStringList top = texts(menu.actions());
        QCOMPARE(top.value(0), QStringLiteral("&Open with P"));
        // Alternatives carry the object name "openwith" and may stand in the main menu or in its
        // submenu, so both places are collected before counting.
        QStringList offered = texts(menu.actions(), QStringLiteral("openwith"));
        for (QAction *action : menu.actions()) {
            if (action->menu()) {
                offered += texts(action->menu()->actions(), QStringLiteral("openwith"));
            }
        }
        // The search is case-sensitive: an "Open" in a text has only a small "p", so a capital one
        // can come from nothing but the application P being offered a second time. Q and R then
        // make up the count of two.
        QVERIFY2(!offered.join(QLatin1Char('|')).contains(QLatin1Char('P')), qPrintable(offered.join(QLatin1Char('|'))));
        QCOMPARE(offered.count(), 2);
        QFile::remove(m_system.path() + QLatin1String("/etc/mimeapps.list"));
        QDir(apps).removeRecursively();
    }

    void preferredApplicationsOpenByGroups_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("slot") << false;
        QTest::newRow("menu entry") << true;
    }

    void preferredApplicationsOpenByGroups()
    {
        QFETCH(bool, fromMenu);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The viewer writes one dump file under a fixed name, so the arguments found there are
        // those of a single process, and two separate starts would not add up to the expected
        // list.
        const QString recorder = writeRecorder(dir.path());
        const QString apps = m_system.path() + QLatin1String("/applications/");
        QVERIFY(VexaTest::writeFile(apps + QLatin1String("vxviewer.desktop"),
            "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + QFile::encodeName(recorder) + " viewer %F\nMimeType=image/png;image/jpeg;\n",
            VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(m_system.path() + QLatin1String("/etc/mimeapps.list"),
            "[Default Applications]\nimage/png=vxviewer.desktop;\nimage/jpeg=vxviewer.desktop;\n", VexaTest::MakeParents));
        VSharedConfig::openConfig(QStringLiteral("mimeapps.list"), VConfig::CascadeConfig)->reparseConfiguration();

        // Two image types share the viewer; PDF and C sources have no application here.
        const VFileItemList items({ typedItem(QStringLiteral("a.png"), QStringLiteral("image/png")),
            typedItem(QStringLiteral("c.pdf"), QStringLiteral("application/pdf")), typedItem(QStringLiteral("b.jpg"), QStringLiteral("image/jpeg")),
            typedItem(QStringLiteral("d.c"), QStringLiteral("text/x-csrc")), typedItem(QStringLiteral("e.pdf"), QStringLiteral("application/pdf")) });
        // Must exist before anything is opened, since it has to be installed when the first
        // chooser is shown. Without its answers the choosers would stay open and wait for a user.
        ChooserRecorder choosers;
        VFileItemActions actions;
        if (fromMenu) {
            // Not every type has an application of its own: the entry says no more than "&Open".
            actions.setItemListProperties(VFileItemListProperties(items));
            QMenu menu;
            actions.insertOpenWithActionsTo(nullptr, &menu, {});
            // The menu and the direct call have to lead to the same result, so both branches end
            // in the same checks below.
            QCOMPARE(menu.actions().value(0)->text(), QStringLiteral("&Open"));
            menu.actions().value(0)->trigger();
        } else {
            actions.runPreferredApplications(items);
        }
        // One process of the viewer for both images, in the selection's order.
        VexaTest::ArgDump viewer;
        // The assignment inside the condition keeps the last dump read, so the arguments can be
        // compared once a complete one has arrived.
        QTRY_VERIFY((viewer = VexaTest::readArgDump(dir.filePath(QStringLiteral("viewer")))).valid);
        // The first recorded argument is skipped. The PDF between the two images in the selection
        // does not split them: a.png and b.jpg arrive together and in order.
        QCOMPARE(viewer.arguments.mid(1), QStringList({ m_files.filePath(QStringLiteral("a.png")), m_files.filePath(QStringLiteral("b.jpg")) }));
        // The user is asked once per type without an application, with all its items.
        QTRY_COMPARE(choosers.labels.size(), 2);
        // A later question of its own comes after any further question of that run.
        actions.runPreferredApplications(VFileItemList({ typedItem(QStringLiteral("sentinel.pdf"), QStringLiteral("application/pdf")) }));
        // Had the first run asked a question too many, its label would stand before this one and
        // the count would pass three or the last label would not be the sentinel's. Waiting for a
        // known later question replaces waiting for a fixed time.
        QTRY_COMPARE(choosers.labels.size(), 3);
        QVERIFY2(choosers.labels.last().contains(QLatin1String("sentinel.pdf")), qPrintable(choosers.labels.join(QLatin1Char('|'))));
        choosers.labels.removeLast();
        // The order in which the two types are asked about is not fixed by the test, so the labels
        // are sorted. The two PDF files share one label that gives their number, while the single
        // C source is named.
        choosers.labels.sort();
        QVERIFY2(choosers.labels.at(0).contains(QLatin1String("the 2 files")), qPrintable(choosers.labels.at(0)));
        QVERIFY2(choosers.labels.at(1).contains(QLatin1String("d.c")), qPrintable(choosers.labels.at(1)));
        // Every chooser answered before the recorder goes.
        QTRY_VERIFY(!ChooserRecorder::anyShown());

        QFile::remove(m_system.path() + QLatin1String("/etc/mimeapps.list"));
        QDir(apps).removeRecursively();
    }

    void desktopFileOffersItsOwnActions_data()
    {
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("confirm");
        // The confirmation is only used when the file is not executable; in the first row no
        // question is expected, and the value plays no part.
        QTest::newRow("trusted") << true << false;
        QTest::newRow("untrusted, confirmed") << false << true;
        QTest::newRow("untrusted, refused") << false << false;
    }

    void desktopFileOffersItsOwnActions()
    {
        QFETCH(bool, executable);
        QFETCH(bool, confirm);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString recorder = writeRecorder(dir.path());
        const QString entry = dir.filePath(QStringLiteral("tool.desktop"));
        QVERIFY(VexaTest::writeFile(entry,
            "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + QFile::encodeName(recorder)
                + " main %F\nActions=window;_SEPARATOR_;private;\n\n"
                  "[Desktop Action window]\nName=New Window\nExec="
                + QFile::encodeName(recorder)
                + " window %F\n\n"
                  "[Desktop Action private]\nName=New Private Window\nExec="
                + QFile::encodeName(recorder) + " private %U\n",
            VexaTest::MakeParents));
        if (executable) {
            // The execute bit on the disk is the only difference between the rows. The item below
            // is described with mode 0644 in each of them, so the answer cannot come from the mode
            // stored in the item.
            QVERIFY(QFile::setPermissions(entry, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        VFileItemActions actions;
        actions.setItemListProperties(
            VFileItemListProperties(VFileItemList({ VFileItem(QUrl::fromLocalFile(entry), QStringLiteral("application/x-desktop"), S_IFREG | 0644) })));
        QMenu menu;
        QAction *before = menu.addAction(QStringLiteral("Before"));
        actions.insertOpenWithActionsTo(before, &menu, {});
        // The entry's own actions close the menu, after the entry that the others were put before.
        const QStringList shown = texts(menu.actions());
        // Only the last three texts are compared, because the entries put before "Before" depend
        // on the applications found. The file's own order is kept: sorted by name, "New Private
        // Window" would come first.
        QCOMPARE(shown.mid(shown.size() - 3), QStringList({ QStringLiteral("Before"), QStringLiteral("New Window"), QStringLiteral("New Private Window") }));

        bool asked = false;
        if (!executable) {
            // Registered before the action is triggered, so that the question is met when it
            // appears. The handler also checks that the program has not run while the question is
            // still open.
            VexaTest::answerNext<QDialog>([&](QDialog *dialog) {
                QCOMPARE(dialog->objectName(), QStringLiteral("SecureMessageDialog"));
                asked = true;
                QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("window"))));
                confirm ? dialog->accept() : dialog->reject();
            });
        }
        findAction(&menu, QStringLiteral("New Window"))->trigger();
        if (executable || confirm) {
            VexaTest::ArgDump recorded;
            QTRY_VERIFY((recorded = VexaTest::readArgDump(dir.filePath(QStringLiteral("window")))).valid);
            // Started without URLs.
            QCOMPARE(recorded.arguments.mid(1), QStringList());
            // An executable file must start its action without any question, a file without the
            // bit only after one.
            QCOMPARE(asked, !executable);
        } else {
            QTRY_VERIFY(asked);
            // The other action, trusted by now, runs; the refused one did not.
            QVERIFY(QFile::setPermissions(entry, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            // A refusal leaves nothing to wait for, so another action of the same file is run
            // afterwards. When its dump is there and the first action's is still missing, the
            // refusal has held.
            findAction(&menu, QStringLiteral("New Private Window"))->trigger();
            QTRY_VERIFY(VexaTest::readArgDump(dir.filePath(QStringLiteral("private"))).valid);
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("window"))));
        }
    }

    void chosenActionGetsHostileNamesAsSingleArguments()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString dump = dir.filePath(QStringLiteral("dump"));
        // Started processes inherit the environment, so the dumper learns from this variable where
        // to write. It is unset at the end so that the path in this temporary folder is not passed
        // on to programs of later tests.
        qputenv("ARGDUMP_FILE", QFile::encodeName(dump));
        // A shell script between the launcher and the recorder, as a user's own script would be.
        const QString script = dir.filePath(QStringLiteral("recorder"));
        // Inside the script "$@" passes each argument on unchanged, and the fixed word "recorded"
        // in front shows that the call really went through the script.
        QVERIFY(VexaTest::writeFile(script, "#!/bin/sh\nexec '" + QFile::encodeName(VexaTest::argdumpPath()) + "' recorded \"$@\"\n", VexaTest::MakeParents));
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray exec = QFile::encodeName(script) + " %F";
        QVERIFY(VexaTest::writeFile(
            serviceMenus() + QLatin1String("record.desktop"), serviceMenu({ QStringLiteral("Record") }, QByteArray(), exec), VexaTest::MakeParents));

        const QString pwned = dir.filePath(QStringLiteral("pwned"));
        // The names hold quotes, a command substitution, a line break and a leading dash. The
        // second one contains slashes from the path of "pwned", so on the disk it becomes a chain
        // of folders, which localFile() creates along the way.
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
        QTRY_VERIFY((recorded = VexaTest::readArgDump(dump)).valid);
        // Four files must give exactly four arguments after the word from the script, in selection
        // order and character for character. A split at the blank or the line break would lengthen
        // the list.
        QCOMPARE(recorded.arguments.mid(1), QStringList({ QStringLiteral("recorded") }) + paths);
        // This file would exist if a shell on the way had carried out the substitution in the
        // second name.
        QVERIFY(!QFile::exists(pwned));
        qunsetenv("ARGDUMP_FILE");
    }

    void scriptForAShellGetsHostileNamesAsSingleArguments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("quote");
        // The names with the letters A to F would each leave a file of that letter if a shell
        // acted on them: "semi;touch C.txt" would make C.txt, and "gt>F.txt" would redirect into
        // F.txt. The others hold characters that a shell would expand, drop or split at.
        const QStringList names { QStringLiteral("$(touch A).txt"), QStringLiteral("`touch B`.txt"), QStringLiteral("semi;touch C.txt"),
            QStringLiteral("amp&touch D&.txt"), QStringLiteral("pipe|touch E.txt"), QStringLiteral("gt>F.txt"), QStringLiteral("it's.txt"),
            QStringLiteral("dq\"x\".txt"), QStringLiteral("a  b.txt"), QStringLiteral("back\\slash.txt"), QStringLiteral("line\nbreak.txt"),
            QStringLiteral("tab\t.txt"), QStringLiteral("$HOME.txt"), QStringLiteral("{a,b}.txt"), QStringLiteral("*.txt"), QStringLiteral("-rf"),
            QStringLiteral("~x"), QStringLiteral("#x") };
        // Every name is tried with both kinds of quotes around the script, because inside double
        // quotes a shell still expands "$" and backquotes, while inside single quotes a name such
        // as "it's" ends the quoting. The 18 names make 36 rows.
        for (const QString &name : names) {
            QTest::newRow(qPrintable(QLatin1String("double ") + name)) << name << QByteArray("\"");
            QTest::newRow(qPrintable(QLatin1String("single ") + name)) << name << QByteArray("'");
        }
    }

    // "sh -c" reads its script as a command line: a file name in it must stay one word there.
    void scriptForAShellGetsHostileNamesAsSingleArguments()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, quote);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString dump = dir.filePath(QStringLiteral("dump"));
        qputenv("ARGDUMP_FILE", QFile::encodeName(dump));
        // The placeholder stands within the quoted script, not as an argument beside it, so the
        // file name becomes part of text that a second program parses.
        const QByteArray exec = "sh -c " + quote + QFile::encodeName(VexaTest::argdumpPath()) + " recorded %f" + quote;
        QVERIFY(VexaTest::writeFile(
            serviceMenus() + QLatin1String("record.desktop"), serviceMenu({ QStringLiteral("Record") }, QByteArray(), exec), VexaTest::MakeParents));

        const QString files = m_files.filePath(QStringLiteral("script"));
        QVERIFY(QDir().mkpath(files));
        // Emptied for each row, so that the later listing of the folder can be compared with the
        // one name of this row.
        QDir(files).removeRecursively();
        QVERIFY(QDir().mkpath(files));
        const QString path = files + u'/' + name;
        QVERIFY(VexaTest::writeFile(path, "x", VexaTest::MakeParents));
        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(VFileItemList { VFileItem(QUrl::fromLocalFile(path)) }));
        QMenu menu;
        actions.addActionsTo(&menu);
        QAction *record = findAction(&menu, QStringLiteral("Record"));
        QVERIFY(record);
        record->trigger();
        VexaTest::ArgDump recorded;
        QTRY_VERIFY((recorded = VexaTest::readArgDump(dump)).valid);
        qunsetenv("ARGDUMP_FILE");
        QCOMPARE(recorded.arguments.mid(1), (QStringList { QStringLiteral("recorded"), path }));
        // The folder must hold the selected file and nothing else. Hidden entries are included in
        // the listing, so a stray file with a leading dot would be noticed too.
        QCOMPARE(QDir(files).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList { name });
        // A command cut out of a name would run in the working directory of the started process,
        // not beside the selected file. The dump reports that directory, and the six possible
        // results are looked for there.
        const QStringList made = QDir(recorded.workingDirectory)
                                     .entryList({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C.txt"), QStringLiteral("D"),
                                         QStringLiteral("E.txt"), QStringLiteral("F.txt") });
        QCOMPARE(made, QStringList());
    }

    void pluginServesInheritingTypes_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("excluded");
        // Counts how often the plug-in is asked for actions: a hidden or excluded plug-in is not
        // asked at all, rather than asked and its answer thrown away.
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
        // Plug-ins share the "Show" group with the service actions, under their own id. The entry
        // is deleted at the end, since a remaining "false" would hide the plug-in from the tests
        // that follow.
        config->group(QStringLiteral("Show")).writeEntry("testfileitemaction", shown);
        config->sync();
        // The plug-in counts on a property of the application object, the one place that both it
        // and the test can reach. Calls from earlier rows would add up without this reset.
        qApp->setProperty("fileItemActionPluginCalls", 0);

        VFileItemActions actions;
        // C sources are plain text by inheritance.
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ localFile(QStringLiteral("a.c")), localFile(QStringLiteral("b.c")) })));
        QMenu menu;
        const QStringList excludeList = excluded ? QStringList({ QStringLiteral("testfileitemaction") }) : QStringList();
        actions.addActionsTo(&menu, VFileItemActions::PluginActions, {}, excludeList);
        QCOMPARE(qApp->property("fileItemActionPluginCalls").toInt(), calls);
        // The text carries the number of items the plug-in received, so this also shows that both
        // C sources reached it in a single call.
        QCOMPARE(texts(menu.actions()), calls ? QStringList({ QStringLiteral("Plug-in action for 2") }) : QStringList());
        config->group(QStringLiteral("Show")).deleteEntry("testfileitemaction");
        config->sync();
    }

    void pluginErrorsReachTheUser()
    {
        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ localFile(QStringLiteral("a.c")) })));
        QSignalSpy errors(&actions, &VFileItemActions::error);
        QMenu menu;
        actions.addActionsTo(&menu, VFileItemActions::PluginActions);
        // A second menu of the same object asks the cached plug-in again; the failure still arrives once.
        QMenu again;
        actions.addActionsTo(&again, VFileItemActions::PluginActions);
        // Taken from the second menu, because an error connection made anew for each menu would by
        // then exist twice and deliver the failure two times.
        QAction *action = findAction(&again, QStringLiteral("Plug-in action for 1"));
        QVERIFY(action);
        action->trigger();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Plug-in failed for 1"));
    }

    void pluginActionsGoWhereTheirPluginSays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inActionsMenu");
        QTest::newRow("main menu") << QStringLiteral("a.c") << QStringLiteral("Plug-in action for 1") << false;
        // The image is served by an action meant for the submenu, the C source of the row above by
        // one meant for the main menu. The name of the file alone decides which case a row tests.
        QTest::newRow("with the service actions") << QStringLiteral("a.png") << QStringLiteral("Submenu plug-in action") << true;
    }

    void pluginActionsGoWhereTheirPluginSays()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, inActionsMenu);
        // Four ordinary service actions make the "&Actions" submenu.
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("four.desktop"),
            serviceMenu({ QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four") }), VexaTest::MakeParents));
        VFileItemActions actions;
        actions.setItemListProperties(VFileItemListProperties(VFileItemList({ localFile(name) })));
        QMenu menu;
        actions.addActionsTo(&menu);
        QMenu *actionsMenu = nullptr;
        for (QAction *action : menu.actions()) {
            if (action->objectName() == QLatin1String("actions_submenu")) {
                actionsMenu = action->menu();
            }
        }
        QVERIFY(actionsMenu);
        QCOMPARE(texts(actionsMenu->actions()).contains(text), inActionsMenu);
        // As texts() does not look into submenus, the two comparisons together say that the action
        // is in exactly one of the two places.
        QCOMPARE(texts(menu.actions()).contains(text), !inActionsMenu);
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
        // An empty menu alone could also mean that the plug-in was asked and offered nothing; the
        // count shows that it was passed over because of the folder type.
        QCOMPARE(qApp->property("fileItemActionPluginCalls").toInt(), 0);
        QVERIFY(menu.actions().isEmpty());
    }

    void folderActionsAreAskedAbout_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void folderActionsAreAskedAbout()
    {
        QFETCH(bool, confirm);
        QTemporaryDir downloads;
        QVERIFY(downloads.isValid());
        const QString folder = downloads.filePath(QStringLiteral("unpacked"));
        QVERIFY(QDir().mkpath(folder));
        // Lies beside the folder, not in it, and comes into being only when the folder's action
        // runs "touch". Its existence is therefore the sign that the command was carried out.
        const QString created = downloads.filePath(QStringLiteral("created"));
        QVERIFY(VexaTest::writeFile(folder + QLatin1String("/.directory"),
            "[Desktop Entry]\nActions=Create;\n\n[Desktop Action Create]\nName=Create\nExec=touch " + QFile::encodeName(created) + "\n",
            VexaTest::MakeParents));
        // A trusted service menu whose run comes after the folder action's answer.
        QTemporaryDir dumps;
        // The dump has a temporary folder of its own, so waiting for the second program does not
        // touch the folder under test.
        const QString dump = dumps.filePath(QStringLiteral("dump"));
        qputenv("ARGDUMP_FILE", QFile::encodeName(dump));
        QVERIFY(VexaTest::writeFile(serviceMenus() + QLatin1String("later.desktop"),
            serviceMenu({ QStringLiteral("Later") }, QByteArray(), QFile::encodeName(VexaTest::argdumpPath()) + " later"), VexaTest::MakeParents));

        VFileItemActions actions;
        actions.setItemListProperties(
            VFileItemListProperties(VFileItemList({ VFileItem(QUrl::fromLocalFile(folder), QStringLiteral("inode/directory"), S_IFDIR | 0755) })));
        QMenu menu;
        actions.addActionsTo(&menu);
        QAction *create = findAction(&menu, QStringLiteral("Create"));
        QVERIFY(create);
        bool asked = false;
        // Set up before the trigger, as the question may appear at once. While it is open the
        // command must not have run yet.
        VexaTest::answerNext<QDialog>([&](QDialog *dialog) {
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
            // After a "no" there is nothing to wait for, so a second program from the service menu
            // is started. Once its dump has arrived, the refused command would have had time to
            // create its file.
            findAction(&menu, QStringLiteral("Later"))->trigger();
            QTRY_VERIFY(VexaTest::readArgDump(dump).valid);
            QVERIFY(!QFile::exists(created));
        }
        qunsetenv("ARGDUMP_FILE");
    }
};

// Creates the QApplication that menus, dialogs and the event filter on qApp need, then runs
// initTestCase() once and the private slots in the order of their declaration.
QTEST_MAIN(VFileItemActionsTest)
#include "vfileitemactionstest.moc"
