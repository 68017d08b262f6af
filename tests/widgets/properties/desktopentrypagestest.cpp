/*
    The URL page of link entries, the Application page of application
    entries, and the service-database rebuild they may start, on real files.
*/
#include "../widgetstesthelpers.h"
#include "propertiestesthelpers.h"
#include "testfolder.h"

#include "vbuildsycocaprogressdialog.h"
#include "vconfiggroup.h"
#include "vdesktopfile.h"
#include "vdesktoppropsplugin_p.h"
#include "vshell.h"
#include "vurlrequester.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTreeWidget>

using namespace VexaTest;
using BrenvoPrivate::VDesktopPropsPlugin;

namespace {
// Creates missing parent folders and replaces any earlier content. A failed mkpath shows up as a
// failed open, and a short or failed write as a byte count that differs from the text's size.
bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

QString entry(const QString &path, const char *key)
{
    return VDesktopFile(path).desktopGroup().readEntry(key, QStringLiteral("<none>"));
}

// Finds a descendant by type and object name and gives null when either differs, so renaming a
// widget in the page breaks the tests that use its name.
template <typename T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}
} // namespace

class DesktopEntryPagesTest : public QObject
{
    Q_OBJECT

    VexaTest::TestFolder m_dir;
    // First folder on PATH, set by initTestCase before any test can call makeTool.
    QString m_toolDir;

    /// A rebuild tool that waits for @p gate (when given), then writes @p marker.
    void makeTool(const QString &marker, const QString &gate = QString())
    {
        QByteArray script = "#!/bin/sh\n";
        if (!gate.isEmpty()) {
            // The script looks for the gate file about 20 times a second, so a test decides when
            // the tool ends by creating that file. Single quotes keep spaces in the path from
            // splitting it.
            script += "while [ ! -e '" + QFile::encodeName(gate) + "' ]; do sleep 0.05; done\n";
        }
        script += "echo done > '" + QFile::encodeName(marker) + "'\n";
        // The name must be exactly the one the rebuild searches for, which the warning expected in
        // rebuildWithoutTool spells out.
        const QString tool = m_toolDir + QStringLiteral("/vbuildsycoca6");
        QVERIFY(writeText(tool, script));
        // A newly written file is not executable, and a search along PATH passes over files
        // without that permission.
        QVERIFY(QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode moves the writable locations away from the user's own. It has to be on before
        // a test asks for ApplicationsLocation, or entries would be written among the real
        // applications.
        QStandardPaths::setTestModeEnabled(true);
        m_toolDir = m_dir.path(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(m_toolDir));
        // The tool folder comes first so that the script wins over an installed tool of the same
        // name. The system folders stay because the script needs sleep.
        qputenv("PATH", QFile::encodeName(m_toolDir) + ":/usr/bin:/bin");
    }

    // The link starts without a URL key, so the field must be empty and the key must be added on
    // accept. The same accept renames the file, which means the new URL has to end up in the
    // renamed file.
    void urlPage()
    {
        const QString link = m_dir.path(QStringLiteral("site.desktop"));
        QVERIFY(writeText(link, "[Desktop Entry]\nType=Link\nName=Old name\n"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ link });
        auto *edit = child<VUrlRequester>(dialog, "urlEdit");
        QVERIFY(edit);
        QCOMPARE(edit->text(), QString());
        edit->setText(QStringLiteral("https://example.org/page"));
        // A rename on the General page rewrites the entry's name too.
        child<QLineEdit>(dialog, "fileNameLineEdit")->setText(QStringLiteral("renamed.desktop"));
        QVERIFY(acceptAndWait(dialog));
        const QString renamed = m_dir.path(QStringLiteral("renamed.desktop"));
        QVERIFY(QFile::exists(renamed));
        QCOMPARE(entry(renamed, "Type"), QStringLiteral("Link"));
        QCOMPARE(VDesktopFile(renamed).desktopGroup().readPathEntry("URL", QString()), QStringLiteral("https://example.org/page"));
        // The name follows the new file name without its extension: "renamed.desktop" gives
        // "renamed" in place of "Old name".
        QCOMPARE(entry(renamed, "Name"), QStringLiteral("renamed"));
    }

    // With the file name fixed there is no rename to follow, so only the URL may change. "Kept"
    // differs from the file's base name "fixed", which would reveal a name derived from the file.
    void urlPageWithReadOnlyName()
    {
        const QString link = m_dir.path(QStringLiteral("fixed.desktop"));
        QVERIFY(writeText(link, "[Desktop Entry]\nType=Link\nName=Kept\nURL=https://example.org/a\n"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ link });
        dialog->setFileNameReadOnly(true);
        auto *edit = child<VUrlRequester>(dialog, "urlEdit");
        QCOMPARE(edit->text(), QStringLiteral("https://example.org/a"));
        edit->setText(QStringLiteral("https://example.org/b"));
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(VDesktopFile(link).desktopGroup().readPathEntry("URL", QString()), QStringLiteral("https://example.org/b"));
        QCOMPARE(entry(link, "Name"), QStringLiteral("Kept"));
    }

    // The field shows the name without ".desktop", and the extension is put back on rename:
    // "renamed0" becomes "renamed0.desktop". In urlPage the extension is typed in full and must
    // not be doubled.
    void renamedLinkEntryKeepsItsExtension()
    {
        const QString link = m_dir.path(QStringLiteral("link0.desktop"));
        QVERIFY(writeText(link, "[Desktop Entry]\nType=Link\nName=link0\nURL=https://example.org/\n"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ link });
        QCOMPARE(child<QLineEdit>(dialog, "fileNameLineEdit")->text(), QStringLiteral("link0"));
        child<QLineEdit>(dialog, "fileNameLineEdit")->setText(QStringLiteral("renamed0"));
        QVERIFY(acceptAndWait(dialog));
        const QString renamed = m_dir.path(QStringLiteral("renamed0.desktop"));
        QVERIFY(!QFile::exists(m_dir.path(QStringLiteral("renamed0"))));
        QVERIFY(QFile::exists(renamed));
        QCOMPARE(entry(renamed, "Type"), QStringLiteral("Link"));
        QCOMPARE(entry(renamed, "Name"), QStringLiteral("renamed0"));
    }

    void urlPageKeepsWhatItDoesNotEdit_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("host without scheme") << QStringLiteral("www.example.org");
        QTest::newRow("relative path") << QStringLiteral("docs/readme.txt");
        QTest::newRow("web address") << QStringLiteral("https://example.org/a%20b?q=1");
        QTest::newRow("absolute path") << QStringLiteral("/usr/share/doc");
    }

