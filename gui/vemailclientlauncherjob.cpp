/*
 * Collects the parts of a message and hands them to the preferred mail client in one of two forms.
 * start() looks up the client, picks the form from its desktop entry path and runs a child job,
 * whose outcome becomes the outcome of this job. The setters only store values that are read when
 * the launch is prepared, so they must be called before start().
 */
#include "vemailclientlauncherjob.h"

#include "applicationlauncherjob.h"
#include "commandlauncherjob.h"
#include "desktopexecparser.h"
#include "vapplicationtrader.h"
#include "vi18n.h"

#include <QUrlQuery>

class VEMailClientLauncherJobPrivate
{
public:
    QStringList m_to;
    QStringList m_cc;
    QStringList m_bcc;
    QString m_subject;
    QString m_body;
    QList<QUrl> m_attachments;
    QByteArray m_startupId;
};

VEMailClientLauncherJob::VEMailClientLauncherJob(QObject *parent)
    : VJob(parent)
    , d(new VEMailClientLauncherJobPrivate)
{
}

VEMailClientLauncherJob::~VEMailClientLauncherJob() = default;

void VEMailClientLauncherJob::setTo(const QStringList &to)
{
    d->m_to = to;
}

void VEMailClientLauncherJob::setCc(const QStringList &cc)
{
    d->m_cc = cc;
}

void VEMailClientLauncherJob::setBcc(const QStringList &bcc)
{
    d->m_bcc = bcc;
}

void VEMailClientLauncherJob::setSubject(const QString &subject)
{
    d->m_subject = subject;
}

void VEMailClientLauncherJob::setBody(const QString &body)
{
    d->m_body = body;
}

void VEMailClientLauncherJob::setAttachments(const QList<QUrl> &urls)
{
    d->m_attachments = urls;
}

void VEMailClientLauncherJob::setStartupId(const QByteArray &startupId)
{
    d->m_startupId = startupId;
}

QUrl VEMailClientLauncherJob::mailToUrl() const
{
    QUrl url;
    QUrlQuery query;
    for (const QString &to : std::as_const(d->m_to)) {
        // The first non-empty recipient becomes the path and the later ones become "to" items: a
        // and b give mailto:a?to=b. DecodedMode takes the address literally, so a percent sign in
        // it is not read as an escape.
        if (url.path().isEmpty()) {
            url.setPath(to, QUrl::DecodedMode);
        } else {
            query.addQueryItem(QStringLiteral("to"), to);
        }
    }
    for (const QString &cc : std::as_const(d->m_cc)) {
        // One item per address; QUrlQuery keeps repeated keys, so none replaces another.
        query.addQueryItem(QStringLiteral("cc"), cc);
    }
    for (const QString &bcc : std::as_const(d->m_bcc)) {
        query.addQueryItem(QStringLiteral("bcc"), bcc);
    }
    for (const QUrl &attachment : std::as_const(d->m_attachments)) {
        query.addQueryItem(QStringLiteral("attach"), attachment.toString());
    }
    if (!d->m_subject.isEmpty()) {
        query.addQueryItem(QStringLiteral("subject"), d->m_subject);
    }
    if (!d->m_body.isEmpty()) {
        query.addQueryItem(QStringLiteral("body"), d->m_body);
    }
    url.setQuery(query);
    // With nothing to send, the URL stays empty instead of becoming a bare "mailto:".
    if (!url.path().isEmpty() || url.hasQuery()) {
        url.setScheme(QStringLiteral("mailto"));
    }
    return url;
}

// The two helpers append to one string and note unacceptable values in a shared flag, which is
// checked once after the last field.
QStringList VEMailClientLauncherJob::thunderbirdArguments() const
{
    const QChar quote = QLatin1Char('\'');
    const QChar comma = QLatin1Char(',');
    bool refused = false;
    QString fields;
    const auto addList = [&](const char *name, const QStringList &values) {
        if (values.isEmpty()) {
            return;
        }
        for (const QString &value : values) {
            // Commas separate the values of a list inside its quotes, so a comma within one value
            // would split it in two.
            refused = refused || value.contains(quote) || value.contains(comma);
        }
        fields += comma + QLatin1String(name) + QLatin1Char('=') + quote + values.join(comma) + quote;
    };
    const auto addText = [&](const char *name, const QString &value) {
        if (value.isEmpty()) {
            return;
        }
        // Text is a single quoted value, so commas are allowed here and only the quote character
        // is refused.
        refused = refused || value.contains(quote);
        fields += comma + QLatin1String(name) + QLatin1Char('=') + quote + value + quote;
    };
    addList("to", d->m_to);
    addList("cc", d->m_cc);
    addList("bcc", d->m_bcc);
    QStringList attachments;
    for (const QUrl &attachment : std::as_const(d->m_attachments)) {
        attachments.append(attachment.toString());
    }
    addList("attachment", attachments);
    addText("subject", d->m_subject);
    addText("body", d->m_body);
    if (refused) {
        return {};
    }
    // Present even without fields, so an empty list can only mean a refusal; start() depends on
    // that.
    QStringList arguments { QStringLiteral("-compose") };
    if (!fields.isEmpty()) {
        // Each field was added with a leading comma, and the first one is cut off here. Recipients
        // a and b with the subject Hi give to='a,b',subject='Hi' as one argument.
        arguments.append(fields.mid(1));
    }
    return arguments;
}

// Queued, so that the result arrives after start() has returned, as callers of an asynchronous job
// expect.
void VEMailClientLauncherJob::failLater(const QString &errorText)
{
    setError(UserDefinedError);
    setErrorText(errorText);
    QMetaObject::invokeMethod(this, &VEMailClientLauncherJob::emitResult, Qt::QueuedConnection);
}

void VEMailClientLauncherJob::start()
{
    const VService::Ptr service = VApplicationTrader::preferredService(QStringLiteral("x-scheme-handler/mailto"));
    if (!service) {
        failLater(i18n("No mail client found"));
        return;
    }
    // Lower case makes the search below independent of how the entry file's name is capitalised.
    const QString entryPath = service->entryPath().toLower();
    VJob *job = nullptr;
    if (entryPath.contains(QLatin1String("thunderbird")) || entryPath.contains(QLatin1String("dovecot"))) {
        const QStringList arguments = thunderbirdArguments();
        if (arguments.isEmpty()) {
            failLater(i18n("The message cannot be passed to the mail client: a recipient or attachment holds a comma, or a value holds an apostrophe."));
            return;
        }
        // Only the program name is taken from the entry's command line; the arguments built above
        // replace the rest.
        auto *commandJob = new Vexa::CommandLauncherJob(Vexa::DesktopExecParser::executableName(service->exec()), arguments, this);
        commandJob->setStartupId(d->m_startupId);
        job = commandJob;
    } else {
        auto *launcherJob = new Vexa::ApplicationLauncherJob(service, this);
        launcherJob->setUrls({ mailToUrl() });
        launcherJob->setStartupId(d->m_startupId);
        job = launcherJob;
    }
    // Connected before the child starts, so that a result reported during its start() is not
    // missed. Without an error in the child, this job keeps its own error at zero and ends as a
    // success.
    connect(job, &VJob::result, this, [this, job] {
        // A client that could not be started is no success.
        if (job->error()) {
            setError(job->error());
            setErrorText(job->errorText());
        }
        emitResult();
    });
    job->start();
}
