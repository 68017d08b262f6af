/*
    The window of vexa-browse driven as a user drives it, with the real
    "file" and "trash" workers: copy two files, paste them into a folder that
    has one of them already, answer the conflict, undo; rename in place,
    trash, undo. The disk is checked after every step.
*/
#include "browserwindow.h"

#include "askusertesthelpers.h"

#include <VWidgetsAddons/vmessagedialog.h>
#include <VexaWidgets/fileundomanager.h>
#include <VexaWidgets/renamedialog.h>
#include <VexaWidgets/vdirmodel.h>
#include <VexaWidgets/vurlcombobox.h>
#include <VexaWidgets/vurlcompletion.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>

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
} // namespace

class VexaBrowseTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BrowserWindow> m_window;

    QString path(const QString &name) const
    {
        return m_dir->filePath(name);
    }
    QUrl url(const QString &name) const
    {
        return QUrl::fromLocalFile(path(name));
    }
    QAction *action(const char *name) const
    {
        return m_window->findChild<QAction *>(QLatin1String(name));
    }

    /// Shows @p name in the window and waits until it is listed.
    bool open(const QString &name)
    {
        QSignalSpy completed(m_window.get(), &BrowserWindow::listingCompleted);
        m_window->openUrl(url(name));
        return completed.wait(s_timeout) && m_window->url() == url(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        m_dir = VexaTest::homeTempDir();
        QVERIFY(m_dir->isValid());
        QVERIFY(VexaTest::writeFile(path(QStringLiteral("a.txt")), "new a"));
        QVERIFY(VexaTest::writeFile(path(QStringLiteral("b.txt")), "new b"));
        QVERIFY(VexaTest::writeFile(path(QStringLiteral("c.txt")), "c"));
        QVERIFY(VexaTest::writeFile(path(QStringLiteral("sub/a.txt")), "old a"));
        m_window = std::make_unique<BrowserWindow>();
        m_window->show();
        QVERIFY(open(QString()));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->indexForUrl(url(QStringLiteral("sub"))).isValid(), s_timeout);
    }

    void cleanup()
    {
        m_window.reset();
        m_dir.reset();
    }

    void copyPasteConflictUndo()
    {
        const QStringList before { QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("sub/"),
            QStringLiteral("sub/a.txt") };
        QCOMPARE(VexaTest::tree(m_dir->path()), before);

        // Select two files and copy them: the clipboard has their URLs, the disk is untouched.
        m_window->selectUrls({ url(QStringLiteral("a.txt")), url(QStringLiteral("b.txt")) });
        QCOMPARE(m_window->selectedItems().count(), 2);
        QVERIFY(action("copyAction")->isEnabled());
        action("copyAction")->trigger();
        const QMimeData *clipboard = QApplication::clipboard()->mimeData();
        QVERIFY(clipboard);
        QList<QUrl> copied = clipboard->urls();
        std::sort(copied.begin(), copied.end());
        QCOMPARE(copied, QList<QUrl>({ url(QStringLiteral("a.txt")), url(QStringLiteral("b.txt")) }));
        QCOMPARE(VexaTest::tree(m_dir->path()), before);

        // Into the folder by the keyboard, as a user would.
        QSignalSpy completed(m_window.get(), &BrowserWindow::listingCompleted);
        m_window->selectUrls({ url(QStringLiteral("sub")) });
        QTest::keyClick(m_window->currentView(), Qt::Key_Return);
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(m_window->url(), url(QStringLiteral("sub")));
        QAction *paste = action("pasteAction");
        QVERIFY(paste->isEnabled());
        QCOMPARE(paste->text(), QStringLiteral("Paste 2 Items"));

        // Paste: the existing a.txt raises the conflict question, answered with a new name.
        QSignalSpy recorded(FileUndoManager::self(), &FileUndoManager::jobRecordingFinished);
        paste->trigger();
        Vexa::RenameDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownTopLevel<Vexa::RenameDialog>()) != nullptr, s_timeout);
        QCOMPARE(dialog->parentWidget(), m_window.get());
        dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(QStringLiteral("a (pasted).txt"));
        auto *rename = dialog->findChild<QPushButton *>(QStringLiteral("renameButton"));
        QVERIFY(rename && rename->isEnabled());
        QTest::mouseClick(rename, Qt::LeftButton);
        QVERIFY(recorded.wait(s_timeout));
        QCOMPARE(recorded.first().first().value<FileUndoManager::CommandType>(), FileUndoManager::Copy);
        const QStringList pasted { QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("sub/"),
            QStringLiteral("sub/a (pasted).txt"), QStringLiteral("sub/a.txt"), QStringLiteral("sub/b.txt") };
        QCOMPARE(VexaTest::tree(m_dir->path()), pasted);
        QCOMPARE(contents(path(QStringLiteral("sub/a.txt"))), QByteArray("old a"));
        QCOMPARE(contents(path(QStringLiteral("sub/a (pasted).txt"))), QByteArray("new a"));
        QCOMPARE(contents(path(QStringLiteral("sub/b.txt"))), QByteArray("new b"));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->indexForUrl(url(QStringLiteral("sub/a (pasted).txt"))).isValid(), s_timeout);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->indexForUrl(url(QStringLiteral("sub/b.txt"))).isValid(), s_timeout);

        // Undo deletes the copies once the user confirms the deletion.
        QAction *undo = action("undoAction");
        QVERIFY(undo->isEnabled());
        QSignalSpy undone(FileUndoManager::self(), &FileUndoManager::undoJobFinished);
        undo->trigger();
        VMessageDialog *confirmation = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((confirmation = shownTopLevel<VMessageDialog>()) != nullptr, s_timeout);
        const QString question = confirmation->findChild<QLabel *>(QStringLiteral("messageLabel"))->text();
        QVERIFY2(question.contains(QLatin1String("2")), qPrintable(question));
        QTest::mouseClick(confirmation->findChild<QPushButton *>(QStringLiteral("primaryButton")), Qt::LeftButton);
        QVERIFY(undone.wait(s_timeout));
        QCOMPARE(VexaTest::tree(m_dir->path()), before);
        QCOMPARE(contents(path(QStringLiteral("sub/a.txt"))), QByteArray("old a"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->indexForUrl(url(QStringLiteral("sub/b.txt"))).isValid(), s_timeout);
        QVERIFY(!undo->isEnabled());
    }

    // Files dropped onto a folder's icon: the drop menu asks, "Copy Here" copies into that folder.
    void dropOntoFolder()
    {
        const QString outside = VexaTest::homeDir() + QStringLiteral("/outside.txt");
        QVERIFY(VexaTest::writeFile(outside, "dropped"));
        QAbstractItemView *view = m_window->currentView();
        const QPoint at = view->visualRect(m_window->indexForUrl(url(QStringLiteral("sub")))).center();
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
        QCOMPARE(contents(path(QStringLiteral("sub/outside.txt"))), QByteArray("dropped"));
        QCOMPARE(contents(outside), QByteArray("dropped"));
        QVERIFY(QFile::remove(outside));
    }

    // A path typed into the location bar is shown; Up and Back come back to the folder.
    void locationBar()
    {
        auto *location = m_window->findChild<VUrlComboBox *>(QStringLiteral("locationBar"));
        QVERIFY(location);
        QVERIFY(qobject_cast<VUrlCompletion *>(location->completionObject()));
        QSignalSpy completed(m_window.get(), &BrowserWindow::listingCompleted);
        location->lineEdit()->setText(path(QStringLiteral("sub")));
        QTest::keyClick(location->lineEdit(), Qt::Key_Return);
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(m_window->url(), url(QStringLiteral("sub")));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->indexForUrl(url(QStringLiteral("sub/a.txt"))).isValid(), s_timeout);

        // Up selects the folder it came from.
        completed.clear();
        action("upAction")->trigger();
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(m_window->url().adjusted(QUrl::StripTrailingSlash), QUrl::fromLocalFile(m_dir->path()));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->selectedItems().count(), 1, s_timeout);
        QCOMPARE(m_window->selectedItems().first().url(), url(QStringLiteral("sub")));

        completed.clear();
        QVERIFY(action("backAction")->isEnabled());
        action("backAction")->trigger();
        QVERIFY(completed.wait(s_timeout));
        QCOMPARE(m_window->url(), url(QStringLiteral("sub")));
        QVERIFY(action("forwardAction")->isEnabled());
    }

    void renameInPlaceTrashUndo()
    {
        // Rename in place: the delegate's editor, Return commits.
        m_window->selectUrls({ url(QStringLiteral("c.txt")) });
        QSignalSpy recorded(FileUndoManager::self(), &FileUndoManager::jobRecordingFinished);
        action("renameInPlaceAction")->trigger();
        auto *editor = m_window->currentView()->findChild<QTextEdit *>(QStringLiteral("nameEdit"));
        QVERIFY(editor);
        QCOMPARE(editor->toPlainText(), QStringLiteral("c.txt"));
        editor->setPlainText(QStringLiteral("d.txt"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(recorded.wait(s_timeout));
        QCOMPARE(recorded.first().first().value<FileUndoManager::CommandType>(), FileUndoManager::Rename);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("c.txt"))));
        QCOMPARE(contents(path(QStringLiteral("d.txt"))), QByteArray("c"));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->indexForUrl(url(QStringLiteral("d.txt"))).isValid(), s_timeout);

        // Trash (no confirmation by default), then undo brings the file back.
        recorded.clear();
        m_window->selectUrls({ url(QStringLiteral("d.txt")) });
        QVERIFY(action("trashAction")->isEnabled());
        action("trashAction")->trigger();
        QVERIFY(recorded.wait(s_timeout));
        QCOMPARE(recorded.first().first().value<FileUndoManager::CommandType>(), FileUndoManager::Trash);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("d.txt"))));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->indexForUrl(url(QStringLiteral("d.txt"))).isValid(), s_timeout);

        QSignalSpy undone(FileUndoManager::self(), &FileUndoManager::undoJobFinished);
        action("undoAction")->trigger();
        QVERIFY(undone.wait(s_timeout));
        QCOMPARE(contents(path(QStringLiteral("d.txt"))), QByteArray("c"));
        undone.clear();
        action("undoAction")->trigger();
        QVERIFY(undone.wait(s_timeout));
        QCOMPARE(contents(path(QStringLiteral("c.txt"))), QByteArray("c"));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("d.txt"))));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->indexForUrl(url(QStringLiteral("c.txt"))).isValid(), s_timeout);
    }
};

QTEST_MAIN(VexaBrowseTest)
#include "vexabrowsetest.moc"