    void urlPageKeepsWhatItDoesNotEdit()
    {
        QFETCH(QString, url);
        // Makes a file name from the row's tag, for example "keep-web-address.desktop".
        const QString link
            = m_dir.path(QStringLiteral("keep-%1.desktop").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        QVERIFY(writeText(link, "[Desktop Entry]\nType=Link\nName=Keep\nURL=" + url.toUtf8() + "\n"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ link });
        auto *edit = child<VUrlRequester>(dialog, "urlEdit");
        QVERIFY(edit);
        // The field shows the display form, which can differ from the stored text. Writing the
        // shown text back would therefore lose the "%20", which is what the last comparison guards
        // against.
        QCOMPARE(edit->text(), QUrl(url, QUrl::TolerantMode).toDisplayString(QUrl::PreferLocalFile));
        // Only the name changes: the URL page rewrites the entry, and must keep its URL.
        child<QLineEdit>(dialog, "fileNameLineEdit")->setText(QStringLiteral("kept"));
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(VDesktopFile(m_dir.path(QStringLiteral("kept.desktop"))).desktopGroup().readPathEntry("URL", QString()), url);
        // Every row renames its entry to the same name, so the result must go before the next
        // row's rename finds it in the way.
        QFile::remove(m_dir.path(QStringLiteral("kept.desktop")));
    }

    // The last column is what joining the parts again gives. It equals the input except where
    // assignments come without the word "env": "A=1 prog %u" is written back as "env A=1 prog %u".
    void splitExec_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("written");
        QTest::newRow("env word") << "env A=1 B=2 prog x y" << QStringList { QStringLiteral("A=1"), QStringLiteral("B=2") } << "prog"
                                  << QStringList { QStringLiteral("x"), QStringLiteral("y") } << "env A=1 B=2 prog x y";
        QTest::newRow("no env word") << "A=1 prog %u" << QStringList { QStringLiteral("A=1") } << "prog" << QStringList { QStringLiteral("%u") }
                                     << "env A=1 prog %u";
        // An assignment with nothing after it leaves no program to run, so the whole text counts
        // as the program and the environment stays empty.
        QTest::newRow("single assignment") << "A=1" << QStringList() << "A=1" << QStringList() << "A=1";
        QTest::newRow("plain") << "prog" << QStringList() << "prog" << QStringList() << "prog";
        // Splitting drops the quotes and keeps "two words" as one argument; joining has to quote
        // it again or it would become two.
        QTest::newRow("quoted") << "prog 'two words'" << QStringList() << "prog" << QStringList { QStringLiteral("two words") } << "prog 'two words'";
    }

