/*
    An ask-user interface for the copy job tests: it records every question
    and answers from a script, on the next event-loop turn as a dialog would.
*/
#ifndef VEXATEST_SCRIPTEDASKUSER_H
#define VEXATEST_SCRIPTEDASKUSER_H

#include "askuseractioninterface.h"
#include "vjob.h"
#include "vjobuidelegate.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace VexaTest {
class ScriptedAskUser : public Vexa::AskUserActionInterface
{
public:
    using Vexa::AskUserActionInterface::AskUserActionInterface;

    struct Question
    {
        bool rename = false;
        QString title;
        QUrl src;
        QUrl dest;
        int options = 0;
        QString text;
        Vexa::filesize_t sizeSrc = 0;
    };
    struct Answer
    {
        int result = 0;
        QUrl newUrl;
    };

    QList<Question> questions;
    /// Answers in order; when they run out, the last one is given again.
    QList<Answer> answers;

    /// Gives @p job a delegate carrying a new interface; returns the interface.
    static ScriptedAskUser *install(VJob *job)
    {
        auto *delegate = new VJobUiDelegate;
        job->setUiDelegate(delegate);
        return new ScriptedAskUser(delegate);
    }

    void askUserRename(VJob *job, const QString &title, const QUrl &src, const QUrl &dest, Vexa::RenameDialog_Options options, Vexa::filesize_t sizeSrc,
        Vexa::filesize_t, const QDateTime &, const QDateTime &, const QDateTime &, const QDateTime &) override
    {
        questions.append({ true, title, src, dest, int(options), QString(), sizeSrc });
        const Answer answer = next();
        QPointer<VJob> guard(job);
        QTimer::singleShot(0, this, [this, guard, answer] {
            if (guard) {
                Q_EMIT askUserRenameResult(Vexa::RenameDialog_Result(answer.result), answer.newUrl, guard);
            }
        });
    }
    void askUserSkip(VJob *job, Vexa::SkipDialog_Options options, const QString &errorText) override
    {
        questions.append({ false, QString(), QUrl(), QUrl(), int(options), errorText, 0 });
        const Answer answer = next();
        QPointer<VJob> guard(job);
        QTimer::singleShot(0, this, [this, guard, answer] {
            if (guard) {
                Q_EMIT askUserSkipResult(Vexa::SkipDialog_Result(answer.result), guard);
            }
        });
    }
    void askUserDelete(const QList<QUrl> &, DeletionType, ConfirmationType, QWidget *) override
    {
    }
    void requestUserMessageBox(MessageDialogType, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &,
        const QString &, const QString &, QWidget *) override
    {
    }
    void askIgnoreSslErrors(const QVariantMap &, QWidget *) override
    {
    }

private:
    Answer next()
    {
        if (answers.isEmpty()) {
            return { 0, QUrl() };
        }
        return answers.size() == 1 ? answers.first() : answers.takeFirst();
    }
};
} // namespace VexaTest

#endif
