/*
    The Checksums page: recognising a sum by its length, verifying a pasted
    sum, and digests that agree with the coreutils tools.
*/
#include "propertiestesthelpers.h"

#include "laterturn.h"
#include "vchecksumsplugin_p.h"

#include <QDir>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VexaTest;
using BrenvoPrivate::VChecksumsPlugin;

namespace {
// Runs the tool on one file and returns the first word of its output, because coreutils print the
// digest, then spaces, then the file name. A tool that cannot start or takes more than 60 seconds
// gives a null string, so a caller can tell a missing reference value by isEmpty().
QString toolSum(const QString &tool, const QString &path)
{
    QProcess process;
    process.start(tool, { path });
    if (!process.waitForFinished(60000)) {
        return QString();
    }
    return QString::fromLatin1(process.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}
} // namespace

// Most tests open the properties dialog on one shared file, find the page's widgets by object name
// and drive them as a user would. Digests arrive some time after the click or the paste, so
// results that need the file read are polled with a time limit, while those that need no reading
// are compared at once. The remaining tests call the static functions of the plugin directly,
// without a dialog.
class ChecksumsPageTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set once by initTestCase and only read after that. Tests that need a pipe, a folder or a
    // missing file use other names in the same directory.
    QString m_file;

private Q_SLOTS:
    void initTestCase()
    {
        m_file = m_dir.filePath(QStringLiteral("data.bin"));
        QByteArray data;
        for (int i = 0; i < 300000; ++i) {
            // The bytes repeat every 251 steps, for example 245 at i = 35 and 252 % 251 = 1 at i =
            // 36. As 251 does not divide a power of two, a block of such a size that is skipped or
            // read out of order changes the digest.
            data.append(char(i * 7 % 251));
        }
        QVERIFY(makeFile(m_file, 0644, data));
    }

    // A digest has two hexadecimal digits per byte, so the 16 bytes of MD5 give 32 digits and the
    // 64 bytes of SHA512 give 128. The expected 0 stands for "not recognised"; none of the four
    // algorithms has that value in Qt's enumeration.
    void algorithmForChecksum_data()
    {
        QTest::addColumn<QString>("checksum");
        QTest::addColumn<int>("algorithm");
        QTest::newRow("32 digits") << QString(32, QLatin1Char('a')) << int(QCryptographicHash::Md5);
        QTest::newRow("40 digits") << QString(40, QLatin1Char('0')) << int(QCryptographicHash::Sha1);
        QTest::newRow("64 digits") << QString(64, QLatin1Char('f')) << int(QCryptographicHash::Sha256);
        QTest::newRow("128 digits") << QString(128, QLatin1Char('9')) << int(QCryptographicHash::Sha512);
        // The function itself takes lower case only. The page still has to accept an upper-case
        // sum, as verifyThroughThePage checks, so the case must be dealt with before this function
        // is asked.
        QTest::newRow("upper case") << QString(32, QLatin1Char('A')) << 0;
        QTest::newRow("not hexadecimal") << QString(40, QLatin1Char('g')) << 0;
        QTest::newRow("other length") << QString(33, QLatin1Char('a')) << 0;
        QTest::newRow("surrounding space") << QLatin1Char(' ') + QString(32, QLatin1Char('a')) << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void algorithmForChecksum()
    {
        QFETCH(QString, checksum);
        QFETCH(int, algorithm);
        QCOMPARE(VChecksumsPlugin::algorithmForChecksum(checksum), algorithm);
    }

    void agreesWithCoreutils_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<QString>("tool");
        QTest::newRow("MD5") << int(QCryptographicHash::Md5) << "md5sum";
        QTest::newRow("SHA1") << int(QCryptographicHash::Sha1) << "sha1sum";
        QTest::newRow("SHA256") << int(QCryptographicHash::Sha256) << "sha256sum";
        QTest::newRow("SHA512") << int(QCryptographicHash::Sha512) << "sha512sum";
    }