    void splitExec()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, environment);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, written);
        const VDesktopPropsPlugin::ExecParts parts = VDesktopPropsPlugin::splitExec(exec);
        QCOMPARE(parts.environment, environment);
        QCOMPARE(parts.program, program);
        QCOMPARE(parts.arguments, arguments);
        // joinExec takes the environment and the arguments as text, as the page's fields hold
        // them, so both lists are joined with shell quoting first.
        QCOMPARE(VDesktopPropsPlugin::joinExec(VShell::joinArgs(parts.environment), parts.program, VShell::joinArgs(parts.arguments)), written);
    }

    void applicationPage()
    {
        const QString app = m_dir.path(QStringLiteral("tool.desktop"));
        // The 5 is a preference that belongs to text/plain, not a type of its own. Startup
        // notification is given under the prefixed key only, while the check after accepting reads
        // the plain StartupNotify key.
        QVERIFY(writeText(app,
            "[Desktop Entry]\nType=Application\nName=Tool\nExec=env A=1 B=2 prog x y\n"
            "MimeType=text/plain;5;application/x-not-known-anywhere;\nX-Brenvo-StartupNotify=false\n"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ app });
        QVERIFY(child<QLineEdit>(dialog, "programEdit"));
        QCOMPARE(child<QLineEdit>(dialog, "envarsEdit")->text(), QStringLiteral("A=1 B=2"));
        QCOMPARE(child<QLineEdit>(dialog, "programEdit")->text(), QStringLiteral("prog"));
        QCOMPARE(child<QLineEdit>(dialog, "argumentsEdit")->text(), QStringLiteral("x y"));
        // Three items are in the list but only two are types; the number must not get a row.
        QCOMPARE(child<QTreeWidget>(dialog, "filetypeList")->topLevelItemCount(), 2);
        child<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("Tool 2"));
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(entry(app, "Exec"), QStringLiteral("env A=1 B=2 prog x y"));
        QCOMPARE(entry(app, "Name"), QStringLiteral("Tool 2"));
        QCOMPARE(entry(app, "StartupNotify"), QStringLiteral("false"));
        // The preference stays after its type; a type unknown here is kept as written.
        const QStringList types = VDesktopFile(app).desktopGroup().readXdgListEntry("MimeType");
        QVERIFY2(types.contains(QStringLiteral("application/x-not-known-anywhere")), qPrintable(types.join(QLatin1Char(';'))));
        // Takes the type and the item right after it, so the check holds wherever the pair stands
        // in the list.
        QCOMPARE(types.mid(types.indexOf(QStringLiteral("text/plain")), 2), (QStringList { QStringLiteral("text/plain"), QStringLiteral("5") }));
    }

    // Both texts leave a quote open, one double and one single, so neither can be split into
    // words.
    void unparsableCommandIsRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("arguments") << QStringLiteral("argumentsEdit") << QStringLiteral("\"unterminated %f");
        QTest::newRow("environment") << QStringLiteral("envarsEdit") << QStringLiteral("A='1");
    }

    // The refusal must leave the dialog usable: the first accept shows a message and writes
    // nothing, then the same dialog is corrected and accepted for real.
    void unparsableCommandIsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        const QString app = m_dir.path(QStringLiteral("unparsable-%1.desktop").arg(field));
        QVERIFY(writeText(app, "[Desktop Entry]\nType=Application\nName=Unparsable\nExec=/usr/bin/prog --kept %u\n"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ app });
        child<QLineEdit>(dialog, field.toLatin1().constData())->setText(text);
        // Counts the applied signal, which must not be sent for a refused accept.
        QSignalSpy applied(dialog, &VPropertiesDialog::applied);
        QString told;
        // The answer is set up before accept() because the message box blocks inside that call.
        // The text of all its labels is gathered, so it does not matter which one quotes the
        // faulty input.
        answerNext<QDialog>([&told](QDialog *box) {
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                told += label->text();
            }
            box->reject();
        });
        // Calls accept() directly, not acceptAndWait, since this time the dialog is expected to
        // stay open.
        dialog->accept();
        // The user is told what is wrong, the dialog stays open and the entry keeps its command.
        QVERIFY2(told.contains(text), qPrintable(told));
        // The pointer turns null if the dialog is deleted, so this shows that it is still alive.
        QVERIFY(dialog);
        QCOMPARE(applied.count(), 0);
        QCOMPARE(entry(app, "Exec"), QStringLiteral("/usr/bin/prog --kept %u"));
        // Mended, the same dialog applies.
        child<QLineEdit>(dialog, field.toLatin1().constData())->setText(field == QLatin1String("argumentsEdit") ? QStringLiteral("\"mended\" %f") : QString());
        QVERIFY(acceptAndWait(dialog));
        // Splitting and joining drop quotes that are not needed, so "\"mended\" %f" is stored as
        // "mended %f". In the environment row the field was emptied, and the command returns to
        // its first form with the untouched arguments.
        QCOMPARE(entry(app, "Exec"),
            field == QLatin1String("argumentsEdit") ? QStringLiteral("/usr/bin/prog mended %f") : QStringLiteral("/usr/bin/prog --kept %u"));
    }

    // An entry below the applications location is part of the service database, so changing it has
    // to run the rebuild tool; the marker file proves that the script ran.
    void applicationInApplicationsLocationRebuilds()
    {
        const QString marker = m_dir.path(QStringLiteral("rebuilt-by-page"));
        makeTool(marker);
        const QString location = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        const QString app = location + QStringLiteral("/mine.desktop");
        QVERIFY(writeText(app, "[Desktop Entry]\nType=Application\nName=Mine\nExec=prog\n"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ app });
        child<QLineEdit>(dialog, "argumentsEdit")->setText(QStringLiteral("%f"));
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(entry(app, "Exec"), QStringLiteral("prog %f"));
        // Checked without a wait: the tool must have finished by the time the dialog is done.
        QVERIFY(QFile::exists(marker));
        // This location is outside the test's temporary folder, so the entry would otherwise
        // remain for later tests and runs.
        QFile::remove(app);
    }

    void renamedApplicationKeepsItsEntry()
    {
        const QString app = m_dir.path(QStringLiteral("before.desktop"));
        QVERIFY(writeText(app, "[Desktop Entry]\nType=Application\nName=Before\nExec=prog\nIcon=some-icon\nCategories=Utility;\n"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ app });
        QCOMPARE(child<QLineEdit>(dialog, "fileNameLineEdit")->text(), QStringLiteral("before"));
        child<QLineEdit>(dialog, "fileNameLineEdit")->setText(QStringLiteral("after"));
        child<QLineEdit>(dialog, "commentEdit")->setText(QStringLiteral("Edited"));
        QVERIFY(acceptAndWait(dialog));
        // An application entry keeps its extension.
        const QString renamed = m_dir.path(QStringLiteral("after.desktop"));
        QVERIFY(!QFile::exists(app));
        QVERIFY(QFile::exists(renamed));
        QCOMPARE(entry(renamed, "Comment"), QStringLiteral("Edited"));
        QCOMPARE(entry(renamed, "Exec"), QStringLiteral("prog"));
        QCOMPARE(entry(renamed, "Icon"), QStringLiteral("some-icon"));
        QCOMPARE(entry(renamed, "Categories"), QStringLiteral("Utility;"));
    }

    // Editing an entry of a system data folder must leave that file alone and write a full copy to
    // the user's applications location, under the same relative path, here "sub/sys.desktop".
    void systemApplicationGoesToTheUsersCopy()
    {
        const QString marker = m_dir.path(QStringLiteral("rebuilt-for-user-copy"));
        makeTool(marker);
        const QString systemData = m_dir.path(QStringLiteral("system"));
        const QByteArray oldDataDirs = qgetenv("XDG_DATA_DIRS");
        // Makes the temporary folder the only system data folder, so the entry below counts as a
        // system application. It must be set before the dialog is opened and stay set until it has
        // been applied.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(systemData));
        // Restores the variable on every way out, including a failed check. If it was unset it
        // comes back empty, which the XDG rules treat the same.
        const auto restore = qScopeGuard([&oldDataDirs] { qputenv("XDG_DATA_DIRS", oldDataDirs); });
        const QString original = systemData + QStringLiteral("/applications/sub/sys.desktop");
        const QByteArray text = "[Desktop Entry]\nType=Application\nName=System\nExec=sysprog\nIcon=sys-icon\n";
        QVERIFY(writeText(original, text));
        QPointer<VPropertiesDialog> dialog = dialogFor({ original });
        child<QLineEdit>(dialog, "commentEdit")->setText(QStringLiteral("Mine now"));
        QVERIFY(acceptAndWait(dialog));
        const QString userCopy = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QStringLiteral("/sub/sys.desktop");
        QVERIFY(QFile::exists(userCopy));
        QCOMPARE(entry(userCopy, "Comment"), QStringLiteral("Mine now"));
        // Exec and Icon were not edited, so finding them shows that the copy began with the whole
        // original and not just the changed key.
        QCOMPARE(entry(userCopy, "Exec"), QStringLiteral("sysprog"));
        QCOMPARE(entry(userCopy, "Icon"), QStringLiteral("sys-icon"));
        QFile file(original);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, so even a rewrite that keeps the same keys and values would be
        // noticed.
        QCOMPARE(file.readAll(), text);
        QVERIFY(QFile::exists(marker));
        // Left in place, the copy would take precedence over a system entry with the same relative
        // path.
        QFile::remove(userCopy);
    }

    // Combines a rename with an edit of a system entry. Two files result: the system file under
    // its new name and the user's copy, whose relative path uses the new name as well,
    // "sub/new.desktop".
    void renamedSystemApplicationGoesToTheUsersCopy()
    {
        const QString marker = m_dir.path(QStringLiteral("rebuilt-for-renamed-copy"));
        makeTool(marker);
        const QString systemData = m_dir.path(QStringLiteral("system-renamed"));
        const QByteArray oldDataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(systemData));
        const auto restore = qScopeGuard([&oldDataDirs] { qputenv("XDG_DATA_DIRS", oldDataDirs); });
        const QString original = systemData + QStringLiteral("/applications/sub/old.desktop");
        QVERIFY(writeText(original, "[Desktop Entry]\nType=Application\nName=System\nExec=sysprog\nIcon=sys-icon\n"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ original });
        // The system location is writable here, so the move itself succeeds.
        child<QLineEdit>(dialog, "fileNameLineEdit")->setText(QStringLiteral("new"));
        child<QLineEdit>(dialog, "commentEdit")->setText(QStringLiteral("Renamed and mine"));
        QVERIFY(acceptAndWait(dialog));
        const QString userCopy = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QStringLiteral("/sub/new.desktop");
        QVERIFY(QFile::exists(userCopy));
        QCOMPARE(entry(userCopy, "Comment"), QStringLiteral("Renamed and mine"));
        QCOMPARE(entry(userCopy, "Exec"), QStringLiteral("sysprog"));
        QCOMPARE(entry(userCopy, "Icon"), QStringLiteral("sys-icon"));
        // The moved system file must still hold its command.
        QCOMPARE(entry(systemData + QStringLiteral("/applications/sub/new.desktop"), "Exec"), QStringLiteral("sysprog"));
        QFile::remove(userCopy);
    }

    void advancedOptions_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("terminal");
        // On accept the options are put together again with --noclose after the rest, so the order
        // changes. The cancelled row expects the original order, which shows that nothing was
        // rewritten.
        QTest::newRow("accepted") << true << "--profile=x --noclose"
                                  << "true";
        QTest::newRow("cancelled") << false << "--noclose --profile=x"
                                   << "false";
    }

    // The advanced dialog splits the stored options between a check box and a text field. Its
    // result reaches the file only if it is accepted, although the main dialog is accepted in both
    // rows.
    void advancedOptions()
    {
        QFETCH(bool, accept);
        QFETCH(QString, options);
        QFETCH(QString, terminal);
        const QString app = m_dir.path(QStringLiteral("term.desktop"));
        // Both rows use the same file, so it is written afresh to undo what the row before stored.
        QVERIFY(writeText(app, "[Desktop Entry]\nType=Application\nName=Term\nExec=prog\nTerminalOptions=--noclose --profile=x\nPrefersNonDefaultGPU=true\n"));
        QPointer<VPropertiesDialog> dialog = dialogFor({ app });
        child<QPushButton>(dialog, "advancedButton")->click();
        // click() has already returned while the advanced dialog is open, so it can be looked up
        // as a child and driven from here.
        QPointer<QDialog> advanced = child<QDialog>(dialog, "VPropertiesDesktopAdv");
        QVERIFY(advanced);
        QVERIFY(advanced->isVisible());
        auto *close = child<QCheckBox>(advanced, "terminalCloseCheck");
        // The stored --noclose is shown as this checked box and left out of the text field, which
        // holds just "--profile=x". The box stays disabled until the terminal option is switched
        // on.
        QVERIFY(close->isChecked());
        QVERIFY(!close->isEnabled());
        QCOMPARE(child<QLineEdit>(advanced, "terminalEdit")->text().trimmed(), QStringLiteral("--profile=x"));
        // No discrete graphics processor is known here: its choice is not offered.
        QVERIFY(child<QWidget>(advanced, "discreteGpuGroupBox")->isHidden());
        child<QCheckBox>(advanced, "terminalCheck")->setChecked(true);
        QVERIFY(close->isEnabled());
        if (accept) {
            advanced->accept();
        } else {
            advanced->reject();
        }
        // Waits until the advanced dialog has been deleted, not just closed, before the main
        // dialog is accepted.
        QTRY_VERIFY(!advanced);
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(entry(app, "TerminalOptions"), options);
        QCOMPARE(entry(app, "Terminal"), terminal);
        // ... nor is the stored choice rewritten.
        QCOMPARE(entry(app, "PrefersNonDefaultGPU"), QStringLiteral("true"));
    }

    // Without a tool the rebuild has to warn and return by itself; nothing here answers a dialog,
    // so one that waited for input would hang the test.
    void rebuildWithoutTool()
    {
        // Earlier tests leave their script behind, and it would be found on PATH.
        QFile::remove(m_toolDir + QStringLiteral("/vbuildsycoca6"));
        // Must be registered before the call and match exactly, including the quotes Qt's debug
        // stream puts around a string. The test fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "Could not find vbuildsycoca executable: \"vbuildsycoca6\"");
        VBuildSycocaProgressDialog::rebuildVSycoca(nullptr);
    }

    void rebuildWaitsForTheTool()
    {
        const QString marker = m_dir.path(QStringLiteral("rebuilt"));
        makeTool(marker);
        VBuildSycocaProgressDialog::rebuildVSycoca(nullptr);
        // No wait is needed: the rebuild returns only after the tool has ended, and the script
        // writes the marker as its last step.
        QVERIFY(QFile::exists(marker));
    }

    // Cancelling stops the waiting, not the tool. The gate keeps the script running for as long as
    // the test needs, which makes the moment of cancelling certain. The process belongs to the
    // application object and so can outlive the call that started it.
    void cancelLetsTheToolFinish()
    {
        const QString marker = m_dir.path(QStringLiteral("rebuilt-after-cancel"));
        const QString gate = m_dir.path(QStringLiteral("gate"));
        makeTool(marker, gate);
        bool cancelled = false;
        // Set up before the rebuild, which blocks until the progress dialog is cancelled.
        answerNext<QProgressDialog>([&cancelled](QProgressDialog *dialog) {
            cancelled = true;
            dialog->cancel();
        });
        VBuildSycocaProgressDialog::rebuildVSycoca(nullptr);
        // Shows that the progress dialog really appeared; a rebuild that returned early for
        // another reason would also leave no marker.
        QVERIFY(cancelled);
        // Back without waiting: the tool is still blocked on its gate, and not killed.
        QVERIFY(!QFile::exists(marker));
        // The script tests only that the gate exists, so its content does not matter.
        QVERIFY(writeText(gate, "open"));
        // The marker appears soon after the gate opens, and only if the process was left running.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
        // Its process object goes once it ended.
        QTRY_VERIFY(!qApp->findChild<QProcess *>(QString(), Qt::FindDirectChildrenOnly));
    }
};

// Provides a QApplication, which the widgets need, and runs the tests in the order they are
// declared.
QTEST_MAIN(DesktopEntryPagesTest)
#include "desktopentrypagestest.moc"
