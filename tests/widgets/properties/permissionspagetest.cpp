/*
    The Permissions page: what it shows for files, folders and links, and
    what applying it really does to the modes on disk.
*/
#include "../widgetstesthelpers.h"
#include "propertiestesthelpers.h"
#include "testfolder.h"

#include "udsentry.h"
#include "vcompletion.h"
#include "vfilepermissionspropsplugin_p.h"
#include "vlineedit.h"
#include "vuser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace VexaTest;

namespace {
QString comboText(VPropertiesDialog *dialog, const char *name)
{
    auto *combo = dialog->findChild<QComboBox *>(QLatin1String(name));
    return combo ? combo->currentText() : QStringLiteral("<none>");
}

/// The lines of a table cell, separated by "|".
QStringList rows(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char('|'));
}

// Chooses an entry as a user would. QComboBox sends activated() only for user actions, so
// setCurrentIndex() alone would not reach code that listens to it. In these tests index 0 takes
// all access away, 1 leaves viewing and 2 allows modifying. A failed check returns from this
// helper only; the calling test runs on but counts as failed.
void choose(VPropertiesDialog *dialog, const char *name, int index)
{
    auto *combo = dialog->findChild<QComboBox *>(QLatin1String(name));
    QVERIFY(combo);
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}
} // namespace

// Most tests make files with a known mode, open the dialog on them, act on the page's widgets and
// compare the mode on disk after acceptAndWait(). All modes are octal. Dialogs that open on top
// are answered through answerNext(), which has to be called before the click or accept() that
// opens them. Checking the disk and not the widgets shows what applying really did, including to
// the bits that nobody touched.
class PermissionsPageTest : public QObject
{
    Q_OBJECT

    VexaTest::TestFolder m_dir;

private Q_SLOTS:
    void display_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("others");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QString>("explanation");

