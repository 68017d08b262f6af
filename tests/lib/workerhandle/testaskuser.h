#ifndef VEXATEST_TESTASKUSER_H
#define VEXATEST_TESTASKUSER_H

#include "askuseractioninterface.h"
#include "job.h"
#include "vjobuidelegate.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace VexaTest {
/// Records the message boxes and SSL questions it is asked; the test answers through the interface's signals.
class TestAskUser : public Vexa::AskUserActionInterface
{
public:
    using Vexa::AskUserActionInterface::AskUserActionInterface;

    struct Box
    {
        MessageDialogType type;
        /// Text, title, the two action texts, the two icon names, the don't-ask-again name and the details.
        QStringList texts;
    };
    QList<Box> boxes;
    QList<QVariantMap> sslQuestions;

    void askUserRename(VJob *, const QString &, const QUrl &, const QUrl &, Vexa::RenameDialog_Options, Vexa::filesize_t, Vexa::filesize_t, const QDateTime &,
        const QDateTime &, const QDateTime &, const QDateTime &) override
    {
    }
    void askUserSkip(VJob *, Vexa::SkipDialog_Options, const QString &) override
    {
    }
    void askUserDelete(const QList<QUrl> &, DeletionType, ConfirmationType, QWidget *) override
    {
    }
    void requestUserMessageBox(MessageDialogType type, const QString &text, const QString &title, const QString &primaryActionText,
        const QString &secondaryActionText, const QString &primaryActionIconName, const QString &secondaryActionIconName, const QString &dontAskAgainName,
        const QString &details, QWidget *parent) override
    {
        if (parent) {
            qWarning("a worker question came with a parent widget");
        }
        boxes.append(
            { type, { text, title, primaryActionText, secondaryActionText, primaryActionIconName, secondaryActionIconName, dontAskAgainName, details } });
    }
    void askIgnoreSslErrors(const QVariantMap &sslErrorData, QWidget *parent) override
    {
        if (parent) {
            qWarning("a worker question came with a parent widget");
        }
        sslQuestions.append(sslErrorData);
    }
};

/// A job of the base class; its constructor is for derived jobs only.
class TestJob : public Vexa::Job
{
public:
    TestJob()
        : Vexa::Job()
    {
    }
};

/// A job whose UI delegate carries a TestAskUser.
struct JobWithInterface
{
    JobWithInterface()
        : job(new TestJob)
    {
        auto *delegate = new VJobUiDelegate;
        job->setUiDelegate(delegate);
        iface = new TestAskUser(delegate);
    }
    std::unique_ptr<Vexa::Job> job;
    QPointer<TestAskUser> iface;
};
} // namespace VexaTest

#endif
