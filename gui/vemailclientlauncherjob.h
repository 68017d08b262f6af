/*
    A job that opens the preferred mail client with a message to write.
*/
#ifndef VEMAILCLIENTLAUNCHERJOB_H
#define VEMAILCLIENTLAUNCHERJOB_H

#include "vexagui_export.h"
#include "vjob.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class VEMailClientLauncherJobPrivate;

/**
 * Starts the preferred application for "mailto" URLs with the recipients,
 * subject, body and attachments: as a mailto URL, or as "-compose"
 * arguments for the clients that want those. Ends with the launch's
 * result, or with error 100 from the event loop when there is no mail
 * client or the message cannot be passed to it.
 */
class VEXAGUI_EXPORT VEMailClientLauncherJob : public VJob
{
    Q_OBJECT

public:
    explicit VEMailClientLauncherJob(QObject *parent = nullptr);
    ~VEMailClientLauncherJob() override;

    void setTo(const QStringList &to);
    void setCc(const QStringList &cc);
    void setBcc(const QStringList &bcc);
    void setSubject(const QString &subject);
    void setBody(const QString &body);
    void setAttachments(const QList<QUrl> &urls);
    void setStartupId(const QByteArray &startupId);

    void start() override;

    QUrl mailToUrl() const;
    /**
     * "-compose" and the fields. Empty when a value holds an apostrophe, or
     * a recipient or attachment holds a comma: such a value could end its
     * field and add others (an attachment), so it is not passed at all.
     */
    QStringList thunderbirdArguments() const;

private:
    void failLater(const QString &errorText);

    std::unique_ptr<VEMailClientLauncherJobPrivate> const d;
};

#endif