        QTest::newRow("file 0644") << false << 0644u << "Can View & Modify"
                                   << "Can Only View"
                                   << "Can Only View" << int(Qt::Unchecked) << "";
        QTest::newRow("file 0755") << false << 0755u << "Can View & Modify"
                                   << "Can Only View"
                                   << "Can Only View" << int(Qt::Checked) << "";
        // Only the owner may execute, while group and others may read. One box for all three
        // classes cannot express that, so the page treats the mode as irregular.
        QTest::newRow("file 0744 irregular") << false << 0744u << ""
                                             << ""
                                             << "" << int(Qt::Checked) << "This file uses advanced permissions";
        // The lower bits are those of the regular 0755 above; the set-user-id bit alone makes the
        // mode irregular.
        QTest::newRow("file 04755 irregular") << false << 04755u << ""
                                              << ""
                                              << "" << int(Qt::Checked) << "This file uses advanced permissions";
        // For folders viewing includes entering: 5 is read and enter, 7 adds write. A file's "Can
        // Only View" is 4.
        QTest::newRow("folder 0750") << true << 0750u << "Can View & Modify Content"
                                     << "Can Only View Content"
                                     << "No Access" << int(Qt::Unchecked) << "";
        // For folders the extra box stands for the sticky bit, not for execution, so 01777 is a
        // regular mode with the box checked.
        QTest::newRow("folder 01777 sticky") << true << 01777u << "Can View & Modify Content"
                                             << "Can View & Modify Content"
                                             << "Can View & Modify Content" << int(Qt::Checked) << "";
        // The group may read the folder but not enter it, which none of the combo entries
        // describes.
        QTest::newRow("folder 0740 irregular") << true << 0740u << ""
                                               << ""
                                               << "" << int(Qt::Unchecked) << "This folder uses advanced permissions.";
    }

    void display()
    {
        QFETCH(bool, folder);
        QFETCH(uint, mode);
        const QString p = m_dir.path(QStringLiteral("display-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(folder ? makeFolder(p, mode) : makeFile(p, mode));
        QPointer<VPropertiesDialog> dialog = dialogFor({ p });
        QFETCH(QString, owner);
        QFETCH(QString, group);
        QFETCH(QString, others);
        QFETCH(int, extra);
        QFETCH(QString, explanation);
        QCOMPARE(comboText(dialog, "ownerPermCombo"), owner);
        QCOMPARE(comboText(dialog, "groupPermCombo"), group);
        QCOMPARE(comboText(dialog, "othersPermCombo"), others);
        auto *extraBox = dialog->findChild<QCheckBox *>(QStringLiteral("extraCheckbox"));
        QVERIFY(extraBox);
        QCOMPARE(int(extraBox->checkState()), extra);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("explanationLabel"))->text(), explanation);
        // Irregular modes leave the combos empty and disabled.
        auto *ownerCombo = dialog->findChild<QComboBox *>(QStringLiteral("ownerPermCombo"));
        QCOMPARE(ownerCombo->isEnabled(), explanation.isEmpty());
        // An empty current text could also come from an entry without a name, so the number of
        // entries is checked as well.
        QCOMPARE(ownerCombo->count() == 0, !explanation.isEmpty());
        delete dialog;
    }

    void varyingFilesKeepTheirBits()
    {
        const QString a = m_dir.path(QStringLiteral("vary-a"));
        const QString b = m_dir.path(QStringLiteral("vary-b"));
        QVERIFY(makeFile(a, 0644));
        QVERIFY(makeFile(b, 0600));
        QPointer<VPropertiesDialog> dialog = dialogFor({ a, b });
        QCOMPARE(comboText(dialog, "ownerPermCombo"), QStringLiteral("Can View & Modify"));
        // Both owners have 6, so the owner combo shows a common value. Group and others have 4 in
        // one file and 0 in the other.
        QCOMPARE(comboText(dialog, "groupPermCombo"), QStringLiteral("Varying (No Change)"));
        QCOMPARE(comboText(dialog, "othersPermCombo"), QStringLiteral("Varying (No Change)"));
        // Only the owner changes: the owner may only view.
        choose(dialog, "ownerPermCombo", 1);
        QVERIFY(acceptAndWait(dialog));
        // Only the owner's write bit goes: 0644 becomes 0444 and 0600 becomes 0400. Had the
        // varying classes been written too, both files would end up with the same mode.
        QCOMPARE(modeOf(a), 0444u);
        QCOMPARE(modeOf(b), 0400u);
    }

    void applyChangesModes_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("index");
        QTest::addColumn<uint>("expected");
        // Adds the group's write bit 020 to 0644.
        QTest::newRow("group may modify") << 0644u << "groupPermCombo" << 2 << 0664u;
        QTest::newRow("others no access") << 0644u << "othersPermCombo" << 0 << 0640u;
        // Others lose read and execute together, 5 to 0, while owner and group keep their execute
        // bits.
        QTest::newRow("executable kept") << 0755u << "othersPermCombo" << 0 << 0750u;
    }

    void applyChangesModes()
    {
        QFETCH(uint, mode);
        QFETCH(QString, combo);
        const QString p = m_dir.path(QStringLiteral("apply-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(makeFile(p, mode));
        QPointer<VPropertiesDialog> dialog = dialogFor({ p });
        QFETCH(int, index);
        QFETCH(uint, expected);
        // The temporary byte array lives until the end of this statement, so the pointer stays
        // valid for the whole call.
        choose(dialog, combo.toLatin1().constData(), index);
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(modeOf(p), expected);
    }

    void executableBox()
    {
        const QString p = m_dir.path(QStringLiteral("exec"));
        QVERIFY(makeFile(p, 0644));
        QPointer<VPropertiesDialog> dialog = dialogFor({ p });
        auto *extra = dialog->findChild<QCheckBox *>(QStringLiteral("extraCheckbox"));
        // A real click, so the page sees what it would see from a user. It turns on execution for
        // all three classes: 0644 | 0111 = 0755.
        extra->click();
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(modeOf(p), 0755u);
    }

    void recursiveFolder()
    {
        const QString top = m_dir.path(QStringLiteral("tree"));
        QVERIFY(makeFolder(top + QStringLiteral("/sub"), 0755));
        QVERIFY(makeFile(top + QStringLiteral("/sub/file"), 0644));
        QVERIFY(makeFile(top + QStringLiteral("/script"), 0755));
        // "tree" was made on the way to "sub" above; this call gives it a mode of its own.
        QVERIFY(makeFolder(top, 0755));
        QPointer<VPropertiesDialog> dialog = dialogFor({ top });
        choose(dialog, "othersPermCombo", 0);
        dialog->findChild<QCheckBox *>(QStringLiteral("recursiveCheckbox"))->click();
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(modeOf(top), 0750u);
        QCOMPARE(modeOf(top + QStringLiteral("/sub")), 0750u);
        // The folder's remaining 0750 is not copied to the file. It only loses what others had,
        // 0644 to 0640, and gains no execute bit.
        QCOMPARE(modeOf(top + QStringLiteral("/sub/file")), 0640u);
        // The script loses the others' 5 but stays executable for owner and group.
        QCOMPARE(modeOf(top + QStringLiteral("/script")), 0750u);
    }

    void partlyStickyFoldersKeepTheirStickyBit()
    {
        const QString a = m_dir.path(QStringLiteral("sticky-a"));
        const QString b = m_dir.path(QStringLiteral("sticky-b"));
        QVERIFY(makeFolder(a, 01755));
        QVERIFY(makeFolder(b, 0755));
        QPointer<VPropertiesDialog> dialog = dialogFor({ a, b });
        // One of the two folders has the sticky bit, so the box shows neither on nor off. Left
        // like that, it must not change either folder.
        QCOMPARE(dialog->findChild<QCheckBox *>(QStringLiteral("extraCheckbox"))->checkState(), Qt::PartiallyChecked);
        choose(dialog, "groupPermCombo", 2);
        QVERIFY(acceptAndWait(dialog));
        // The group goes from 5 to 7 in both folders, while 01000 stays where it was and is not
        // added to the other one.
        QCOMPARE(modeOf(a), 01775u);
        QCOMPARE(modeOf(b), 0775u);
    }

    // Each row: the tree made (kind, path, mode), what is selected, what the user does, the modes on disk after OK.
    // Only what the user changed may move; a folder's settings never give files execute or special bits.
    void onlyChangedBitsMove_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("expected");

        // The bit goes to the folder only: 0755 becomes 02755 and the file stays at 0644.
        QTest::newRow("mixed, advanced set-group-id") << rows("f a 0644|d b 0755") << rows("a|b") << rows("advanced bit2000 on") << rows("a 0644|b 02755");
        // The file has no execute bit to lose, so only the folder changes.
        QTest::newRow("mixed, advanced others enter off") << rows("f a 0644|d b 0755") << rows("a|b") << rows("advanced bit1 off") << rows("a 0644|b 0754");
        QTest::newRow("mixed, advanced sticky on") << rows("f a 0644|d b 0755") << rows("a|b") << rows("advanced bit1000 on") << rows("a 0644|b 01755");
        // Read exists for both kinds, so both lose 0400: 0644 becomes 0244 and 0755 becomes 0355.
        QTest::newRow("mixed, advanced owner read off") << rows("f a 0644|d b 0755") << rows("a|b") << rows("advanced bit400 off") << rows("a 0244|b 0355");
        QTest::newRow("mixed, group no access") << rows("f a 0644|d b 0755") << rows("a|b") << rows("combo groupPermCombo 0") << rows("a 0604|b 0705");
        // The same choice means 6 for the file and 7 for the folder, since a folder has to be
        // entered as well.
        QTest::newRow("mixed, others may modify") << rows("f a 0640|d b 0750") << rows("a|b") << rows("combo othersPermCombo 2") << rows("a 0646|b 0757");
        // Recursion without any other change must leave every mode alone, even where it differs
        // from that of the top folder.
        QTest::newRow("recursive box only") << rows("d t 0755|f t/file 0600|d t/sub 0700|f t/sub/run 0711|d t/sgid 02775") << rows("t") << rows("recursive")
                                            << rows("t 0755|t/file 0600|t/sub 0700|t/sub/run 0711|t/sgid 02775");
        // Only the last digit drops to 0. Sticky, set-group-id and set-user-id bits survive on
        // whatever had them, as in 01777 to 01770 and 04755 to 04750.
        QTest::newRow("recursive others no access") << rows("d t 0755|d t/tmp 01777|d t/shared 02775|f t/suid 04755|d t/sgid 02755|f t/plain 0644") << rows("t")
                                                    << rows("combo othersPermCombo 0|recursive")
                                                    << rows("t 0750|t/tmp 01770|t/shared 02770|t/suid 04750|t/sgid 02750|t/plain 0640");
        // What the group gets depends on the item: 6 for the plain file, 7 for the folder and for
        // the file its owner may execute.
        QTest::newRow("recursive group may modify") << rows("d t 0755|f t/file 0600|d t/sub 0700|f t/run 0700") << rows("t")
                                                    << rows("combo groupPermCombo 2|recursive") << rows("t 0775|t/file 0660|t/sub 0770|t/run 0770");
        // Recursion must not hand the set-group-id bit to files, not even to the executable one.
        QTest::newRow("recursive advanced set-group-id")
            << rows("d t 0755|f t/file 0644|f t/run 0755") << rows("t") << rows("recursive|advanced bit2000 on") << rows("t 02755|t/file 0644|t/run 0755");
        // A single write bit is added and nothing else: 0600 becomes 0602 and 0700 becomes 0702,
        // without read or enter for others.
        QTest::newRow("recursive advanced others write on")
            << rows("d t 0755|f t/file 0600|d t/sub 0700") << rows("t") << rows("recursive|advanced bit2 on") << rows("t 0757|t/file 0602|t/sub 0702");
        // Both steps have to add up. First the owner's write bit goes, leaving 0400 and 0500; then
        // the group gains read, giving 0440 and 0540. The group gains no execute bit on the second
        // file.
        QTest::newRow("files, advanced then combo") << rows("f a 0600|f b 0700") << rows("a|b") << rows("advanced bit200 off|combo groupPermCombo 1")
                                                    << rows("a 0440|b 0540");
    }

    void onlyChangedBitsMove()
    {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, actions);
        QFETCH(QStringList, expected);
        // Each row gets a folder of its own, because the rows reuse names such as "a" and "t".
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Folders get their modes last, so that a folder without write access can still be filled.
        QList<QPair<QString, uint>> folders;
        for (const QString &line : std::as_const(tree)) {
            const QStringList parts = line.split(QLatin1Char(' '));
            const QString p = dir.filePath(parts.at(1));
            const uint mode = parts.at(2).toUInt(nullptr, 8);
            if (parts.at(0) == QLatin1String("d")) {
                QVERIFY(QDir().mkpath(p));
                // Prepending turns the order round, so a folder listed after its parent comes
                // before it. The chmod loop below then reaches inner folders before their parents
                // may lose access.
                folders.prepend({ p, mode });
            } else {
                QVERIFY(makeFile(p, mode));
            }
        }
        // Let the owner clean up folders that lost their write or enter bits.
        const auto cleanUp = qScopeGuard([&folders] {
            for (const auto &folder : std::as_const(folders)) {
                ::chmod(QFile::encodeName(folder.first).constData(), 0700);
            }
        });
        // A link in every folder to a file outside the selection: never followed.
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QVERIFY(makeFile(outside, 0600));
        for (const auto &folder : std::as_const(folders)) {
            // The links have to be made before the final modes are set, since a folder without
            // write access takes no new entries.
            QVERIFY(QFile::link(outside, folder.first + QStringLiteral("/link")));
        }
        for (const auto &folder : std::as_const(folders)) {
            // mkpath() makes folders with default permissions, so the exact mode, special bits
            // included, has to be set afterwards.
            QVERIFY(::chmod(QFile::encodeName(folder.first).constData(), folder.second) == 0);
        }
        QStringList paths;
        for (const QString &name : std::as_const(selected)) {
            paths << dir.filePath(name);
        }
        QPointer<VPropertiesDialog> dialog = dialogFor(paths);
        // An action is "combo", an object name and an index; or "recursive"; or "advanced", a box
        // name and "on" or "off". The number in a box name is the octal value of its bit.
        for (const QString &action : std::as_const(actions)) {
            const QStringList parts = action.split(QLatin1Char(' '));
            if (parts.at(0) == QLatin1String("combo")) {
                choose(dialog, parts.at(1).toLatin1().constData(), parts.at(2).toInt());
            } else if (parts.at(0) == QLatin1String("recursive")) {
                auto *recursive = dialog->findChild<QCheckBox *>(QStringLiteral("recursiveCheckbox"));
                QVERIFY(recursive);
                recursive->click();
            } else {
                bool answered = false;
                const QString box = parts.at(1);
                const bool on = parts.at(2) == QLatin1String("on");
                // The click further down returns only after the advanced dialog has closed, so the
                // answer is arranged first. The captured variables outlive it for the same reason.
                answerNext<QDialog>([&](QDialog *advanced) {
                    auto *check = advanced->findChild<QCheckBox *>(box);
                    QVERIFY(check);
                    // The state is set directly, not clicked. With 0644 and 0755 selected, a box
                    // such as "bit1" can be partly checked, and a click would not say which state
                    // comes next.
                    check->setCheckState(on ? Qt::Checked : Qt::Unchecked);
                    answered = true;
                    advanced->accept();
                });
                dialog->findChild<QPushButton *>(QStringLiteral("advancedButton"))->click();
                // Without this, a dialog that never opened would go unnoticed in rows whose modes
                // hardly change.
                QVERIFY(answered);
            }
        }
        QVERIFY(acceptAndWait(dialog));
        for (const QString &line : std::as_const(expected)) {
            const QStringList parts = line.split(QLatin1Char(' '));
            // Compared as text, so a failure names the path and shows the mode in octal. The
            // expected mode is parsed and printed again, which drops its leading zero: "0644"
            // becomes "644" like the real one.
            QCOMPARE(QString::number(modeOf(dir.filePath(parts.at(0))), 8).prepend(parts.at(0) + QLatin1Char(' ')),
                parts.at(0) + QLatin1Char(' ') + QString::number(parts.at(1).toUInt(nullptr, 8), 8));
        }
        // Setting a mode through one of the links would have changed this file, which was not
        // selected.
        QCOMPARE(modeOf(outside), 0600u);
    }

    void advancedKeepsSpecialBits_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("box");
        QTest::addColumn<uint>("expected");
        // 04755 without 0040 is 04715: the set-user-id bit stays although another bit was edited.
        QTest::newRow("set-user-id, group read off") << 04755u << "bit40" << 04715u;
        QTest::newRow("set-group-id, others exec off") << 02755u << "bit1" << 02754u;
        // The sticky bit stays on a plain file too: 01644 without 0200 is 01444.
        QTest::newRow("sticky file, owner write off") << 01644u << "bit200" << 01444u;
    }

    void advancedKeepsSpecialBits()
    {
        QFETCH(uint, mode);
        QFETCH(QString, box);
        // The mode is written in octal, so the first row's file is "special-4755".
        const QString p = m_dir.path(QStringLiteral("special-%1").arg(mode, 0, 8));
        QVERIFY(makeFile(p, mode));
        QPointer<VPropertiesDialog> dialog = dialogFor({ p });
        bool answered = false;
        answerNext<QDialog>([&](QDialog *advanced) {
            auto *check = advanced->findChild<QCheckBox *>(box);
            QVERIFY(check);
            // The box has to show the file's real bit first; otherwise unchecking it would prove
            // nothing.
            QVERIFY(check->isChecked());
            check->setChecked(false);
            answered = true;
            advanced->accept();
        });
        dialog->findChild<QPushButton *>(QStringLiteral("advancedButton"))->click();
        QVERIFY(answered);
        QFETCH(uint, expected);
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(modeOf(p), expected);
    }

    void advancedSetUid()
    {
        const QString p = m_dir.path(QStringLiteral("setuid"));
        QVERIFY(makeFile(p, 0755));
        QPointer<VPropertiesDialog> dialog = dialogFor({ p });
        answerNext<QDialog>([](QDialog *advanced) {
            advanced->findChild<QCheckBox *>(QStringLiteral("bit4000"))->setChecked(true);
            advanced->accept();
        });
        dialog->findChild<QPushButton *>(QStringLiteral("advancedButton"))->click();
        // The page is irregular now: the combos empty out.
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("ownerPermCombo"))->count(), 0);
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(modeOf(p), 04755u);
    }

    void advancedDeletedParent()
    {
        // The properties dialog goes away while the advanced dialog runs: nothing dangles.
        const QString p = m_dir.path(QStringLiteral("gone"));
        QVERIFY(makeFile(p, 0644));
        QPointer<VPropertiesDialog> dialog = dialogFor({ p });
        // The lambda holds its own QPointer to the dialog. Deleting it here happens while the
        // button's click is still being handled further up the stack, so that code must not touch
        // the page afterwards.
        answerNext<QDialog>([dialog](QDialog *) { delete dialog.data(); });
        dialog->findChild<QPushButton *>(QStringLiteral("advancedButton"))->click();
        // Deleting the object clears every QPointer to it, this one included, so the test needs no
        // delete of its own.
        QVERIFY(!dialog);
        QCOMPARE(modeOf(p), 0644u);
    }

    void linksOnly()
    {
        const QString target = m_dir.path(QStringLiteral("link-target"));
        QVERIFY(makeFile(target, 0644));
        QVERIFY(QFile::link(target, m_dir.path(QStringLiteral("link-1"))));
        QVERIFY(QFile::link(target, m_dir.path(QStringLiteral("link-2"))));
        QPointer<VPropertiesDialog> dialog = dialogFor({ m_dir.path(QStringLiteral("link-1")), m_dir.path(QStringLiteral("link-2")) });
        QCOMPARE(comboText(dialog, "ownerPermCombo"), QStringLiteral("Link"));
        QCOMPARE(comboText(dialog, "othersPermCombo"), QStringLiteral("Link"));
        // Links have no modes to edit, so these controls are not made at all, while the combos
        // exist but are disabled.
        QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("extraCheckbox")));
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("advancedButton")));
        QVERIFY(!dialog->findChild<QComboBox *>(QStringLiteral("ownerPermCombo"))->isEnabled());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("explanationLabel"))->text(), QStringLiteral("All files are links and do not have permissions."));
        delete dialog;
    }

    void linksOwnershipIsShownNotEdited()
    {
        const QString target = m_dir.path(QStringLiteral("owned-link-target"));
        QVERIFY(makeFile(target, 0644));
        const QString link = m_dir.path(QStringLiteral("owned-link"));
        QVERIFY(QFile::link(target, link));
        QPointer<VPropertiesDialog> dialog = dialogFor({ link });
        // Links keep their ownership when applied, so nothing offers to change it.
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("userEdit")));
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("groupEdit")));
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("combogrouplist")));
        auto *user = dialog->findChild<QLabel *>(QStringLiteral("userLabel"));
        QVERIFY(user);
        QCOMPARE(user->text(), dialog->item()->user());
        // Should the page be applied all the same, the user is told why the dialog stays open.
        VPropertiesDialogPlugin *page = pageOfClass(dialog, "BrenvoPrivate::VFilePermissionsPropsPlugin");
        QVERIFY(page);
        // Nothing on the page can be changed by hand, so it is marked as changed directly to make
        // accept() apply it.
        page->setDirty(true);
        QString told;
        answerNext<QDialog>([&told](QDialog *box) {
            const QList<QLabel *> labels = box->findChildren<QLabel *>();
            // The text of all labels is joined, so the comparison below also fails if the box says
            // anything more.
            for (QLabel *label : labels) {
                told += label->text();
            }
            box->reject();
        });
        QSignalSpy applied(dialog.data(), &VPropertiesDialog::applied);
        dialog->accept();
        QCOMPARE(told, QStringLiteral("This file is a link and does not have permissions."));
        QVERIFY(dialog);
        // The dialog being still there is not enough: it must not have announced a successful
        // apply either.
        QCOMPARE(applied.count(), 0);
        delete dialog;
    }

    void unchangedChoiceWritesNothing()
    {
        const QString p = m_dir.path(QStringLiteral("same"));
        QVERIFY(makeFile(p, 0644));
        QPointer<VPropertiesDialog> dialog = dialogFor({ p });
        // Index 2 is what the owner of a 0644 file already has, so applying the choice must end at
        // the same mode.
        choose(dialog, "ownerPermCombo", 2);
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(modeOf(p), 0644u);
    }

    void trashedItemsCannotBeChanged_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }

    void trashedItemsCannotBeChanged()
    {
        QFETCH(bool, folder);
        // The entry carries name, type, mode and MIME type itself, so the item has these values
        // without a real file in the trash.
        Vexa::UDSEntry entry;
        entry.fastInsert(Vexa::UDSEntry::UDS_NAME, QStringLiteral("0-trashed"));
        entry.fastInsert(Vexa::UDSEntry::UDS_FILE_TYPE, folder ? S_IFDIR : S_IFREG);
        entry.fastInsert(Vexa::UDSEntry::UDS_ACCESS, folder ? 0755 : 0644);
        entry.fastInsert(Vexa::UDSEntry::UDS_MIME_TYPE, folder ? QStringLiteral("inode/directory") : QStringLiteral("text/plain"));
        QPointer<VPropertiesDialog> dialog = new VPropertiesDialog(VFileItem(entry, QUrl(QStringLiteral("trash:/0-trashed"))));
        auto *owner = dialog->findChild<QComboBox *>(QStringLiteral("ownerPermCombo"));
        QVERIFY(owner);
        // What the item has is shown, but nothing can be changed.
        QCOMPARE(owner->currentText(), folder ? QStringLiteral("Can View & Modify Content") : QStringLiteral("Can View & Modify"));
        QVERIFY(!owner->isEnabled());
        QVERIFY(!dialog->findChild<QComboBox *>(QStringLiteral("othersPermCombo"))->isEnabled());
        QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("extraCheckbox"))->isEnabled());
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("advancedButton"))->isEnabled());
        // Missing for the trashed folder as well, where a box for the contents could otherwise be
        // expected.
        QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("recursiveCheckbox")));
        delete dialog;
    }

    void superuserEditsOwnership()
    {
        if (!VUser(VUser::UseEffectiveUID).isSuperUser()) {
            QSKIP("only the superuser gets the owner and group editors");
        }
        const QString p = m_dir.path(QStringLiteral("owned"));
        QVERIFY(makeFile(p, 0644));
        QPointer<VPropertiesDialog> dialog = dialogFor({ p });
        const VFileItem item = *dialog->item();
        // Found as a plain widget and then cast, so an editor of another class gives null and
        // fails the next check.
        auto *user = qobject_cast<VLineEdit *>(dialog->findChild<QWidget *>(QStringLiteral("userEdit")));
        QVERIFY(user);
        QCOMPARE(user->text(), item.user());
        const QStringList users = VUser::allUserNames(1000);
        QVERIFY(user->completionObject()->items().contains(item.user()));
        // The list is asked for with a limit of 1000. Fewer names mean that it is complete and can
        // complete while typing; a full list may be cut off, so completion is expected to be off.
        QCOMPARE(user->completionMode(), users.size() < 1000 ? VCompletion::CompletionAuto : VCompletion::CompletionNone);
        auto *group = qobject_cast<VLineEdit *>(dialog->findChild<QWidget *>(QStringLiteral("groupEdit")));
        QVERIFY(group);
        QCOMPARE(group->text(), item.group());
        // The file's group is offered even when the superuser is not a member of it.
        QVERIFY(group->completionObject()->items().contains(item.group()));
        QCOMPARE(group->completionMode(), VCompletion::CompletionAuto);
        // Typing the owner and group they already have changes nothing.
        user->setText(item.user());
        QVERIFY(acceptAndWait(dialog));
        QCOMPARE(modeOf(p), 0644u);
    }
};

QTEST_MAIN(PermissionsPageTest)
#include "permissionspagetest.moc"
