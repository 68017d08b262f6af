/*
    Real copy jobs of the "file" worker that meet existing files, answered
    through the rename dialog by pressing its buttons, and the files they
    leave behind.
*/
#include "copyjob.h"
#include "renamedialog.h"
#include "vfileutils.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// What to do in one conflict dialog.
struct Answer
{
    // Copies files into a folder that already has files of the same names, and answers the rename
    // dialogs from a script, a list of Answers. The Answerer watches the whole application, takes
    // one Answer for each dialog shown and presses the named button a turn of the event loop
    // later. conflicts() then compares the dialog count, the job's success and the destination's
    // files with its data row. killedWhileAsking() puts a function in place of the script. The
    // Answerer has to exist before the event loop runs the job, or the first dialog would go
    // unanswered.
    Answer() = default;
    Answer(const QString &button, bool applyAll = false, const QString &name = QString())
        : button(button)
        , applyAll(applyAll)
        , name(name)
    {
    }
    // The object name of the button, by which findChild() looks it up in the dialog.
    QString button;
    bool applyAll = false;
    QString name; // typed before pressing, when not empty
};
using Script = QList<Answer>;
} // namespace

// With Answer declared, QList<Answer> is a metatype as well, which the Script column and its
// QFETCH need.
Q_DECLARE_METATYPE(Answer)

namespace {

/**
 * Answers each rename dialog that is shown with the next step of the
 * script, and counts them. A job killed meanwhile may have its dialog
 * closed under the answerer: it checks its pointers.
 */
class Answerer : public QObject
{
public:
    explicit Answerer(Script script)
        : m_script(std::move(script))
    {
        // The dialogs are made by the job, out of the test's reach. A filter on the application
        // sees the events of all objects in its thread, and so each dialog's Show.
        qApp->installEventFilter(this);
    }
    ~Answerer() override
    {
        qApp->removeEventFilter(this);
    }

    int dialogs = 0;
    QStringList titles;
    // Dialogs are still counted, and script steps still taken, while this is set.
    std::function<void(Vexa::RenameDialog *)> instead; // replaces the script when set

protected:
    // Returns false on every path, so that the filter only watches and the dialog still gets its
    // event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<Vexa::RenameDialog *>(watched);
        if (event->type() != QEvent::Show || !dialog) {
            return false;
        }
        ++dialogs;
        titles.append(dialog->windowTitle());
        const QPointer<Vexa::RenameDialog> guard(dialog);
        // The step is taken when the dialog is shown, so steps follow the order of the dialogs.
        // Past the end of the script the answer is cancel: an unexpected dialog then shows up in
        // the count and does not block the job.
        const Answer answer = m_script.isEmpty() ? Answer { QStringLiteral("cancelButton") } : m_script.takeFirst();
        // Show arrives while the dialog is still being opened, so the answer waits for the next
        // turn of the event loop. With this as context, the call is dropped if the Answerer is
        // destroyed first.
        QTimer::singleShot(0, this, [this, guard, answer] {
            if (!guard) {
                return;
            }
            if (instead) {
                instead(guard);
                return;
            }
            // The check box and the name come before the button, because pressing the button gives
            // the answer as it then stands.
            if (answer.applyAll) {
                guard->findChild<QCheckBox *>(QStringLiteral("applyAllCheckBox"))->click();
            }
            if (!answer.name.isEmpty()) {
                guard->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(answer.name);
            }
            // Looked up as QAbstractButton, so the name may belong to a push button or a tool
            // button alike.
            auto *button = guard->findChild<QAbstractButton *>(answer.button);
            if (!button) {
                qWarning() << "no button" << answer.button;
                // Closes the dialog so that a wrong name in a script does not leave the job
                // waiting for the time limit.
                guard->reject();
                return;
            }
            button->click();
        });
        return false;
    }

private:
    Script m_script;
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The file is closed, and its bytes written out, on return, before any job reads it.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

using Files = QMap<QString, QByteArray>;
} // namespace

class CopyConflictTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Points QStandardPaths at test locations, away from the user's own settings and data.
        QStandardPaths::setTestModeEnabled(true);
    }

    void conflicts_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<Script>("script");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<Files>("expected"); // the destination folder afterwards
        // The four contents differ, so the expected map shows which file ended up under which
        // name.
        const QByteArray oldA = "old a";
        const QByteArray oldC = "old c";
        const QByteArray newA = "new a, longer";
        const QByteArray newC = "new c, longer";
        const QString a = QStringLiteral("a.txt");
        const QString c = QStringLiteral("c.txt");
        QTest::newRow("overwrite") << QStringList { a } << Script { { QStringLiteral("overwriteButton") } } << 1 << true << Files { { a, newA }, { c, oldC } };
        QTest::newRow("rename") << QStringList { a } << Script { { QStringLiteral("renameButton"), false, QStringLiteral("b.txt") } } << 1 << true
                                << Files { { a, oldA }, { QStringLiteral("b.txt"), newA }, { c, oldC } };
        QTest::newRow("cancel") << QStringList { a } << Script { { QStringLiteral("cancelButton") } } << 1 << false << Files { { a, oldA }, { c, oldC } };
        // Without "apply to all" each conflict asks: a.txt takes the first step and c.txt the
        // second, hence two dialogs. The "all" rows below have two conflicts but one dialog.
        QTest::newRow("skip, then overwrite") << QStringList { a, c } << Script { { QStringLiteral("skipButton") }, { QStringLiteral("overwriteButton") } } << 2
                                              << true << Files { { a, oldA }, { c, newC } };
        QTest::newRow("overwrite all") << QStringList { a, c } << Script { { QStringLiteral("overwriteButton"), true } } << 1 << true
                                       << Files { { a, newA }, { c, newC } };
        // Skipping everything still counts as success; of these rows only "cancel" expects an
        // error.
        QTest::newRow("skip all") << QStringList { a, c } << Script { { QStringLiteral("skipButton"), true } } << 1 << true
                                  << Files { { a, oldA }, { c, oldC } };
        // No name is typed, so both files get generated ones: a.txt arrives as "a (1).txt" beside
        // the old file.
        QTest::newRow("rename all") << QStringList { a, c } << Script { { QStringLiteral("renameButton"), true } } << 1 << true
                                    << Files { { a, oldA }, { c, oldC }, { QStringLiteral("a (1).txt"), newA }, { QStringLiteral("c (1).txt"), newC } };
    }

    void conflicts()
    {
        QFETCH(QStringList, sources);
        QFETCH(Script, script);
        QFETCH(int, dialogs);
        QFETCH(bool, succeeds);
        QFETCH(Files, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("src")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dest")));
        write(dir.filePath(QStringLiteral("src/a.txt")), "new a, longer");
        write(dir.filePath(QStringLiteral("src/c.txt")), "new c, longer");
        write(dir.filePath(QStringLiteral("dest/a.txt")), "old a");
        write(dir.filePath(QStringLiteral("dest/c.txt")), "old c");
        QList<QUrl> urls;
        for (const QString &name : std::as_const(sources)) {
            urls.append(QUrl::fromLocalFile(dir.filePath(QStringLiteral("src/") + name)));
        }

        Answerer answerer(script);
        Vexa::CopyJob *job = Vexa::copy(urls, QUrl::fromLocalFile(dir.filePath(QStringLiteral("dest"))), Vexa::HideProgress);
        QSignalSpy result(job, &VJob::result);
        QVERIFY(result.wait(60000));
        QCOMPARE(job->error() == 0, succeeds);
        QCOMPARE(answerer.dialogs, dialogs);

        Files found;
        const QStringList names = QDir(dir.filePath(QStringLiteral("dest"))).entryList(QDir::Files);
        for (const QString &name : names) {
            found.insert(name, contents(dir.filePath(QStringLiteral("dest/") + name)));
        }
        // The maps compare names as well as contents, so a file too many or too few fails the row
        // too.
        QCOMPARE(found, expected);
    }

    // A copy killed while its question is open closes the dialog, writes nothing and asks nothing more.
    void killedWhileAsking()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dest")));
        write(dir.filePath(QStringLiteral("a.txt")), "new");
        write(dir.filePath(QStringLiteral("dest/a.txt")), "old");
        Answerer answerer({});
        // A QPointer turns null when the job is destroyed, which is how the test sees its end
        // below.
        QPointer<Vexa::CopyJob> job = Vexa::copy(
            QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.txt"))), QUrl::fromLocalFile(dir.filePath(QStringLiteral("dest"))), Vexa::HideProgress);
        QPointer<Vexa::RenameDialog> shownDialog;
        // Captures by reference: job is already assigned by then, as the dialog can only appear
        // once the event loop runs.
        answerer.instead = [&](Vexa::RenameDialog *dialog) {
            shownDialog = dialog;
            job->kill();
        };
        QTRY_VERIFY_WITH_TIMEOUT(answerer.dialogs == 1 && !job, 60000);
        QTRY_VERIFY(!shownDialog);
        QCOMPARE(contents(dir.filePath(QStringLiteral("dest/a.txt"))), QByteArray("old"));
        // Counted again after the dialog has gone, to catch a second question asked in the
        // meantime.
        QCOMPARE(answerer.dialogs, 1);
    }
};

QTEST_MAIN(CopyConflictTest)
#include "copyconflicttest.moc"
