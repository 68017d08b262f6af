/*
    The SSL information dialog and its certificate boxes over a chain made
    for the tests: the selector, the cipher, the trust line, the error text
    form, the indicator, and a dialog that deletes itself after exec.
*/
#include "vsslinfodialog.h"
#include "vsslcertificatebox.h"

#include "testcertificates.h"
#include "widgetstesthelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {
// Fills the SSL dialog and the certificate box and reads back what they show, finding labels, tabs
// and selector by object name. The reading goes mostly through text(), which returns a marker for
// a missing label, so a renamed one fails a comparison with its name in the message instead of
// crashing. chainAndSelector() uses one dialog throughout, switching certificates and then filling
// it again, so its later steps also show that old content is replaced. Only the last test shows
// the dialog, and there it has to be on the heap, because closing deletes it.
QString text(const QWidget *parent, const QString &name)
{
    const auto *label = parent->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
}

// QObject::receivers is protected; a pointer to it taken in a subclass reaches any object.
class Peek : public QObject
{
public:
    // The signal has to be given in the SIGNAL() form; receivers() does not match a bare
    // signature.
    static int receiverCount(const QObject *object, const char *signal)
    {
        int (QObject::*count)(const char *) const = &Peek::receivers;
        return (object->*count)(signal);
    }
};

using Errors = QList<QList<QSslError::SslError>>;
} // namespace

class VSslInfoDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        for (const QSslCertificate &cert : VexaTest::certificateChain()) {
            QVERIFY(!cert.isNull());
        }
    }

    void errorsFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Errors>("expected");
        using E = QSslError;
        // Each line gives one inner list and each tab starts a new number. The blank line must
        // stay as an empty list, or 23 would move from the third certificate to the second.
        QTest::newRow("three lines") << QStringLiteral("21\t15\n\n23") << Errors({ { E::SslError(21), E::SslError(15) }, {}, { E::SslError(23) } });
        QTest::newRow("garbage skipped") << QStringLiteral("x\t7\t8") << Errors({ { E::SslError(7), E::SslError(8) } });
        // Empty text still counts as one line, so the result holds one empty list and is not
        // itself empty.
        QTest::newRow("empty") << QString() << Errors({ {} });
        // Empty fields between, before and after tabs are dropped, leaving the 5 alone.
        QTest::newRow("doubled tabs") << QStringLiteral("\t\t5\t") << Errors({ { E::SslError(5) } });
        // 99999999999 does not fit into an int, so the field is dropped like one that is no
        // number, and the 3 after it survives.
        QTest::newRow("too big") << QStringLiteral("99999999999\t3") << Errors({ { E::SslError(3) } });
    }

    void errorsFromString()
    {
        QFETCH(QString, text);
        QFETCH(Errors, expected);
        QCOMPARE(VSslInfoDialog::certificateErrorsFromString(text), expected);
    }

    void chainAndSelector()
    {
        VSslInfoDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Brenvo SSL Information"));
        // The attribute does no harm to this dialog on the stack, since the test neither shows nor
        // closes it.
        QVERIFY(dialog.testAttribute(Qt::WA_DeleteOnClose));
        // Fetched once and used across all the fills below, so setSslInfo() has to reuse the
        // selector and not create a new one.
        auto *selector = dialog.findChild<QComboBox *>(QStringLiteral("certSelector"));
        // One list for each certificate, in chain order: two errors for the first, none for the
        // second, one for the third.
        const Errors errors = { { QSslError::HostNameMismatch, QSslError::CertificateExpired }, {}, { QSslError::SelfSignedCertificateInChain } };
        dialog.setSslInfo(VexaTest::certificateChain(), QStringLiteral("192.0.2.7"), QStringLiteral("files.example.test"), QStringLiteral("TLSv1.3"),
            QStringLiteral("AES256\nRSA\nECDH\nSHA384"), 256, 256, errors);
        QVERIFY(selector->isEnabled());
        QCOMPARE(selector->count(), 3);
        QCOMPARE(selector->itemText(0), QStringLiteral("files.example.test"));
        // No common name: the organisation names it.
        QCOMPARE(selector->itemText(1), QStringLiteral("Org"));
        QCOMPARE(selector->itemText(2), QStringLiteral("Vexa Test Root"));
        QCOMPARE(text(&dialog, QStringLiteral("ip")), QStringLiteral("192.0.2.7"));
        QCOMPARE(text(&dialog, QStringLiteral("sslVersion")), QStringLiteral("TLSv1.3"));
        // The cipher text is split at its newlines: "AES256" goes here with the used and total
        // bits, and the other three parts go to the details line as Auth, Kx and MAC.
        QCOMPARE(text(&dialog, QStringLiteral("encryption")), QStringLiteral("AES256, using 256 bits of a 256 bit key"));
        QCOMPARE(text(&dialog, QStringLiteral("details")), QStringLiteral("Auth = RSA, Kx = ECDH, MAC = SHA384"));
        // Describes the selected certificate only, which is the first one after a fill; the error
        // of the third must not appear yet.
        QCOMPARE(text(&dialog, QStringLiteral("trusted")),
            QStringLiteral("NO, there were errors:\n") + QSslError(QSslError::HostNameMismatch).errorString() + QLatin1Char('\n')
                + QSslError(QSslError::CertificateExpired).errorString());
        const QSslCertificate leaf = VexaTest::certificateChain().first();
        QCOMPARE(text(&dialog, QStringLiteral("serial")), QString::fromLatin1(leaf.serialNumber()));
        QCOMPARE(text(&dialog, QStringLiteral("sha1Digest")), QString::fromLatin1(leaf.digest(QCryptographicHash::Sha1).toHex()));
        // The label named just "digest" holds the MD5 value; SHA-1 has a label of its own.
        QCOMPARE(text(&dialog, QStringLiteral("digest")), QString::fromLatin1(leaf.digest(QCryptographicHash::Md5).toHex()));
        QVERIFY(text(&dialog, QStringLiteral("validityPeriod")).contains(QLatin1String(" to ")));

        auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("certParties"));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Subject"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Issuer"));
        // Both tabs hold labels with the same object names, so the search has to start at the
        // tab's page; from the dialog it could find the other party's label.
        QCOMPARE(text(tabs->widget(0), QStringLiteral("commonName")), QStringLiteral("files.example.test"));
        QCOMPARE(text(tabs->widget(0), QStringLiteral("city")), QStringLiteral("Hamburg"));
        QCOMPARE(text(tabs->widget(1), QStringLiteral("organizationalUnit")), QStringLiteral("Unit"));

        // The change signal is delivered directly, so the labels are up to date on the next line
        // without running the event loop.
        selector->setCurrentIndex(2);
        QCOMPARE(text(&dialog, QStringLiteral("trusted")),
            QStringLiteral("NO, there were errors:\n") + QSslError(QSslError::SelfSignedCertificateInChain).errorString());
        QCOMPARE(text(tabs->widget(0), QStringLiteral("commonName")), QStringLiteral("Vexa Test Root"));
        selector->setCurrentIndex(1);
        // An error list that exists but is empty reads as trusted.
        QCOMPARE(text(&dialog, QStringLiteral("trusted")), QStringLiteral("Yes"));
        // This certificate has no common name, so the label must become empty and not keep the
        // "Vexa Test Root" of the step before.
        QCOMPARE(text(tabs->widget(0), QStringLiteral("commonName")), QString());
        QCOMPARE(text(tabs->widget(0), QStringLiteral("organization")), QStringLiteral("Org"));

        // Refilled, and still shown through one connection.
        dialog.setSslInfo({ VexaTest::certificateChain().first() }, QString(), QStringLiteral("h"), QString(), QStringLiteral("AES256"), 1, 1, {});
        // Third fill of the same dialog: if each one added a connection, the receiver count below
        // would be 3.
        dialog.setSslInfo({ VexaTest::certificateChain().first() }, QString(), QStringLiteral("h"), QString(), QStringLiteral("AES256"), 1, 1, {});
        QCOMPARE(Peek::receiverCount(selector, SIGNAL(currentIndexChanged(int))), 1);
        // With a single certificate there is nothing to choose.
        QVERIFY(!selector->isEnabled());
        QCOMPARE(selector->count(), 1);
        // A bare cipher name shows nothing; no error list for the certificate claims nothing.
        QCOMPARE(text(&dialog, QStringLiteral("encryption")), QString());
        QCOMPARE(text(&dialog, QStringLiteral("details")), QString());
        QCOMPARE(text(&dialog, QStringLiteral("trusted")), QString());
    }

    void emptyChain()
    {
        VSslInfoDialog dialog;
        // No certificates but three empty error lists, so the two arguments differ in length and
        // the dialog must cope with that.
        dialog.setSslInfo({}, QString(), QString(), QString(), QString(), 0, 0, { {}, {}, {} });
        auto *selector = dialog.findChild<QComboBox *>(QStringLiteral("certSelector"));
        QCOMPARE(selector->count(), 0);
        QVERIFY(!selector->isEnabled());
        // The first error list exists and is empty, which is enough for "Yes" even without a
        // certificate; with no list at all the line stays blank, as the test above shows.
        QCOMPARE(text(&dialog, QStringLiteral("trusted")), QStringLiteral("Yes"));
        QCOMPARE(text(&dialog, QStringLiteral("serial")), QString());
    }

    void indicator_data()
    {
        QTest::addColumn<bool>("main");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("explanation");
        // The high icon needs both parts encrypted. One part alone gives the medium icon either
        // way, and only the explanation tells which part it is.
        QTest::newRow("both") << true << true << QStringLiteral("security-high") << QStringLiteral("Current connection is secured with SSL.");
        QTest::newRow("main only") << true << false << QStringLiteral("security-medium")
                                   << QStringLiteral("The main part of this document is secured with SSL, but some parts are not.");
        QTest::newRow("aux only") << false << true << QStringLiteral("security-medium")
                                  << QStringLiteral("Some of this document is secured with SSL, but the main part is not.");
        QTest::newRow("none") << false << false << QStringLiteral("security-low") << QStringLiteral("Current connection is not secured with SSL.");
    }

    void indicator()
    {
        QFETCH(bool, main);
        QFETCH(bool, aux);
        QFETCH(QString, icon);
        QFETCH(QString, explanation);
        VSslInfoDialog dialog;
        dialog.setMainPartEncrypted(main);
        dialog.setAuxiliaryPartsEncrypted(aux);
        // The icon is compared through a property on the label, as a pixmap does not tell which
        // icon name it came from.
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("encryptionIndicator"))->property("iconName").toString(), icon);
        QCOMPARE(text(&dialog, QStringLiteral("explanation")), explanation);
    }

    void certificateBox()
    {
        VSslCertificateBox box;
        QCOMPARE(box.objectName(), QStringLiteral("CertificateParty"));
        const QSslCertificate leaf = VexaTest::certificateChain().first();
        // The same certificate is shown first as issuer and then as subject, so "Org" turning into
        // "Example Files" proves that the party selects the fields.
        box.setCertificate(leaf, VSslCertificateBox::Issuer);
        QCOMPARE(text(&box, QStringLiteral("organization")), QStringLiteral("Org"));
        QCOMPARE(text(&box, QStringLiteral("country")), QStringLiteral("DE"));
        box.setCertificate(leaf, VSslCertificateBox::Subject);
        QCOMPARE(text(&box, QStringLiteral("organization")), QStringLiteral("Example Files"));
        QCOMPARE(text(&box, QStringLiteral("state")), QStringLiteral("Hamburg"));
        QCOMPARE(text(&box, QStringLiteral("commonNameTag")), QStringLiteral("Common name:"));
        // With the party value 7 the box must still read "Example Files", as after the call
        // before.
        box.setCertificate(VexaTest::certificateChain().at(2), VSslCertificateBox::CertificateParty(7));
        QCOMPARE(text(&box, QStringLiteral("organization")), QStringLiteral("Example Files"));
        // Under Qt's default AutoText, markup inside a certificate name would be rendered; plain
        // text shows it as it stands.
        for (const QLabel *label : box.findChildren<QLabel *>()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        box.clear();
        QCOMPARE(text(&box, QStringLiteral("commonName")), QString());
    }

    // Run modally, the dialog is gone when exec returns.
    void execDeletesIt()
    {
        QPointer<VSslInfoDialog> dialog = new VSslInfoDialog;
        dialog->setSslInfo(VexaTest::certificateChain(), QString(), QStringLiteral("h"), QString(), QString(), 0, 0, {});
        // Has to be set up before exec(), which blocks until the dialog is closed.
        VexaTest::answerNext<VSslInfoDialog>(
            [](VSslInfoDialog *shown) { QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton); });
        dialog->exec();
        // Passes whether the dialog is deleted within exec() or shortly after by the event loop.
        QTRY_VERIFY(!dialog);
    }
};

QTEST_MAIN(VSslInfoDialogTest)
#include "vsslinfodialogtest.moc"