    void agreesWithCoreutils()
    {
        QFETCH(int, algorithm);
        QFETCH(QString, tool);
        // QSKIP leaves only the current row, so one missing tool does not stop the other
        // algorithms from being checked.
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            QSKIP("coreutils tool missing");
        }
        const QString expected = toolSum(tool, m_file);
        // hashFile returns an empty string on failure. Without this check a failed tool and a
        // failed digest would compare equal and the row would pass.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(VChecksumsPlugin::hashFile(QCryptographicHash::Algorithm(algorithm), m_file), expected);
    }

    void unreadableFileGivesEmptyDigest()
    {
        QCOMPARE(VChecksumsPlugin::hashFile(QCryptographicHash::Md5, m_dir.filePath(QStringLiteral("missing"))), QString());
    }

    // MD5 has no row here because differingAndInvalid takes it through both a mismatch and a
    // match.
    void verifyThroughThePage_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("feedback");
        QTest::newRow("SHA256 upper case") << "sha256sum" << true << "Checksums match.";
        QTest::newRow("SHA1") << "sha1sum" << false << "Checksums match.";
        QTest::newRow("SHA512") << "sha512sum" << false << "Checksums match.";
    }

    void verifyThroughThePage()
    {
        QFETCH(QString, tool);
        QFETCH(bool, upper);
        QFETCH(QString, feedback);
        QString sum = toolSum(tool, m_file);
        QVERIFY(!sum.isEmpty());
        if (upper) {
            sum = sum.toUpper();
        }
        QPointer<VPropertiesDialog> dialog = dialogFor({ m_file });
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("feedbackLabel"));
        QVERIFY(edit && label);
        // isHidden() tells the label's own state, whereas isVisible() would also be false just
        // because the dialog's window is not shown.
        QVERIFY(label->isHidden());
        edit->setText(sum);
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), feedback, 20000);
        QVERIFY(!label->isHidden());
        // Clearing the input takes the feedback away.
        edit->clear();
        // Nothing has to be computed for an empty field, so the label must be gone as soon as
        // clear() returns.
        QVERIFY(label->isHidden());
        delete dialog;
    }

    void differingAndInvalid()
    {
        QPointer<VPropertiesDialog> dialog = dialogFor({ m_file });
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("feedbackLabel"));
        edit->setText(QStringLiteral("not a sum"));
        // This text has no valid form, so the verdict comes without reading the file and needs no
        // wait.
        QCOMPARE(label->text(), QStringLiteral("Invalid checksum."));
        // 32 zeros have the form of an MD5 sum, so they pass the format check and force a real
        // digest, which then differs.
        edit->setText(QString(32, QLatin1Char('0')));
        QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(QLatin1String("<p>Checksums do not match.</p>")), 20000);
        // The MD5 was computed once: it now stands in place of its button, which is hidden.
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("md5Button"))->isHidden());
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("md5CopyButton"))->isHidden());
        auto *shown = dialog->findChild<QLabel *>(QStringLiteral("md5ChecksumLabel"));
        QVERIFY(shown);
        QCOMPARE(shown->text(), toolSum(QStringLiteral("md5sum"), m_file));
        // A second MD5 compares with the stored digest at once.
        edit->setText(shown->text());
        QCOMPARE(label->text(), QStringLiteral("Checksums match."));
        delete dialog;
    }

    void calculateButton()
    {
        QPointer<VPropertiesDialog> dialog = dialogFor({ m_file });
        auto *button = dialog->findChild<QPushButton *>(QStringLiteral("sha256Button"));
        button->click();
        auto *copy = dialog->findChild<QPushButton *>(QStringLiteral("sha256CopyButton"));
        // The copy button exists from the start but is hidden; its appearance is the sign that the
        // digest is finished and the label can be read.
        QTRY_VERIFY_WITH_TIMEOUT(!copy->isHidden(), 20000);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("sha256ChecksumLabel"))->text(), toolSum(QStringLiteral("sha256sum"), m_file));
        delete dialog;
    }

    void digestsDoNotWidenTheDialog()
    {
        QPointer<VPropertiesDialog> dialog = dialogFor({ m_file });
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(laterTurn());
        // The reference width is taken only after the window is exposed and the first layout work
        // is done; taken earlier, it could differ for reasons that have nothing to do with
        // digests.
        const int width = dialog->width();
        // The placeholder of the input field is shown whole.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        QVERIFY(edit);
        // The comparison is strict because the field's width includes its frame: a field exactly
        // as wide as the text would cut it off.
        QVERIFY2(edit->width() > edit->fontMetrics().horizontalAdvance(edit->placeholderText()),
            qPrintable(QStringLiteral("%1 <= %2").arg(edit->width()).arg(edit->fontMetrics().horizontalAdvance(edit->placeholderText()))));
        // All four digests are started before any is waited for, so they may overlap. The 128
        // digits of SHA512 are the hardest case for the width.
        for (const char *name : { "md5", "sha1", "sha256", "sha512" }) {
            dialog->findChild<QPushButton *>(QLatin1String(name) + QLatin1String("Button"))->click();
        }
        for (const char *name : { "md5", "sha1", "sha256", "sha512" }) {
            auto *copy = dialog->findChild<QPushButton *>(QLatin1String(name) + QLatin1String("CopyButton"));
            QTRY_VERIFY_WITH_TIMEOUT(!copy->isHidden(), 20000);
        }
        // Whatever the layouts asked for has been done by now.
        QVERIFY(laterTurn());
        QCOMPARE(dialog->width(), width);
        // The window could still have its old width while the layout already asks for more, so the
        // minimum is checked too.
        QVERIFY2(dialog->minimumSizeHint().width() <= width, qPrintable(QString::number(dialog->minimumSizeHint().width())));
        // The whole digest is still there to read and copy.
        auto *sha512 = dialog->findChild<QLabel *>(QStringLiteral("sha512ChecksumLabel"));
        QCOMPARE(sha512->text(), toolSum(QStringLiteral("sha512sum"), m_file));
        delete dialog;
    }

    void fileReplacedByPipe()
    {
        // The page was made for a regular file, which is then replaced by a named pipe nobody writes to.
        const QString file = m_dir.filePath(QStringLiteral("replaced"));
        QVERIFY(makeFile(file, 0644, QByteArrayLiteral("contents")));
        QPointer<VPropertiesDialog> dialog = dialogFor({ file });
        // The dialog must exist before the swap, so that it has seen a regular file. The file has
        // to go first, since mkfifo fails on an existing path.
        QVERIFY(QFile::remove(file));
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
        // Should the digest wait on the pipe, a writer that comes and goes lets it end, so the test can.
        const auto releasePipe = qScopeGuard([&file] {
            // A reader blocks in open() until the pipe has a writer. Opening for both reading and
            // writing does not block on Linux and frees that reader; closing then gives it an end
            // of file. The loop repeats until the global pool is idle, also when a failed check
            // leaves the test early.
            while (!QThreadPool::globalInstance()->waitForDone(0)) {
                const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        });
        dialog->findChild<QPushButton *>(QStringLiteral("md5Button"))->click();
        auto *copy = dialog->findChild<QPushButton *>(QStringLiteral("md5CopyButton"));
        // The copy button must appear even for an empty digest, otherwise the end of the work
        // could not be seen.
        QTRY_VERIFY_WITH_TIMEOUT(!copy->isHidden(), 10000);
        // Nothing was read: a pipe has no digest.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("md5ChecksumLabel"))->text(), QString());
        delete dialog;
    }

    void onlyRegularFilesAreHashed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("missing") << QStringLiteral("missing");
    }

    void onlyRegularFilesAreHashed()
    {
        QFETCH(QString, kind);
        // A "missing" row matches neither branch below, so nothing is created at its path.
        const QString p = m_dir.filePath(QStringLiteral("special-") + kind);
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0644), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(p));
        }
        // The call runs on a pool thread so that a hashFile stuck on the pipe fails the timed
        // check below instead of hanging the test.
        QFuture<QString> future = QtConcurrent::run(&VChecksumsPlugin::hashFile, QCryptographicHash::Sha256, p);
        const auto release = qScopeGuard([&] {
            // For a folder or a missing path the open fails and the loop merely waits for the call
            // to end; for the pipe it releases a blocked reader.
            while (!future.isFinished()) {
                const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
        // result() would block on an unfinished future, so it is read only after the timed wait.
        QCOMPARE(future.result(), QString());
    }
};

QTEST_MAIN(ChecksumsPageTest)
#include "checksumspagetest.moc"
