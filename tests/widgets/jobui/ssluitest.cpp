/*
    The synchronous SSL error question: what it refuses or accepts without
    asking, the details loop and the rule question.
*/
#include "sslui.h"

#include "testcertificates.h"
#include "vmessagedialog.h"
#include "vsslcertificatemanager.h"
#include "vsslerroruidata.h"
#include "vsslerroruidata_p.h"
#include "vsslinfodialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {
// Tests a blocking question by building its input by hand and answering its dialogs from within.
// uiData() fills the error data, and an Answerer, installed as an event filter on the application,
// notes each dialog when it is shown and presses the next scripted button once that dialog's loop
// runs, so that the call can return. The tests then compare the returned bool, the recorded
// dialogs and the rule kept by the shared VSslCertificateManager. An Answerer must exist before
// the call it serves and live until that call returns.
VSslErrorUiData uiData(const QList<QSslCertificate> &chain, const QList<QSslError> &errors, const QString &host)
{
    VSslErrorUiData data;
    // The fields are otherwise filled from a live socket; the dialogs read nothing else.
    auto *d = const_cast<VSslErrorUiDataPrivate *>(VSslErrorUiDataPrivate::get(&data));
    d->certificateChain = chain;
    d->sslErrors = errors;
    d->host = host;
    d->ip = QStringLiteral("192.0.2.1");
    d->sslProtocol = QStringLiteral("TLSv1.3");
    d->cipher = QStringLiteral("AES256\nRSA\nECDH\nSHA384");
    d->usedBits = 256;
    d->bits = 256;
    return data;
}

/**
 * Answers the dialogs as they come up, each with the next button of the
 * script, and records the class and text of each. A dialog that shows up
 * after the script ran out is rejected and recorded as "unexpected".
 */
class Answerer : public QObject
{
public:
    explicit Answerer(QStringList buttons)
        : m_buttons(std::move(buttons))
    {
        // On the application object the filter sees the events of other objects too, so dialogs
        // created inside the tested call are caught without a pointer to them.
        qApp->installEventFilter(this);
    }
    ~Answerer() override
    {
        qApp->removeEventFilter(this);
    }

    // In order of appearance: the text of a message dialog, or the class name of any other dialog,
    // followed by "unexpected" if no button was left for it.
    QStringList seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        // Child widgets and embedded dialogs get Show events as well; only a top-level dialog may
        // use up a button of the script.
        if (event->type() != QEvent::Show || !dialog || !dialog->isWindow()) {
            return false;
        }
        if (auto *box = qobject_cast<VMessageDialog *>(dialog)) {
            seen.append(box->text());
        } else {
            seen.append(QString::fromLatin1(dialog->metaObject()->className()));
        }
        // The dialog can be gone before the timer fires, so the lambda holds a guarded pointer,
        // and its own copy of the button name.
        const QPointer<QDialog> guard(dialog);
        // An empty name marks a script that has run out, and the lambda below turns it into a
        // reject.
        const QString button = m_buttons.isEmpty() ? QString() : m_buttons.takeFirst();
        if (button.isEmpty()) {
            seen.append(QStringLiteral("unexpected"));
        }
        // Once the dialog's own loop runs.
        QTimer::singleShot(0, this, [guard, button] {
            if (!guard) {
                return;
            }
            if (button.isEmpty()) {
                guard->reject();
            } else if (auto *target = guard->findChild<QAbstractButton *>(button)) {
                target->click();
            } else {
                qWarning() << "no button" << button;
                // A wrong name in the script still closes the dialog; otherwise the blocking call
                // would never return.
                guard->reject();
            }
        });
        // The filter only watches: returning true would keep the Show event from the dialog.
        return false;
    }

private:
    // Used up from the front, one name for each dialog shown.
    QStringList m_buttons;
};

const QString question = QStringLiteral("The server failed the authenticity check (files.example.test).\n\n");
} // namespace

class SslUiTest : public QObject
{
    Q_OBJECT

private:
    QList<QSslCertificate> m_chain;
    QList<QSslError> m_errors;

private Q_SLOTS:
    void initTestCase()
    {
        m_chain = VexaTest::certificateChain();
        for (const QSslCertificate &cert : std::as_const(m_chain)) {
            // A failure here makes Qt Test skip all the test functions, which rely on a complete
            // chain.
            QVERIFY(!cert.isNull());
        }
        // The errors belong to the certificates at positions 0 and 2, so the chain needs at least
        // three. Their order is also the order of the lines in the question and of the errors in
        // the stored rule.
        m_errors = { QSslError(QSslError::CertificateExpired, m_chain.at(0)), QSslError(QSslError::SelfSignedCertificateInChain, m_chain.at(2)) };
    }

    void withoutAsking_data()
    {
        QTest::addColumn<bool>("withChain");
        QTest::addColumn<QList<QSslError>>("errors");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("no errors") << true << QList<QSslError>() << true << QStringList();
        // One error that cannot be ignored decides the answer, even next to an expired
        // certificate, which asking() shows can be accepted. No dialog comes up.
        QTest::newRow("non-ignorable") << true << QList<QSslError>({ QSslError(QSslError::CertificateExpired), QSslError(QSslError::NoPeerCertificate) })
                                       << false << QStringList();
        QTest::newRow("no certificate") << false << QList<QSslError>({ QSslError(QSslError::CertificateExpired) }) << false
                                        << QStringList({ QStringLiteral(
                                               "The remote host did not send any SSL certificates.\nAborting because the identity of the host cannot be "
                                               "established.") });
    }

