/*
 * Tests the application chooser dialog from outside: the tests type into its command field, click
 * or press keys, and check the tree, the check boxes, the chosen service and the files written.
 * One setup step builds a private menu of five applications and a small program on PATH, and the
 * tests rely on those names when they pick filter texts. Config files and the environment are
 * shared state, so a test that needs a certain setting writes it before it creates its dialog.
 * Later tests go past the dialog: they launch the chosen service, ask another tool for the
 * remembered default, or read the saved history back.
 */
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "actionrestrictions.h"
#include "applicationlauncherjob.h"
#include "argdumpreader.h"
#include "testfolder.h"
#include "vapplicationtrader.h"
#include "vauthorized.h"
#include "vconfig.h"
#include "vconfiggroup.h"
#include "vhistorycombobox.h"
#include "vlineedit.h"
#include "vmessagedialog.h"
#include "vopenwithdialog.h"
#include "vsharedconfig.h"
#include "vurlrequester.h"
#include "widgetstesthelpers.h"

namespace {
// Builds the text of a desktop file. The extra text goes in verbatim after the Categories line, so
// it has to bring its own line end, as in "Terminal=true\n".
QByteArray application(const char *name, const char *exec, const char *categories, const char *extra = "")
{
    // Starting from a QByteArray makes each + a concatenation; two plain C strings could not be
    // added.
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + exec + "\nCategories=" + categories + "\n" + extra;
}

// The file need not exist: this only joins the writable config directory and the name.
QString configFile(const char *name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + QLatin1String(name);
}

// Replaces the whole text of the field in one go, without key events. A failed QVERIFY returns
// from this helper only, so the calling test still runs on, although it is already marked as
// failed.
void typeCommand(VOpenWithDialog &dialog, const QString &text)
{
    auto *edit = dialog.findChild<VUrlRequester *>(QStringLiteral("commandEdit"));
    QVERIFY(edit);
    edit->setText(text);
}

// Gives null when the dialog has no such view.
QTreeView *tree(VOpenWithDialog &dialog)
{
    return dialog.findChild<QTreeView *>(QStringLiteral("applicationView"));
}
} // namespace

class VOpenWithDialogTest : public QObject
{
    Q_OBJECT

private:
    // Holds the menu and the programs for the whole run; the directory is removed when the test
    // object is destroyed.
    QTemporaryDir m_system;
    QString m_bin;

