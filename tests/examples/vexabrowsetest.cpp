/*
    The window of vexa-browse driven as a user drives it, with the real
    "file" and "trash" workers: copy two files, paste them into a folder that
    has one of them already, answer the conflict, undo; rename in place,
    trash, undo; type into the location bar, go up and back; sort, select,
    open links, scripts and folders that cannot be listed. Keys go where the
    window system sends them, to the focus widget. The disk is checked after
    every step.
*/
#include "browserwindow.h"

#include "askusertesthelpers.h"

#include "laterturn.h"

#include <VCompletion/vcompletionbox.h>
#include <VCompletion/vlineedit.h>
#include <VWidgetsAddons/vmessagedialog.h>
#include <VexaWidgets/fileundomanager.h>
#include <VexaWidgets/renamedialog.h>
#include <VexaWidgets/vdirmodel.h>
#include <VexaWidgets/vpropertiesdialog.h>
#include <VexaWidgets/vurlcombobox.h>
#include <VexaWidgets/vurlcompletion.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

using Vexa::FileUndoManager;

namespace {
constexpr int s_timeout = VEXA_TEST_TIMEOUT_SECONDS * 1000 / 4;

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

/// The visible top-level widget of type T, null while there is none.
template <typename T> T *shownTopLevel()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

/// The visible top-level widget of type T with @p name, null while there is none.
template <typename T> T *shownTopLevel(const char *name)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible() && found->objectName() == QLatin1String(name)) {
            return found;
        }
    }
    return nullptr;
}

/// Where the keys of the window system go.
QWidget *focus()
{
    return QApplication::focusWidget();
}

/// Presses @p key where the window system would send it; false when no widget has the focus.
[[nodiscard]] bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *widget = focus();
    if (!widget) {
        return false;
    }
    QTest::keyClick(widget, Qt::Key(key), modifiers);
    return true;
}

/**
 * Lets file permissions bind the superuser as they bind anyone else: the
 * rights to read and enter every folder go, for this thread, the threads it
 * starts and every program started from now on.
 */
bool permissionsBindUs()
{
    if (::geteuid() != 0) {
        return true;
    }
    for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH }) {
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) {
            return false;
        }
    }
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    const __u32 keep = ~((__u32(1) << CAP_DAC_OVERRIDE) | (__u32(1) << CAP_DAC_READ_SEARCH));
    data[0].effective &= keep;
    data[0].permitted &= keep;
    data[0].inheritable &= keep;
    return ::syscall(SYS_capset, &header, data) == 0;
}
} // namespace

class VexaBrowseTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<VexaTest::TestFolder> m_dir;
    std::unique_ptr<BrowserWindow> m_window;
    bool m_permissionsBind = false;

    QAction *action(const char *name) const
    {
        return m_window->findChild<QAction *>(QLatin1String(name));
    }

    VUrlComboBox *bar() const
    {
        return m_window->findChild<VUrlComboBox *>(QStringLiteral("locationBar"));
    }
    QAbstractItemView *view() const
    {
        return m_window->currentView();
    }
    QPoint centreOf(const QString &name) const
    {
        return view()->visualRect(m_window->indexForUrl(m_dir->url(name))).center();
    }
    void click(const QString &name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, centreOf(name));
    }
    /// Clicks into the location bar and types @p text over what it shows.
    bool typeLocation(const QString &text)
    {
        QTest::mouseClick(bar()->lineEdit(), Qt::LeftButton);
        if (focus() != bar()) {
            return false;
        }
        if (!press(Qt::Key_A, Qt::ControlModifier)) {
            return false;
        }
        QTest::keyClicks(focus(), text);
        return bar()->currentText() == text;
    }
    /// The names the current view shows, from top to bottom.
    QStringList shownNames() const
    {
        QStringList names;
        QAbstractItemModel *model = view()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            names.append(model->index(row, VDirModel::Name).data().toString());
        }
        return names;
    }
    /// The file whose name is @p name once the view shows it.
    bool listed(const QString &name)
    {
        // And laid out where a click finds it: the view lays out its items on a later turn.
        return QTest::qWaitFor([&] { return m_window->indexForUrl(m_dir->url(name)).isValid(); }, s_timeout) && VexaTest::laterTurn();
    }
    /// What a window manager does when a dialog closes: the window is active again, its focus widget gets the keys.
    bool backToWindow()
    {
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get()) && focus();
    }
    bool noEditorOpen() const
    {
        return !view()->findChild<QTextEdit *>(QStringLiteral("nameEdit"));
    }

    /// Shows @p name in the window and waits until it is listed.
    bool open(const QString &name)
    {
        QSignalSpy completed(m_window.get(), &BrowserWindow::listingCompleted);
        m_window->openUrl(m_dir->url(name));
        return completed.wait(s_timeout) && m_window->url() == m_dir->url(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Before any worker starts, so that workers (threads and processes) are bound too.
        m_permissionsBind = permissionsBindUs();
    }

    void init()
    {
        m_dir = VexaTest::homeTempDir();
        QVERIFY(m_dir->isValid());
        QVERIFY(m_dir->writeFile(QStringLiteral("a.txt"), "new a"));
        QVERIFY(m_dir->writeFile(QStringLiteral("b.txt"), "new b"));
        QVERIFY(m_dir->writeFile(QStringLiteral("c.txt"), "c"));
        QVERIFY(m_dir->writeFile(QStringLiteral("sub/a.txt"), "old a"));
        m_window = std::make_unique<BrowserWindow>();
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QVERIFY(open(QString()));
        QVERIFY(listed(QStringLiteral("sub")));
        QCOMPARE(focus(), view());
    }

    void cleanup()
    {
        // Dialogs left open by a failed step go with their window.
        m_window.reset();
        const QString locked = m_dir->path(QStringLiteral("locked"));
        if (QFileInfo::exists(locked)) {
            QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        m_dir.reset();
    }

    void copyPasteConflictUndo()
    {
        const QStringList before { QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("sub/"),
            QStringLiteral("sub/a.txt") };
        QCOMPARE(VexaTest::tree(m_dir->path()), before);

        // Select two files and copy them: the clipboard has their URLs, the disk is untouched.
        click(QStringLiteral("a.txt"));
        click(QStringLiteral("b.txt"), Qt::ControlModifier);
        QCOMPARE(m_window->selectedItems().count(), 2);
        QVERIFY(action("copyAction")->isEnabled());
        QVERIFY(press(Qt::Key_C, Qt::ControlModifier));
        const QMimeData *clipboard = QApplication::clipboard()->mimeData();
        QVERIFY(clipboard);
        QList<QUrl> copied = clipboard->urls();
        std::sort(copied.begin(), copied.end());
        QCOMPARE(copied, QList<QUrl>({ m_dir->url(QStringLiteral("a.txt")), m_dir->url(QStringLiteral("b.txt")) }));
        QCOMPARE(VexaTest::tree(m_dir->path()), before);

        // Into the folder by the keyboard, as a user would.
        QSignalSpy completed(m_window.get(), &BrowserWindow::listingCompleted);
        click(QStringLiteral("sub"));
        QVERIFY(press(Qt::Key_Return));
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(m_window->url(), m_dir->url(QStringLiteral("sub")));
        QAction *paste = action("pasteAction");
        QVERIFY(paste->isEnabled());
        QCOMPARE(paste->text(), QStringLiteral("Paste 2 Items"));

        // Paste: the existing a.txt raises the conflict question, answered with a new name.
        QSignalSpy recorded(FileUndoManager::self(), &FileUndoManager::jobRecordingFinished);
        QVERIFY(press(Qt::Key_V, Qt::ControlModifier));
        Vexa::RenameDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownTopLevel<Vexa::RenameDialog>()) != nullptr, s_timeout);
        QCOMPARE(dialog->parentWidget(), m_window.get());
        auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        QTest::mouseClick(nameEdit, Qt::LeftButton);
        QCOMPARE(focus(), nameEdit);
        QVERIFY(press(Qt::Key_A, Qt::ControlModifier));
        QTest::keyClicks(focus(), QStringLiteral("a (pasted).txt"));
        auto *rename = dialog->findChild<QPushButton *>(QStringLiteral("renameButton"));
        QVERIFY(rename && rename->isEnabled());
        QTest::mouseClick(rename, Qt::LeftButton);
        QVERIFY(recorded.wait(s_timeout));
        QCOMPARE(recorded.first().first().value<FileUndoManager::CommandType>(), FileUndoManager::Copy);
        const QStringList pasted { QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("sub/"),
            QStringLiteral("sub/a (pasted).txt"), QStringLiteral("sub/a.txt"), QStringLiteral("sub/b.txt") };
        QCOMPARE(VexaTest::tree(m_dir->path()), pasted);
        QCOMPARE(contents(m_dir->path(QStringLiteral("sub/a.txt"))), QByteArray("old a"));
        QCOMPARE(contents(m_dir->path(QStringLiteral("sub/a (pasted).txt"))), QByteArray("new a"));
        QCOMPARE(contents(m_dir->path(QStringLiteral("sub/b.txt"))), QByteArray("new b"));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->indexForUrl(m_dir->url(QStringLiteral("sub/a (pasted).txt"))).isValid(), s_timeout);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->indexForUrl(m_dir->url(QStringLiteral("sub/b.txt"))).isValid(), s_timeout);
        QVERIFY(backToWindow());

        // Undo deletes the copies once the user confirms the deletion.
        QAction *undo = action("undoAction");
        QVERIFY(undo->isEnabled());
        QSignalSpy undone(FileUndoManager::self(), &FileUndoManager::undoJobFinished);
        QVERIFY(press(Qt::Key_Z, Qt::ControlModifier));
        VMessageDialog *confirmation = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((confirmation = shownTopLevel<VMessageDialog>()) != nullptr, s_timeout);
        const QString question = confirmation->findChild<QLabel *>(QStringLiteral("messageLabel"))->text();
        QVERIFY2(question.startsWith(QLatin1String("Do you really want to permanently delete these 2 items?")), qPrintable(question));
        QTest::mouseClick(confirmation->findChild<QPushButton *>(QStringLiteral("primaryButton")), Qt::LeftButton);
        QVERIFY(undone.wait(s_timeout));
        QCOMPARE(VexaTest::tree(m_dir->path()), before);
        QCOMPARE(contents(m_dir->path(QStringLiteral("sub/a.txt"))), QByteArray("old a"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->indexForUrl(m_dir->url(QStringLiteral("sub/b.txt"))).isValid(), s_timeout);
        QVERIFY(!undo->isEnabled());
    }

    // Files dropped onto a folder's icon: the drop menu asks, "Copy Here" copies into that folder.
    void dropOntoFolder()
    {
        const QString outside = VexaTest::homeDir() + QStringLiteral("/outside.txt");
        QVERIFY(VexaTest::writeFile(outside, "dropped", VexaTest::MakeParents));
        QAbstractItemView *view = m_window->currentView();
        const QPoint at = view->visualRect(m_window->indexForUrl(m_dir->url(QStringLiteral("sub")))).center();
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(outside) });
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &drop);

        QMenu *menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = shownTopLevel<QMenu>()) != nullptr && menu->objectName() == QLatin1String("dropMenu"), s_timeout);
        QAction *copyHere = nullptr;
        const QList<QAction *> entries = menu->actions();
        for (QAction *entry : entries) {
            if (entry->data().toInt() == int(Qt::CopyAction)) {
                copyHere = entry;
            }
        }
        QVERIFY(copyHere);
        QSignalSpy recorded(FileUndoManager::self(), &FileUndoManager::jobRecordingFinished);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(copyHere).center());
        QVERIFY(recorded.wait(s_timeout));
        QCOMPARE(contents(m_dir->path(QStringLiteral("sub/outside.txt"))), QByteArray("dropped"));
        QCOMPARE(contents(outside), QByteArray("dropped"));
        QVERIFY(QFile::remove(outside));
    }

    // A path typed into the location bar is shown, with the completion's
    // popup entered by Down; Up (also from an address ending in "/") and Back
    // come back to the folder.
    void locationBar()
    {
        VUrlComboBox *location = bar();
        QVERIFY(location);
        QVERIFY(qobject_cast<VUrlCompletion *>(location->completionObject()));
        QVERIFY(typeLocation(m_dir->path(QStringLiteral("s"))));
        auto *edit = qobject_cast<VLineEdit *>(location->lineEdit());
        QVERIFY(edit);
        QTRY_VERIFY_WITH_TIMEOUT(edit->completionBox(false) && edit->completionBox(false)->isVisible(), s_timeout);
        VCompletionBox *box = edit->completionBox(false);
        QCOMPARE(box->items(), QStringList { m_dir->path(QStringLiteral("sub/")) });
        QVERIFY(press(Qt::Key_Down));
        QCOMPARE(box->currentRow(), 0);
        QVERIFY(press(Qt::Key_Return));
        QCOMPARE(location->currentText(), m_dir->path(QStringLiteral("sub/")));

        QSignalSpy completed(m_window.get(), &BrowserWindow::listingCompleted);
        QVERIFY(press(Qt::Key_Return));
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(m_window->url().adjusted(QUrl::StripTrailingSlash), m_dir->url(QStringLiteral("sub")));
        QVERIFY(listed(QStringLiteral("sub/a.txt")));

        // Up selects the folder it came from, and goes on up from there.
        QVERIFY(action("upAction")->isEnabled());
        completed.clear();
        QVERIFY(press(Qt::Key_Up, Qt::AltModifier));
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(m_window->url().adjusted(QUrl::StripTrailingSlash), QUrl::fromLocalFile(m_dir->path()));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->selectedItems().count(), 1, s_timeout);
        QCOMPARE(m_window->selectedItems().first().url(), m_dir->url(QStringLiteral("sub")));
        QVERIFY(action("upAction")->isEnabled());

        completed.clear();
        QVERIFY(action("backAction")->isEnabled());
        QVERIFY(press(Qt::Key_Left, Qt::AltModifier));
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(m_window->url().adjusted(QUrl::StripTrailingSlash), m_dir->url(QStringLiteral("sub")));
        QVERIFY(action("forwardAction")->isEnabled());
    }

    void upFromEveryAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("up");
        // Below the test folder, or absolute.
        QTest::newRow("folder") << QStringLiteral("sub") << true;
        QTest::newRow("folder/") << QStringLiteral("sub/") << true;
        QTest::newRow("/") << QStringLiteral("/") << false;
    }

    void upFromEveryAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, up);
        if (!address.startsWith(QLatin1Char('/'))) {
            address = m_dir->path(address);
        }
        QSignalSpy completed(m_window.get(), &BrowserWindow::listingCompleted);
        m_window->openUrl(QUrl::fromLocalFile(address));
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(action("upAction")->isEnabled(), up);
    }

    // With nothing selected, Properties is about the folder shown, as soon as it is listed.
    void propertiesOfTheShownFolder()
    {
        QVERIFY(open(QStringLiteral("sub")));
        QVERIFY(m_window->selectedItems().isEmpty());
        QVERIFY(action("propertiesAction")->isEnabled());
        QVERIFY(press(Qt::Key_Return, Qt::AltModifier));
        VPropertiesDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownTopLevel<VPropertiesDialog>()) != nullptr, s_timeout);
        QCOMPARE(dialog->items().count(), 1);
        QCOMPARE(dialog->items().first().url().adjusted(QUrl::StripTrailingSlash), m_dir->url(QStringLiteral("sub")));
        dialog->reject();
    }

    // A click on a column header sorts by what the column means, not by its text.
    void sortBySizeAndDate_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        // a: 2.9 MiB of 1 Jan 2026, b: 11 B of 1 Dec 2026, c: 200 B of 14 Feb 2023.
        QTest::newRow("size") << int(VDirModel::Size) << QStringList { QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a") };
        QTest::newRow("date") << int(VDirModel::Date) << QStringList { QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b") };
        QTest::newRow("name") << int(VDirModel::Name) << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
    }

    void sortBySizeAndDate()
    {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        const struct
        {
            const char *name;
            qint64 size;
            QDate date;
        } files[] = { { "sorted/a", 3000000, QDate(2026, 1, 1) }, { "sorted/b", 11, QDate(2026, 12, 1) }, { "sorted/c", 200, QDate(2023, 2, 14) } };
        for (const auto &file : files) {
            QVERIFY(m_dir->writeFile(QLatin1String(file.name), "data"));
            QFile written(m_dir->path(QLatin1String(file.name)));
            QVERIFY(written.open(QIODevice::ReadWrite));
            QVERIFY(written.resize(file.size));
            QVERIFY(written.setFileTime(QDateTime(file.date, QTime(12, 0)), QFileDevice::FileModificationTime));
        }
        QVERIFY(open(QStringLiteral("sorted")));
        QVERIFY(listed(QStringLiteral("sorted/c")));

        QVERIFY(press(Qt::Key_2, Qt::ControlModifier));
        QCOMPARE(m_window->mode(), BrowserWindow::DetailsMode);
        auto *details = qobject_cast<QTreeView *>(view());
        QVERIFY(details);
        QHeaderView *header = details->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        for (int clicks = 0; clicks < 3 && (header->sortIndicatorSection() != column || header->sortIndicatorOrder() != Qt::AscendingOrder); ++clicks) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        }
        QCOMPARE(header->sortIndicatorSection(), column);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(shownNames(), ascending);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        std::reverse(ascending.begin(), ascending.end());
        QCOMPARE(shownNames(), ascending);
    }

    // A plain click on one item of a selection selects that item alone; no
    // editor opens, and Delete trashes what was selected after it.
    void clickInASelection()
    {
        QVERIFY(press(Qt::Key_A, Qt::ControlModifier));
        QCOMPARE(m_window->selectedItems().count(), 4);
        click(QStringLiteral("a.txt"));
        QCOMPARE(m_window->selectedItems().count(), 1);
        QCOMPARE(m_window->selectedItems().first().url(), m_dir->url(QStringLiteral("a.txt")));
        click(QStringLiteral("c.txt"), Qt::ControlModifier);
        QCOMPARE(m_window->selectedItems().count(), 2);

        QSignalSpy recorded(FileUndoManager::self(), &FileUndoManager::jobRecordingFinished);
        QVERIFY(press(Qt::Key_Delete));
        QVERIFY(recorded.wait(s_timeout));
        QCOMPARE(recorded.first().first().value<FileUndoManager::CommandType>(), FileUndoManager::Trash);
        QCOMPARE(VexaTest::tree(m_dir->path()), (QStringList { QStringLiteral("b.txt"), QStringLiteral("sub/"), QStringLiteral("sub/a.txt") }));
        QVERIFY(VexaTest::laterTurn());
        QVERIFY(noEditorOpen());
    }

    // Opening a link whose target is gone says so; it does not ask for an application.
    void brokenLink()
    {
        QVERIFY(QFile::link(QStringLiteral("nowhere.txt"), m_dir->path(QStringLiteral("dangling"))));
        QVERIFY(listed(QStringLiteral("dangling")));
        // Return activates the item, as a double click does.
        click(QStringLiteral("dangling"));
        QVERIFY(press(Qt::Key_Return));
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = shownTopLevel<QMessageBox>("brokenLinkBox")) != nullptr, s_timeout);
        QVERIFY2(box->text().contains(QLatin1String("nowhere.txt")), qPrintable(box->text()));
        QCOMPARE(box->parentWidget(), m_window.get());
        QVERIFY(VexaTest::laterTurn());
        const QWidgetList shown = QApplication::topLevelWidgets();
        for (QWidget *widget : shown) {
            QVERIFY2(!widget->isVisible() || widget == box || widget == m_window.get(), qPrintable(widget->objectName()));
        }
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!shownTopLevel<QMessageBox>("brokenLinkBox"), s_timeout);
    }

    // Activating an executable script asks whether to run it; Execute runs it in its folder.
    void executableScript()
    {
        QVERIFY(m_dir->writeFile(QStringLiteral("run.sh"), "#!/bin/sh\necho ran > ran.txt\n"));
        QVERIFY(
            QFile::setPermissions(m_dir->path(QStringLiteral("run.sh")), QFile::permissions(m_dir->path(QStringLiteral("run.sh"))) | QFileDevice::ExeOwner));
        QVERIFY(listed(QStringLiteral("run.sh")));
        click(QStringLiteral("run.sh"));
        QVERIFY(press(Qt::Key_Return));
        QDialog *question = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((question = shownTopLevel<QDialog>("ExecutableFileOpenDialog")) != nullptr, s_timeout);
        QVERIFY(question->findChild<QPushButton *>(QStringLiteral("openButton")));
        QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("executeButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(contents(m_dir->path(QStringLiteral("ran.txt"))), QByteArray("ran\n"), s_timeout);
    }

    // A folder that cannot be listed is not entered: the error shows over the
    // window, which goes on showing the folder it showed.
    void folderThatCannotBeListed_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("unreadable, activated") << false;
        QTest::newRow("missing, typed") << true;
    }

    void folderThatCannotBeListed()
    {
        QFETCH(bool, typed);
        if (typed) {
            QVERIFY(typeLocation(m_dir->path(QStringLiteral("missing"))));
        } else {
            if (!m_permissionsBind) {
                QSKIP("the superuser reads every folder here");
            }
            QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("locked")));
            QVERIFY(m_dir->writeFile(QStringLiteral("locked/inside.txt"), "data"));
            QVERIFY(QFile::setPermissions(m_dir->path(QStringLiteral("locked")), QFileDevice::Permissions()));
            QVERIFY(listed(QStringLiteral("locked")));
            click(QStringLiteral("locked"));
        }
        QVERIFY(press(Qt::Key_Return));
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = shownTopLevel<QMessageBox>("jobErrorBox")) != nullptr, s_timeout);
        QCOMPARE(box->parentWidget(), m_window.get());
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        QVERIFY(backToWindow());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->url().adjusted(QUrl::StripTrailingSlash), QUrl::fromLocalFile(m_dir->path()), s_timeout);
        QVERIFY(listed(QStringLiteral("a.txt")));
        QVERIFY(listed(QStringLiteral("sub")));
        QTRY_COMPARE_WITH_TIMEOUT(QUrl::fromLocalFile(bar()->currentText()).adjusted(QUrl::StripTrailingSlash), QUrl::fromLocalFile(m_dir->path()), s_timeout);
    }

    // The trash takes items in and gives them back, but renames none: Rename is not offered there.
    void noRenameInTheTrash()
    {
        click(QStringLiteral("c.txt"));
        QSignalSpy recorded(FileUndoManager::self(), &FileUndoManager::jobRecordingFinished);
        QVERIFY(press(Qt::Key_Delete));
        QVERIFY(recorded.wait(s_timeout));
        QVERIFY(typeLocation(QStringLiteral("trash:/")));
        QSignalSpy completed(m_window.get(), &BrowserWindow::listingCompleted);
        QVERIFY(press(Qt::Key_Return));
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(m_window->url().scheme(), QStringLiteral("trash"));
        QTRY_VERIFY_WITH_TIMEOUT(shownNames().contains(QStringLiteral("c.txt")), s_timeout);
        const QModelIndex trashed = view()->model()->index(int(shownNames().indexOf(QStringLiteral("c.txt"))), VDirModel::Name);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, view()->visualRect(trashed).center());
        QCOMPARE(m_window->selectedItems().count(), 1);
        QVERIFY(!action("renameInPlaceAction")->isEnabled());
        QVERIFY(!action("renameAction")->isEnabled());
        QVERIFY(press(Qt::Key_F2));
        QVERIFY(VexaTest::laterTurn());
        QVERIFY(noEditorOpen());
        QVERIFY(!shownTopLevel<QMessageBox>("jobErrorBox"));
    }

    // Icon labels break at white space before they break after a dot.
    void labelsWrapAtSpaces()
    {
        const QString wrapped = QStringLiteral("Grüße aus Köln.txt");
        const QString first = QStringLiteral("Grüße aus");
        const QString second = QStringLiteral("Köln.txt");
        for (const QString &name : { wrapped, first, second }) {
            QVERIFY(m_dir->writeFile(name, "data"));
            QVERIFY(listed(name));
        }
        QCOMPARE(m_window->mode(), BrowserWindow::IconMode);
        const auto hint = [this](const QString &name) { return view()->sizeHintForIndex(m_window->indexForUrl(m_dir->url(name))); };
        // Two lines, as wide as the wider of the two words: "Grüße aus" over "Köln.txt".
        QVERIFY(hint(wrapped).height() > hint(first).height());
        QCOMPARE(hint(wrapped).width(), std::max(hint(first).width(), hint(second).width()));
    }

    void renameInPlaceTrashUndo()
    {
        // Rename in place: F2 opens the delegate's editor, Return commits.
        click(QStringLiteral("c.txt"));
        QSignalSpy recorded(FileUndoManager::self(), &FileUndoManager::jobRecordingFinished);
        QVERIFY(press(Qt::Key_F2));
        auto *editor = m_window->currentView()->findChild<QTextEdit *>(QStringLiteral("nameEdit"));
        QVERIFY(editor);
        QCOMPARE(focus(), editor);
        QCOMPARE(editor->toPlainText(), QStringLiteral("c.txt"));
        QVERIFY(press(Qt::Key_A, Qt::ControlModifier));
        QTest::keyClicks(focus(), QStringLiteral("d.txt"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("d.txt"));
        QVERIFY(press(Qt::Key_Return));
        QVERIFY(recorded.wait(s_timeout));
        QCOMPARE(recorded.first().first().value<FileUndoManager::CommandType>(), FileUndoManager::Rename);
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("c.txt"))));
        QCOMPARE(contents(m_dir->path(QStringLiteral("d.txt"))), QByteArray("c"));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->indexForUrl(m_dir->url(QStringLiteral("d.txt"))).isValid(), s_timeout);

        // Trash (no confirmation by default), then undo brings the file back.
        recorded.clear();
        // The renamed row stays selected; a click on it alone would rename it again.
        if (m_window->selectedItems().count() != 1 || m_window->selectedItems().first().url() != m_dir->url(QStringLiteral("d.txt"))) {
            click(QStringLiteral("d.txt"));
        }
        QCOMPARE(m_window->selectedItems().count(), 1);
        QVERIFY(action("trashAction")->isEnabled());
        QVERIFY(press(Qt::Key_Delete));
        QVERIFY(recorded.wait(s_timeout));
        QCOMPARE(recorded.first().first().value<FileUndoManager::CommandType>(), FileUndoManager::Trash);
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("d.txt"))));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->indexForUrl(m_dir->url(QStringLiteral("d.txt"))).isValid(), s_timeout);

        QSignalSpy undone(FileUndoManager::self(), &FileUndoManager::undoJobFinished);
        QVERIFY(press(Qt::Key_Z, Qt::ControlModifier));
        QVERIFY(undone.wait(s_timeout));
        QCOMPARE(contents(m_dir->path(QStringLiteral("d.txt"))), QByteArray("c"));
        undone.clear();
        QVERIFY(press(Qt::Key_Z, Qt::ControlModifier));
        QVERIFY(undone.wait(s_timeout));
        QCOMPARE(contents(m_dir->path(QStringLiteral("c.txt"))), QByteArray("c"));
        QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("d.txt"))));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->indexForUrl(m_dir->url(QStringLiteral("c.txt"))).isValid(), s_timeout);
    }
};

QTEST_MAIN(VexaBrowseTest)
#include "vexabrowsetest.moc"