    void withoutAsking()
    {
        QFETCH(bool, withChain);
        QFETCH(QList<QSslError>, errors);
        QFETCH(bool, expected);
        QFETCH(QStringList, shown);
        // Where no dialog is expected the script is empty, so one that appears anyway is rejected
        // and its entries in seen fail the comparison below.
        Answerer answerer(shown.isEmpty() ? QStringList() : QStringList({ QStringLiteral("okButton") }));
        QCOMPARE(Vexa::SslUi::askIgnoreSslErrors(
                     uiData(withChain ? m_chain : QList<QSslCertificate>(), errors, QStringLiteral("h")), Vexa::SslUi::RecallAndStoreRules),
            expected);
        QCOMPARE(answerer.seen, shown);
    }

    void asking_data()
    {
        QTest::addColumn<int>("storage");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("infoDialogs");
        QTest::addColumn<bool>("storageQuestion");
        QTest::newRow("cancel") << 3 << QStringList({ QStringLiteral("cancelButton") }) << false << 0 << false;
        QTest::newRow("continue, no storing") << 1 << QStringList({ QStringLiteral("secondaryButton") }) << true << 0 << false;
        // Each primaryButton and closeButton pair opens and closes the details, after which the
        // question returns. Two pairs give three questions and two info dialogs; then
        // secondaryButton continues and the last primaryButton chooses forever.
        QTest::newRow("details twice, continue, forever")
            << 3
            << QStringList({ QStringLiteral("primaryButton"), QStringLiteral("closeButton"), QStringLiteral("primaryButton"), QStringLiteral("closeButton"),
                   QStringLiteral("secondaryButton"), QStringLiteral("primaryButton") })
            << true << 2 << true;
        QTest::newRow("details, cancel") << 2 << QStringList({ QStringLiteral("primaryButton"), QStringLiteral("closeButton"), QStringLiteral("cancelButton") })
                                         << false << 1 << false;
        // The same object name serves two dialogs: the first secondaryButton accepts the errors,
        // the second answers the storage question with the short-lived rule.
        QTest::newRow("continue, session") << 2 << QStringList({ QStringLiteral("secondaryButton"), QStringLiteral("secondaryButton") }) << true << 0 << true;
    }

    void asking()
    {
        QFETCH(int, storage);
        QFETCH(QStringList, buttons);
        QFETCH(bool, expected);
        QFETCH(int, infoDialogs);
        QFETCH(bool, storageQuestion);
        // Each row its own host, so that no rule an earlier row stored is recalled.
        const QString host = QStringLiteral("files.example.test");
        // The manager outlives a row, and the rows share certificate and host, so the rule is
        // cleared here and again at the end.
        VSslCertificateManager::self()->clearRule(m_chain.first(), host);
        Answerer answerer(buttons);
        const QDateTime before = QDateTime::currentDateTime();
        QCOMPARE(Vexa::SslUi::askIgnoreSslErrors(uiData(m_chain, m_errors, host), Vexa::SslUi::RulesStorage(storage)), expected);
        const QString message = question + QSslError(QSslError::CertificateExpired).errorString() + QLatin1Char('\n')
            + QSslError(QSslError::SelfSignedCertificateInChain).errorString();
        // The question is asked once at first and once more after each details dialog.
        QCOMPARE(answerer.seen.count(message), infoDialogs + 1);
        QCOMPARE(answerer.seen.count(QStringLiteral("VSslInfoDialog")), infoDialogs);
        QCOMPARE(answerer.seen.contains(QStringLiteral("Would you like to accept this certificate forever without being prompted?")), storageQuestion);
        QVERIFY(!answerer.seen.contains(QStringLiteral("unexpected")));
        // Checks that nothing else was shown. For the row with two details rounds this is 2 * 2 +
        // 1 + 1 = 6, one dialog for each of its six buttons.
        QCOMPARE(answerer.seen.size(), infoDialogs * 2 + 1 + (storageQuestion ? 1 : 0));

        const VSslCertificateRule rule = VSslCertificateManager::self()->rule(m_chain.first(), host);
        if (storageQuestion) {
            QCOMPARE(rule.ignoredErrors(), QList<QSslError::SslError>({ QSslError::CertificateExpired, QSslError::SelfSignedCertificateInChain }));
            const bool forever = buttons.last() == QLatin1String("primaryButton");
            if (forever) {
                QVERIFY(rule.expiryDateTime() > before.addYears(999));
            } else {
                // The short-lived rule lasts 1800 seconds. Its start lies somewhere between
                // "before" and now, so the expiry is held between two bounds instead of compared
                // exactly.
                QVERIFY(rule.expiryDateTime() >= before.addSecs(1800));
                QVERIFY(rule.expiryDateTime() <= QDateTime::currentDateTime().addSecs(1800));
            }
            // Recalled, the rule now covers every error: no question.
            Answerer none({});
            QVERIFY(Vexa::SslUi::askIgnoreSslErrors(uiData(m_chain, m_errors, host), Vexa::SslUi::RecallStoredRules));
            // The first Answerer is still installed but has old entries; "none" starts empty, so a
            // dialog from the second call would show here.
            QCOMPARE(none.seen, QStringList());
        } else {
            // Neither cancelling nor continuing without the storage question may leave a rule
            // behind.
            QVERIFY(rule.ignoredErrors().isEmpty());
        }
        VSslCertificateManager::self()->clearRule(m_chain.first(), host);
    }
};

QTEST_MAIN(SslUiTest)
#include "ssluitest.moc"