    // Writes the setting to disk and then makes the shared configuration read it again, since that
    // one may already be loaded in this process. Call it before creating the dialog. The value
    // stays in place for later tests, so those that depend on it set it themselves.
    static void setTerminalApplication(const QString &terminal)
    {
        VConfig config(QStringLiteral("vexaglobals"), VConfig::SimpleConfig);
        config.group(QStringLiteral("General")).writePathEntry("TerminalApplication", terminal);
        // The entry has to be on disk before the reparse, which would otherwise find the former
        // value.
        config.sync();
        VSharedConfig::openConfig()->reparseConfiguration();
    }

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the environment is in place before any
    // dialog looks up applications.
    void initTestCase()
    {
        QVERIFY(m_system.isValid());
        // Only the applications of this test make up the menu.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_system.path()));
        // The MIME database stays the system's.
        QFile::link(QStringLiteral("/usr/share/mime"), m_system.path() + QLatin1String("/mime"));
        // The names are picked for the filters below: "te" fits both Text Editor and Tetrominoes,
        // while "tetro" fits only the latter. The five entries fall into four categories, with
        // Text Editor and Calculator sharing Utility.
        const QString apps = m_system.path() + QLatin1String("/applications/");
        // Terminal=true is what singleGroupMakesItsApplicationCurrent() later expects to see in
        // the check box.
        QVERIFY(VexaTest::writeFile(apps + QLatin1String("vxtexteditor.desktop"), application("Text Editor", "vxtexteditor %f", "Utility;", "Terminal=true\n"),
            VexaTest::s_ownerReadWrite, VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(
            apps + QLatin1String("vxcalc.desktop"), application("Calculator", "vxcalc", "Utility;"), VexaTest::s_ownerReadWrite, VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(
            apps + QLatin1String("vxgimp.desktop"), application("Painter", "vxpainter %U", "Graphics;"), VexaTest::s_ownerReadWrite, VexaTest::MakeParents));
        QVERIFY(VexaTest::writeFile(
            apps + QLatin1String("vxtetris.desktop"), application("Tetrominoes", "vxtetris", "Game;"), VexaTest::s_ownerReadWrite, VexaTest::MakeParents));
        // The plus signs and the dot have a special meaning in regular expressions, which
        // filterIsPlainText() makes use of.
        QVERIFY(VexaTest::writeFile(
            apps + QLatin1String("vxc.desktop"), application("C++ Studio 1.0", "vxcpp", "Development;"), VexaTest::s_ownerReadWrite, VexaTest::MakeParents));

        m_bin = m_system.path() + QLatin1String("/bin");
        // A script that does nothing and ends with success. Tests that accept a typed command use
        // it, because the command must name a program that exists.
        QVERIFY(VexaTest::writeFile(m_bin + QLatin1String("/vxopener"), "#!/bin/sh\n", VexaTest::s_ownerExecutable, VexaTest::MakeParents));
        // Put in front of the old value instead of replacing it, so that installed tools such as
        // gio are still found.
        qputenv("PATH", QFile::encodeName(m_bin) + ':' + qgetenv("PATH"));
    }

    // Runs before each test and before each data row. It drops associations left by an earlier
    // one, such as that of rememberedCommandBecomesTheDefault(). Removing the file is not enough,
    // as the shared configuration keeps its entries in memory until it is reparsed.
    void init()
    {
        QFile::remove(configFile("mimeapps.list"));
        VSharedConfig::openConfig(QStringLiteral("mimeapps.list"), VConfig::CascadeConfig)->reparseConfiguration();
    }

    // Qt Test calls the function of the same name without "_data" once for each row added here.
    void shortFilterCollapsesTheTree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << QStringLiteral("t");
        QTest::newRow("two") << QStringLiteral("te");
    }

    void shortFilterCollapsesTheTree()
    {
        QFETCH(QString, text);
        VOpenWithDialog dialog(QStringLiteral("text/plain"), QString());
        QTreeView *view = tree(dialog);
        QVERIFY(view);
        // First make an application current, then shorten the text.
        typeCommand(dialog, QStringLiteral("Text Ed"));
        // Proves that there was a current application to lose; without this the check after the
        // shorter text could pass for the wrong reason.
        QVERIFY(view->currentIndex().isValid());
        typeCommand(dialog, text);
        QVERIFY(!view->currentIndex().isValid());
        QAbstractItemModel *model = view->model();
        // With an empty model the loop below would check nothing and still pass.
        QVERIFY(model->rowCount() > 0);
        for (int row = 0; row < model->rowCount(); ++row) {
            QVERIFY(!view->isExpanded(model->index(row, 0)));
        }
    }

    // The text is in lower case while the name is "Text Editor", so this also covers matching
    // without regard to case.
    void singleGroupMakesItsApplicationCurrent()
    {
        VOpenWithDialog dialog(QStringLiteral("text/plain"), QString());
        typeCommand(dialog, QStringLiteral("text ed"));
        QTreeView *view = tree(dialog);
        QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("Text Editor"));
        // The terminal options come from that application.
        auto *terminal = dialog.findChild<QCheckBox *>(QStringLiteral("runInTerminal"));
        QVERIFY(terminal->isChecked());
    }

