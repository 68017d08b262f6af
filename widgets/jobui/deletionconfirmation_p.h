#ifndef VEXA_DELETIONCONFIRMATION_P_H
#define VEXA_DELETIONCONFIRMATION_P_H

#include "askuseractioninterface.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace Vexa {
/**
 * Whether the user wants to be asked before a deletion of @p type, as the
 * "Confirmations" group of "vexarc" says (permanent deletions and emptying
 * the trash are asked about unless switched off, trashing only when switched
 * on). @p key gets the setting's name, which a "do not ask again" box of
 * the question stores.
 */
bool deletionNeedsConfirmation(AskUserActionInterface::DeletionType type, QString *key);

using DeletionAnswer = std::function<void(bool allowDelete, const QList<QUrl> &urls, AskUserActionInterface::DeletionType deletionType, QWidget *parent)>;

/**
 * Asks @p askUser to confirm a deletion and hands the answer to this one
 * request to @p answered, exactly once, with the URLs and the type the
 * answer names (which need not be those asked about).
 *
 * The answer signal of a handler names no request, and one handler may
 * serve several askers at a time. While a single question made through this
 * function is open on @p askUser, the next answer is its answer; with
 * several open, an answer goes to the question it repeats exactly, else to
 * the oldest. A question that can no longer be answered counts as refused:
 * when @p askUser is destroyed, or when @p parent is destroyed (a dialog
 * shown over that window goes with it).
 *
 * The request is a child of @p context: nothing is called once @p context
 * is destroyed or the returned request is deleted. The answer may come
 * before this function returns; the returned pointer is then null.
 */
QPointer<QObject> askDeletion(AskUserActionInterface *askUser, const QList<QUrl> &urls, AskUserActionInterface::DeletionType deletionType,
    AskUserActionInterface::ConfirmationType confirmationType, QWidget *parent, QObject *context, DeletionAnswer answered);
} // namespace Vexa

#endif
