/*
 * Reads the confirmation settings and matches the answers of a shared handler to the questions
 * that caused them. askDeletion creates a DeletionRequest under the asker, lists it in the
 * handler's DeletionAnswers and then asks; the handler's signal arrives in answer(), which picks a
 * request and passes it to finish() to delete it and call back. refuse() takes the same way with a
 * "no". A request removes itself from the router's list when destroyed, whoever deletes it.
 */
#include "deletionconfirmation_p.h"

#include "vconfiggroup.h"
#include "vsharedconfig.h"

#include <QStandardPaths>
#include <QWidget>

#include <utility>

namespace Vexa {
// The key must not be null: it is written first and then used for the lookup. With no entry in the
// file, Trash yields "ConfirmTrash" and false, Delete yields "ConfirmDelete" and true.
bool deletionNeedsConfirmation(AskUserActionInterface::DeletionType type, QString *key)
{
    bool ask = true;
    switch (type) {
    case AskUserActionInterface::Delete:
    case AskUserActionInterface::DeleteInsteadOfTrash:
        *key = QStringLiteral("ConfirmDelete");
        break;
    case AskUserActionInterface::Trash:
        *key = QStringLiteral("ConfirmTrash");
        ask = false;
        break;
    case AskUserActionInterface::EmptyTrash:
        *key = QStringLiteral("ConfirmEmptyTrash");
        break;
    }
    const VSharedConfig::Ptr config = VSharedConfig::openConfig(QStringLiteral("vexarc"), VConfig::CascadeConfig, QStandardPaths::GenericConfigLocation);
    return VConfigGroup(config, QStringLiteral("Confirmations")).readEntry(*key, ask);
}

namespace {
const QString &routerName()
{
    static const QString name = QStringLiteral("vexa_deletionAnswers");
    return name;
}

class DeletionAnswers;

/// One open question; a child of its asker.
class DeletionRequest : public QObject
{
public:
    DeletionRequest(QObject *context, DeletionAnswers *router)
        : QObject(context)
        , m_router(router)
    {
    }
    ~DeletionRequest() override;

    QList<QUrl> m_urls;
    AskUserActionInterface::DeletionType m_type = AskUserActionInterface::Delete;
    // Moved out by finish() before the call, which is why it can run only once.
    DeletionAnswer m_answered;
    // Guarded, because the handler may take the router with it while the asker still holds the
    // request.
    QPointer<DeletionAnswers> m_router;
};

/// The open questions of one handler, in the order asked; a child of the handler.
class DeletionAnswers : public QObject
{
public:
    explicit DeletionAnswers(AskUserActionInterface *askUser)
        : QObject(askUser)
    {
        setObjectName(routerName());
        // Connected once per router, and of() reuses the router, so one answer signal settles one
        // request however many are open.
        connect(askUser, &AskUserActionInterface::askUserDeleteResult, this, &DeletionAnswers::answer);
    }

    ~DeletionAnswers() override
    {
        // The handler goes, and with it every question it still had open.
        const QList<DeletionRequest *> open = std::exchange(m_open, {});
        // Each refusal deletes its request, which calls forget(); that finds m_open already empty,
        // while the loop walks its own list.
        for (DeletionRequest *request : open) {
            refuse(request);
        }
    }

    static DeletionAnswers *of(AskUserActionInterface *askUser)
    {
        const QList<QObject *> children = askUser->children();
        for (QObject *child : children) {
            if (child->objectName() == routerName()) {
                // The class declares no Q_OBJECT, so qobject_cast cannot identify it; the object
                // name narrows the search and dynamic_cast confirms the type.
                if (auto *router = dynamic_cast<DeletionAnswers *>(child)) {
                    return router;
                }
            }
        }
        return new DeletionAnswers(askUser);
    }

    void add(DeletionRequest *request)
    {
        m_open.append(request);
    }

    void forget(DeletionRequest *request)
    {
        m_open.removeOne(request);
    }

    static void refuse(DeletionRequest *request)
    {
        // Copied, because finish() deletes the request before it passes the URLs to the callback;
        // a reference to the member would dangle.
        const QList<QUrl> urls = request->m_urls;
        finish(request, false, urls, request->m_type, nullptr);
    }

private:
    void answer(bool allowDelete, const QList<QUrl> &urls, AskUserActionInterface::DeletionType deletionType, QWidget *parent)
    {
        // The handler may also answer questions that were not asked through askDeletion; with no
        // request open, such an answer is ignored.
        if (m_open.isEmpty()) {
            return;
        }
        DeletionRequest *request = m_open.first();
        // Say A (list a, Trash) and B (list b, Delete) are open, asked in that order: an answer
        // naming b and Delete settles B, while one naming some other list falls to A. A lone
        // request takes the answer without comparison.
        if (m_open.size() > 1) {
            for (DeletionRequest *candidate : std::as_const(m_open)) {
                if (candidate->m_urls == urls && candidate->m_type == deletionType) {
                    request = candidate;
                    break;
                }
            }
        }
        finish(request, allowDelete, urls, deletionType, parent);
    }

    // The request is gone before its asker hears the answer, so that the
    // asker may ask again, or die, from within.
    static void finish(DeletionRequest *request, bool allowDelete, const QList<QUrl> &urls, AskUserActionInterface::DeletionType deletionType, QWidget *parent)
    {
        // Taken out first, since the next line destroys the member along with the request.
        const DeletionAnswer answered = std::move(request->m_answered);
        delete request;
        if (answered) {
            answered(allowDelete, urls, deletionType, parent);
        }
    }

    // Not owned: the requests belong to their askers, and forget() drops each pointer when its
    // request dies.
    QList<DeletionRequest *> m_open;
};

DeletionRequest::~DeletionRequest()
{
    if (m_router) {
        m_router->forget(this);
    }
}
} // namespace

QPointer<QObject> askDeletion(AskUserActionInterface *askUser, const QList<QUrl> &urls, AskUserActionInterface::DeletionType deletionType,
    AskUserActionInterface::ConfirmationType confirmationType, QWidget *parent, QObject *context, DeletionAnswer answered)
{
    DeletionAnswers *router = DeletionAnswers::of(askUser);
    auto *request = new DeletionRequest(context, router);
    request->m_urls = urls;
    request->m_type = deletionType;
    request->m_answered = std::move(answered);
    // Must come before the question is put, as the handler may answer from within askUserDelete
    // and the router would then find no request.
    router->add(request);
    if (parent) {
        // With the request as context object the connection ends with it, so a window closed after
        // the answer refuses nothing.
        QObject::connect(parent, &QObject::destroyed, request, [request] { DeletionAnswers::refuse(request); });
    }
    // Taken before asking: an immediate answer deletes the request, and the guard then turns null
    // where a plain pointer would dangle.
    QPointer<QObject> guard(request);
    askUser->askUserDelete(urls, deletionType, confirmationType, parent);
    return guard;
}
} // namespace Vexa