    // Read as a regular expression, "c++ studio 1.0" would not stand for its own characters. The
    // name is found only if the filter takes the text literally.
    void filterIsPlainText()
    {
        VOpenWithDialog dialog(QStringLiteral("text/plain"), QString());
        typeCommand(dialog, QStringLiteral("c++ studio 1.0"));
        QTreeView *view = tree(dialog);
        QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("C++ Studio 1.0"));
        QAbstractItemModel *model = view->model();
        // Counts top-level rows, which are groups: only the one holding the match may remain.
        QCOMPARE(model->rowCount(), 1);
    }

    // The last column tells where the focus must be after the key: in the tree, or still in the
    // line edit. The mode travels as an int and is cast back in the test.
    void downKeyGoesToTheTree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("completionMode");
        QTest::addColumn<bool>("toTree");
        QTest::newRow("matches") << QStringLiteral("tex") << int(VCompletion::CompletionNone) << true;
        QTest::newRow("short text, groups collapsed") << QStringLiteral("t") << int(VCompletion::CompletionAuto) << true;
        // With no match there is nothing in the tree to move to, so the focus stays.
        QTest::newRow("nothing matches") << QStringLiteral("zzzz") << int(VCompletion::CompletionNone) << false;
        // The completion's own list takes the key.
        QTest::newRow("popup completion") << QStringLiteral("tex") << int(VCompletion::CompletionPopup) << false;
        QTest::newRow("automatic popup completion") << QStringLiteral("tex") << int(VCompletion::CompletionPopupAuto) << false;
    }

    void downKeyGoesToTheTree()
    {
        QFETCH(QString, text);
        QFETCH(int, completionMode);
        QFETCH(bool, toTree);
        VOpenWithDialog dialog(QStringLiteral("text/plain"), QString());
        auto *combo = dialog.findChild<VHistoryComboBox *>();
        QVERIFY(combo);
        // Set before the text is entered, so that the text already meets the mode under test.
        combo->setCompletionMode(static_cast<VCompletion::CompletionMode>(completionMode));
        typeCommand(dialog, text);
        dialog.show();
        // A widget gets the keyboard focus only in an active window, so being exposed would not be
        // enough here.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QLineEdit *line = combo->lineEdit();
        line->setFocus();
        QTRY_VERIFY(line->hasFocus());
        QTest::keyClick(line, Qt::Key_Down);
        QCOMPARE(tree(dialog)->hasFocus(), toTree);
        // Checked as well as the tree, so that a focus that went to some third widget is noticed.
        QCOMPARE(line->hasFocus(), !toTree);
    }

    void rememberTextNamesTheType_data()
    {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("text");
        // The type's description depends on the installed MIME database and the language, so it is
        // looked up instead of written out. This is why the setup links the system's database into
        // the private data directory.
        QTest::newRow("with a comment") << QStringLiteral("text/plain")
                                        << QStringLiteral("&Remember application association for all files of type\n\"%1\" (text/plain)")
                                               .arg(QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment());
        // A type that the database doesn't know has no description. The name then takes its place
        // in the quotes, and the part in parentheses is dropped.
        QTest::newRow("without a comment") << QStringLiteral("application/x-vexa-unknown")
                                           << QStringLiteral("&Remember application association for all files of type\n\"application/x-vexa-unknown\"");
    }

    void rememberTextNamesTheType()
    {
        QFETCH(QString, mimeType);
        QFETCH(QString, text);
        VOpenWithDialog dialog(mimeType, QString());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose Application for %1").arg(mimeType));
        auto *remember = dialog.findChild<QCheckBox *>(QStringLiteral("remember"));
        QVERIFY(remember);
        QCOMPARE(remember->text(), text);
        // Without a type there is nothing to remember.
        VOpenWithDialog plain;
        QVERIFY(!plain.findChild<QCheckBox *>(QStringLiteral("remember")));
    }

    // "tetro" leaves Tetrominoes as the only match, so the first group holds it as its first
    // child. The same filter thus serves for a double click on the group and on the application.
    void doubleClickAcceptsOnlyApplications_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("onGroup");
        // A short filter leaves the groups collapsed.
        QTest::newRow("collapsed group") << QStringLiteral("te") << true;
        QTest::newRow("expanded group") << QStringLiteral("tetro") << true;
        QTest::newRow("application") << QStringLiteral("tetro") << false;
    }

    void doubleClickAcceptsOnlyApplications()
    {
        QFETCH(QString, filter);
        QFETCH(bool, onGroup);
        VOpenWithDialog dialog(QStringLiteral("text/plain"), QString());
        typeCommand(dialog, filter);
        dialog.show();
        // The click position comes from the view's layout, which needs the window on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTreeView *view = tree(dialog);
        const QModelIndex group = view->model()->index(0, 0);
        QVERIFY(view->model()->hasChildren(group));
        // An application is one level below its group; row 0 of the group is the first match.
        const QModelIndex target = onGroup ? group : view->model()->index(0, 0, group);
        QVERIFY(target.isValid());
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        // A row inside a collapsed group has an empty rectangle, so the application case works
        // only because the longer filter expands the group.
        const QPoint at = view->visualRect(target).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(accepted.count(), onGroup ? 0 : 1);
        if (onGroup) {
            QVERIFY(dialog.isVisible());
            // Holds for both group rows: with "te" the double click has to open the group, and
            // with "tetro" the group is open already and must not end up closed.
            QVERIFY(view->isExpanded(group));
        } else {
            QCOMPARE(dialog.service()->name(), QStringLiteral("Tetrominoes"));
        }
    }

    void withoutShellAccess()
    {
        const QString stateFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
            + QCoreApplication::applicationName() + QStringLiteral("staterc");
        // Starting without the file makes its absence at the end a proof that this dialog saved
        // nothing.
        QFile::remove(stateFile);
        VexaTest::setActionRestriction(QStringLiteral("shell_access"), false);
        {
            // The block destroys the dialog before the file is checked, so anything written on
            // destruction would be noticed too.
            VOpenWithDialog dialog(QStringLiteral("text/plain"), QStringLiteral("vxcalc"));
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(!dialog.findChild<VHistoryComboBox *>());
            auto *edit = dialog.findChild<VUrlRequester *>(QStringLiteral("commandEdit"));
            // Read-only bars the user's typing but not setText(), so typeCommand() below still
            // works as a filter.
            QVERIFY(edit->lineEdit()->isReadOnly());
            // These visibility checks mean something only because the dialog is shown: in a hidden
            // window isVisible() is false for every child.
            QVERIFY(!edit->button()->isVisible());
            QVERIFY(!dialog.findChild<QCheckBox *>(QStringLiteral("runInTerminal"))->isVisible());
            QVERIFY(!dialog.findChild<QCheckBox *>(QStringLiteral("noCloseOnExit"))->isVisible());
            // A listed application can still be chosen; nothing goes into a history.
            typeCommand(dialog, QStringLiteral("calculator"));
            QCOMPARE(tree(dialog)->currentIndex().data().toString(), QStringLiteral("Calculator"));
            dialog.accept();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // Restrictions outlive the dialog, and later tests accept typed commands, so access is
        // given back here.
        VexaTest::setActionRestriction(QStringLiteral("shell_access"), true);
        QVERIFY(!QFile::exists(stateFile));
    }

    // Follows a typed command through the OK button to a service, and from there to the stored
    // default for the type. The type is made up, so none of the menu entries claims it.
    void rememberedCommandBecomesTheDefault()
    {
        const QString mimeType = QStringLiteral("text/x-vexa-sample");
        VOpenWithDialog dialog(mimeType, QString());
        typeCommand(dialog, QStringLiteral("vxopener %f"));
        auto *remember = dialog.findChild<QCheckBox *>(QStringLiteral("remember"));
        QVERIFY(remember);
        remember->setChecked(true);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(accepted.count(), 1);
        const VService::Ptr service = dialog.service();
        QVERIFY(service);
        QCOMPARE(service->exec(), QStringLiteral("vxopener %f"));
        const VService::Ptr preferred = VApplicationTrader::preferredService(mimeType);
        QVERIFY(preferred);
        // Compares the ids and not the pointers, as the lookup may return another object for the
        // same service.
        QCOMPARE(preferred->storageId(), service->storageId());

        // The second half asks a tool that does not share this program's code whether it reads the
        // same default. Without the tool the test is reported as skipped, but the checks above
        // have already passed.
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty()) {
            QSKIP("gio is not installed");
        }
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child process has to look in the same config and data directories that this process
        // writes to, or it would not see the new association.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        // Nothing creates this directory, so the machine's own system-wide associations stay out
        // of the answer.
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_system.path() + QLatin1String("/etc"));
        process.setProcessEnvironment(env);
        process.start(gio, { QStringLiteral("mime"), mimeType });
        QVERIFY(process.waitForFinished());
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(output.contains(service->storageId()), qPrintable(output));
        // The first line of the output names the default; the check before it would also accept a
        // service that is merely listed as able to open the type.
        QVERIFY2(output.section(QLatin1Char('\n'), 0, 0).contains(service->storageId()), qPrintable(output));
    }

    // Hiding the no-close option leaves the rest of the group, while hiding run-in-terminal takes
    // the whole group away.
    void terminalOptionsCanBeHidden_data()
    {
        QTest::addColumn<bool>("hideRunInTerminal");
        QTest::addColumn<bool>("beforeShow");
        QTest::addColumn<bool>("groupShown");
        QTest::newRow("no-close, before show") << false << true << true;
        QTest::newRow("no-close, while shown") << false << false << true;
        QTest::newRow("run-in-terminal, before show") << true << true << false;
        QTest::newRow("run-in-terminal, while shown") << true << false << false;
    }

    void terminalOptionsCanBeHidden()
    {
        QFETCH(bool, hideRunInTerminal);
        QFETCH(bool, beforeShow);
        QFETCH(bool, groupShown);
        // The no-close option is offered only for this terminal, as
        // noCloseOnlyForTheDefaultTerminal() shows. With another one it would be invisible from
        // the start and the test would prove nothing.
        setTerminalApplication(QStringLiteral("tervo"));
        VOpenWithDialog dialog(QStringLiteral("text/plain"), QString());
        auto *group = dialog.findChild<QWidget *>(QStringLiteral("terminalOptions"));
        auto *terminal = dialog.findChild<QCheckBox *>(QStringLiteral("runInTerminal"));
        auto *noClose = dialog.findChild<QCheckBox *>(QStringLiteral("noCloseOnExit"));
        QVERIFY(group && terminal && noClose);
        // Comes first because the no-close box is enabled only while this one is checked.
        terminal->setChecked(true);
        noClose->setChecked(true);
        // One call for both moments, so that the rows differ only in when it happens.
        const auto hide = [&] { hideRunInTerminal ? dialog.hideRunInTerminal() : dialog.hideNoCloseOnExit(); };
        if (beforeShow) {
            hide();
        }
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (!beforeShow) {
            // Makes sure that the option was on screen, so that its absence below is the work of
            // hide().
            QVERIFY(noClose->isVisible());
            hide();
        }
        QCOMPARE(group->isVisible(), groupShown);
        QCOMPARE(terminal->isVisible(), groupShown);
        QVERIFY(!noClose->isVisible());
        // A hidden option is not passed on as chosen.
        QVERIFY(!noClose->isChecked());
    }

    // The setting is compared as written: "/usr/bin/tervo" does not count as the default terminal
    // although the file name is the same.
    void noCloseOnlyForTheDefaultTerminal_data()
    {
        QTest::addColumn<QString>("terminalApplication");
        QTest::addColumn<bool>("offered");
        QTest::newRow("default terminal") << QStringLiteral("tervo") << true;
        QTest::newRow("another terminal") << QStringLiteral("xterm") << false;
        QTest::newRow("default terminal with a path") << QStringLiteral("/usr/bin/tervo") << false;
    }

    void noCloseOnlyForTheDefaultTerminal()
    {
        QFETCH(QString, terminalApplication);
        QFETCH(bool, offered);
        setTerminalApplication(terminalApplication);
        VOpenWithDialog dialog(QStringLiteral("text/plain"), QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *terminal = dialog.findChild<QCheckBox *>(QStringLiteral("runInTerminal"));
        auto *noClose = dialog.findChild<QCheckBox *>(QStringLiteral("noCloseOnExit"));
        // Visible and enabled are separate: the terminal setting decides the first, the
        // run-in-terminal box the second.
        QCOMPARE(noClose->isVisible(), offered);
        // Enabled only while the program runs in a terminal.
        QVERIFY(!noClose->isEnabled());
        terminal->setChecked(true);
        QVERIFY(noClose->isEnabled());
        terminal->setChecked(false);
        QVERIFY(!noClose->isEnabled());
    }

    // A helper program takes the place of the terminal and records the arguments it is started
    // with. This shows that the box checked in the dialog reaches the service and then the real
    // launch.
    void runInTerminalStartsTheTerminal()
    {
        QTemporaryDir dir;
        const QString dump = dir.filePath(QStringLiteral("dump"));
        // Set before the launch, since a child process gets the environment as it is when it
        // starts.
        qputenv("ARGDUMP_FILE", QFile::encodeName(dump));
        setTerminalApplication(VexaTest::argdumpPath());
        VOpenWithDialog dialog(QStringLiteral("text/x-vexa-terminal"), QString());
        typeCommand(dialog, QStringLiteral("vxopener"));
        auto *terminal = dialog.findChild<QCheckBox *>(QStringLiteral("runInTerminal"));
        terminal->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const VService::Ptr service = dialog.service();
        QVERIFY(service);
        QVERIFY(service->terminal());

        auto *job = new Vexa::ApplicationLauncherJob(service);
        // The job deletes itself once done: keep what it reported.
        int error = -1;
        connect(job, &VJob::result, this, [&error](VJob *finished) { error = finished->error(); });
        job->start();
        QTRY_VERIFY(error != -1);
        QCOMPARE(error, 0);
        VexaTest::ArgDump recorded;
        // The job may report success before the helper has written its file, so the reading is
        // repeated until it yields a valid record.
        QTRY_VERIFY((recorded = VexaTest::readArgDump(dump)).valid);
        // The command may arrive as an argument of its own or inside a longer one, such as a line
        // for a shell; both are accepted.
        QVERIFY2(recorded.arguments.contains(QStringLiteral("vxopener")) || recorded.arguments.join(QLatin1Char(' ')).contains(QStringLiteral("vxopener")),
            qPrintable(recorded.arguments.join(QLatin1Char('|'))));
        // Keeps programs started later from writing to a path in a directory that is gone.
        qunsetenv("ARGDUMP_FILE");
    }

    // Prepares a state file, lets the dialog load it and accept a command, and then reads the file
    // again.
    void historyIsKeptAfterAcceptance()
    {
        const QString stateName = QCoreApplication::applicationName() + QStringLiteral("staterc");
        {
            VConfig state(stateName, VConfig::SimpleConfig);
            VConfigGroup group = state.group(QStringLiteral("Open-with settings"));
            // The history starts full: vxold1 and vxold2 already make two, so adding vxopener
            // would give three and one entry has to go.
            group.writeEntry("Maximum history", 2);
            group.writeEntry("History", QStringList({ QStringLiteral("vxold1"), QStringLiteral("vxold2") }));
            group.writeEntry("CompletionMode", int(VCompletion::CompletionAuto));
            state.sync();
        }
        // An earlier dialog in this process may have loaded this file already; without the reparse
        // the new one could get the old entries.
        VSharedConfig::openConfig(stateName, VConfig::SimpleConfig)->reparseConfiguration();
        VOpenWithDialog dialog(QStringLiteral("text/plain"), QString());
        auto *combo = dialog.findChild<VHistoryComboBox *>();
        QVERIFY(combo);
        QCOMPARE(combo->historyItems(), QStringList({ QStringLiteral("vxold1"), QStringLiteral("vxold2") }));
        QCOMPARE(int(combo->completionMode()), int(VCompletion::CompletionAuto));
        typeCommand(dialog, QStringLiteral("vxopener"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // A separate object that is opened after the acceptance, so it reads what was saved to the
        // file and not what the dialog holds in memory.
        const VConfig state(stateName, VConfig::SimpleConfig);
        const VConfigGroup group = state.group(QStringLiteral("Open-with settings"));
        const QStringList history = group.readEntry("History", QStringList());
        // The typed command joins the history, which keeps at most its maximum.
        QVERIFY2(history.contains(QStringLiteral("vxopener")), qPrintable(history.join(QLatin1Char('|'))));
        QVERIFY(history.size() <= 2);
        QCOMPARE(group.readEntry("CompletionMode", 0), int(VCompletion::CompletionAuto));
        // Removes the small maximum and the entries, then refreshes the shared copy, so that later
        // dialogs start without them.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + stateName);
        VSharedConfig::openConfig(stateName, VConfig::SimpleConfig)->reparseConfiguration();
    }

    void refusedAcceptanceKeepsTheDialogOpen()
    {
        const QString stateFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
            + QCoreApplication::applicationName() + QStringLiteral("staterc");
        // The last check expects no History entry, so one from an earlier run must not remain.
        QFile::remove(stateFile);
        VOpenWithDialog dialog(QStringLiteral("text/plain"), QString());
        typeCommand(dialog, QStringLiteral("vx-no-such-program-here"));
        // Shown first, as otherwise the check that it is still visible after the refusal could not
        // hold.
        dialog.show();
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QString errorText;
        // Has to be set up before accept(), which brings up the message box; the handler notes the
        // text and closes the box.
        VexaTest::answerNext<VMessageDialog>([&errorText](VMessageDialog *box) {
            // The fallback word keeps the text from being empty when the box has no such label, so
            // the check below still tells that a box appeared.
            errorText = box->findChild<QLabel *>(QStringLiteral("messageText")) ? box->findChild<QLabel *>(QStringLiteral("messageText"))->text()
                                                                                : QStringLiteral("shown");
            box->reject();
        });
        dialog.accept();
        QVERIFY(!errorText.isEmpty());
        QCOMPARE(accepted.count(), 0);
        QVERIFY(dialog.isVisible());
        const VConfig state(QCoreApplication::applicationName() + QStringLiteral("staterc"), VConfig::SimpleConfig);
        QVERIFY(!state.group(QStringLiteral("Open-with settings")).hasKey("History"));
    }
};

// Creates the application object that widgets need and runs the private slots as tests. The
// generated file included after it holds the meta-object code for Q_OBJECT, which is needed here
// because the class is declared in a source file.
QTEST_MAIN(VOpenWithDialogTest)
#include "vopenwithdialogtest.moc"
