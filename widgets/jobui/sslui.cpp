#include "sslui.h"

#include "vguiitem.h"
#include "vi18n.h"
#include "vmessagedialog.h"
#include "vsslcertificatemanager.h"
#include "vsslerroruidata.h"
#include "vsslinfodialog.h"
#include "vstandardguiitem.h"
#include <VexaCore/private/vsslerroruidata_p.h>

#include <QDateTime>

namespace Vexa {
namespace {
// A modal warning with the safe answer as default; the answer, or Cancel when the box went away inside its own loop.
int askWarning(const QString &text, const VGuiItem &primary, const VGuiItem &secondary, bool withCancel)
{
    auto *box = new VMessageDialog(withCancel ? VMessageDialog::WarningTwoActionsCancel : VMessageDialog::WarningTwoActions, text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setCaption(i18n("Server Authentication"));
    box->setButtons(primary, secondary, withCancel ? VStandardGuiItem::cancel() : VGuiItem());
    box->setDangerous(true);
    // exec deletes the box on the way out; one deleted inside its own loop answers nothing, which counts as Cancel.
    const int answer = box->exec();
    return answer == QDialog::Rejected ? int(VMessageDialog::Cancel) : answer;
}
} // namespace

bool SslUi::askIgnoreSslErrors(const VSslErrorUiData &uiData, RulesStorage storedRules)
{
    const VSslErrorUiDataPrivate &ud = *VSslErrorUiDataPrivate::get(&uiData);
    if (ud.sslErrors.isEmpty()) {
        return true;
    }
    if (!VSslCertificateManager::nonIgnorableErrors(ud.sslErrors).isEmpty()) {
        return false;
    }
    if (ud.certificateChain.isEmpty()) {
        auto *box = new VMessageDialog(VMessageDialog::Error,
            i18n("The remote host did not send any SSL certificates.\nAborting because the identity of the host cannot be established."));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->exec();
        return false;
    }

    VSslCertificateManager *const cm = VSslCertificateManager::self();
    VSslCertificateRule rule(ud.certificateChain.first(), ud.host);
    if ((storedRules & RecallStoredRules) && cm) {
        // The errors the user already accepted for this certificate and host.
        const VSslCertificateRule stored = cm->rule(ud.certificateChain.first(), ud.host);
        if (stored.filterErrors(ud.sslErrors).isEmpty()) {
            return true;
        }
        // Without a kept rule the manager gives a blank one, for no certificate
        // and no host: a decision stored through it would be filed under neither.
        if (!stored.certificate().isNull()) {
            rule = stored;
        }
    }

    QString message = i18n("The server failed the authenticity check (%1).\n\n", ud.host);
    for (const QSslError &err : std::as_const(ud.sslErrors)) {
        message += err.errorString() + QLatin1Char('\n');
    }
    message = message.trimmed();

    int msgResult;
    for (;;) {
        msgResult
            = askWarning(message, VGuiItem(i18n("&Details"), QStringLiteral("help-about")), VGuiItem(i18n("Co&ntinue"), QStringLiteral("arrow-right")), true);
        if (msgResult != VMessageDialog::PrimaryAction) {
            break;
        }
        QList<QList<QSslError::SslError>> meh;
        meh.reserve(ud.certificateChain.size());
        for (const QSslCertificate &cert : std::as_const(ud.certificateChain)) {
            QList<QSslError::SslError> errors;
            for (const QSslError &error : std::as_const(ud.sslErrors)) {
                if (error.certificate() == cert) {
                    errors.append(error.error());
                }
            }
            meh.append(errors);
        }
        // It deletes itself when closed, so it is never touched once exec returns.
        auto *dialog = new VSslInfoDialog(nullptr);
        dialog->setSslInfo(ud.certificateChain, ud.ip, ud.host, ud.sslProtocol, ud.cipher, ud.usedBits, ud.bits, meh);
        dialog->exec();
    }

    if (msgResult != VMessageDialog::Cancel && (storedRules & StoreNewRules)) {
        const int storeAnswer = askWarning(i18n("Would you like to accept this certificate forever without being prompted?"),
            VGuiItem(i18n("&Forever"), QStringLiteral("flag-green")), VGuiItem(i18n("&Current Session only"), QStringLiteral("chronometer")), false);
        QDateTime ruleExpiry = QDateTime::currentDateTime();
        if (storeAnswer == VMessageDialog::PrimaryAction) {
            ruleExpiry = ruleExpiry.addYears(1000);
        } else {
            ruleExpiry = ruleExpiry.addSecs(30 * 60);
        }
        rule.setExpiryDateTime(ruleExpiry);
        rule.setIgnoredErrors(ud.sslErrors);
        if (cm) {
            cm->setRule(rule);
        }
    }

    return msgResult == VMessageDialog::SecondaryAction;
}
} // namespace Vexa
