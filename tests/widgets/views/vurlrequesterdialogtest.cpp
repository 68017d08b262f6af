/*
    The dialog that asks for one location.
*/
#include "vurlrequesterdialog.h"
#include "testenvironment.h"
#include "vurlrequester.h"
#include "widgetstesthelpers.h"

#include "vlineedit.h"

#include "vrecentdocument.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Drives the location dialog both as an object the test holds and through getUrl(), which blocks
// until the dialog is closed. Held dialogs are typed into and clicked directly; for getUrl() the
// answer has to be queued with answerNext() before the call. The tests share the recent-documents
// list, emptied before each of them, and the temporary folder set up once at the start.
class VUrlRequesterDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The test home lies in the temporary folder, whose files are never
        // recorded as recent: move the temporary folder below it.
        const QString tmp = VexaTest::homeDir() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(tmp));
        qputenv("TMPDIR", QFile::encodeName(tmp));
        // On Unix QDir::tempPath() reads TMPDIR, so a change that did not take effect stops the
        // run here instead of upsetting the recent-document checks later.
        QCOMPARE(QDir::tempPath(), tmp);
    }

    void init()
    {
        // getUrlCancelled() and getUrlAccepted() compare the complete list, so entries left by an
        // earlier test would make them fail.
        VRecentDocument::clear();
    }

    void okNeedsALocation_data()
    {
        QTest::addColumn<QUrl>("start");
        QTest::newRow("empty") << QUrl();
        QTest::newRow("blank") << QUrl(QStringLiteral("   "));
    }

    void okNeedsALocation()
    {
        QFETCH(QUrl, start);
        VUrlRequesterDialog dialog(start);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("locationLabel"))->text(), QStringLiteral("Location:"));
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("okButton"));
        QVERIFY(ok);
        QVERIFY(!ok->isEnabled());
        VLineEdit *edit = dialog.urlRequester()->lineEdit();
        edit->clear();
        // Spaces alone do not count as a location; the x typed next makes the text two spaces and
        // an x, and that enables the button.
        QTest::keyClicks(edit, QStringLiteral("  "));
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(edit, QStringLiteral("x"));
        QVERIFY(ok->isEnabled());
    }

    void relativeTextBelowTheStartFolder()
    {
        VUrlRequesterDialog dialog(QUrl(), QStringLiteral("Where?"), nullptr);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("locationLabel"))->text(), QStringLiteral("Where?"));
        dialog.urlRequester()->setStartDir(QUrl::fromLocalFile(QStringLiteral("/start")));
        QTest::keyClicks(dialog.urlRequester()->lineEdit(), QStringLiteral("sub/file"));
        QCOMPARE(dialog.selectedUrl(), QUrl()); // not accepted yet
        // Typed text becomes the result only through OK: sub/file is then resolved against /start
        // and gives /start/sub/file.
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedUrl(), QUrl::fromLocalFile(QStringLiteral("/start/sub/file")));
    }

    void getUrlCancelled()
    {
        QString title;
        VexaTest::answerNext<VUrlRequesterDialog>([&](VUrlRequesterDialog *dialog) {
            title = dialog->windowTitle();
            // A usable location is typed first, so the empty URL returned below comes from Cancel
            // and not from an empty field.
            QTest::keyClicks(dialog->urlRequester()->lineEdit(), QStringLiteral("/tmp"));
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        });
        QCOMPARE(VUrlRequesterDialog::getUrl(), QUrl());
        QCOMPARE(title, QStringLiteral("Open"));
        QCOMPARE(VRecentDocument::recentUrls(), QList<QUrl>());
    }

    void getUrlAccepted()
    {
        // Files in the temporary folder are never recorded: pick one in the home folder.
        const QString path = VexaTest::homeDir() + QStringLiteral("/picked");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QString title;
        VexaTest::answerNext<VUrlRequesterDialog>([&](VUrlRequesterDialog *dialog) {
            title = dialog->windowTitle();
            // A failing check here leaves only the lambda, before OK is clicked.
            QCOMPARE(dialog->urlRequester()->text(), path);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        });
        QCOMPARE(VUrlRequesterDialog::getUrl(QUrl::fromLocalFile(path), nullptr, QStringLiteral("Pick")), QUrl::fromLocalFile(path));
        QCOMPARE(title, QStringLiteral("Pick"));
        QCOMPARE(VRecentDocument::recentUrls(), QList<QUrl> { QUrl::fromLocalFile(path) });
    }
};

QTEST_MAIN(VUrlRequesterDialogTest)
#include "vurlrequesterdialogtest.moc"
