/*
 * Keeps the tail of the drop menu in order: extra actions, then a separator and "Cancel", behind
 * whatever the job added itself. setExtraActions() may be called repeatedly, as it takes out its
 * previous entries and appends the new ones.
 */
#include "dropmenu_p.h"

#include "vi18n.h"

#include <QIcon>
#include <QKeySequence>

namespace Vexa {
DropMenu::DropMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("dropMenu"));
    m_extraActionsSeparator = new QAction(this);
    m_extraActionsSeparator->setSeparator(true);
    m_lastSeparator = new QAction(this);
    m_lastSeparator->setSeparator(true);
    m_cancelAction = new QAction(this);
    m_cancelAction->setObjectName(QStringLiteral("cancelAction"));
    m_cancelAction->setText(i18n("C&ancel") + QLatin1Char('\t') + QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText));
    m_cancelAction->setIcon(QIcon::fromTheme(QStringLiteral("process-stop")));
}

DropMenu::~DropMenu() = default;

void DropMenu::setExtraActions(const QList<QAction *> &appActions, const QList<QAction *> &pluginActions)
{
    // removeAction() does not delete, so the separators and "Cancel" can be appended again. The
    // old extra actions must go before the member lists are overwritten.
    removeAction(m_lastSeparator);
    removeAction(m_cancelAction);
    removeAction(m_extraActionsSeparator);
    for (QAction *action : std::as_const(m_appActions)) {
        removeAction(action);
    }
    for (QAction *action : std::as_const(m_pluginActions)) {
        removeAction(action);
    }
    m_appActions = appActions;
    m_pluginActions = pluginActions;
    if (!m_appActions.isEmpty() || !m_pluginActions.isEmpty()) {
        QAction *firstExtraAction = m_appActions.value(0, m_pluginActions.value(0, nullptr));
        // Extra actions that begin with a separator of their own get no second one in front.
        if (firstExtraAction && !firstExtraAction->isSeparator()) {
            addAction(m_extraActionsSeparator);
        }
        addActions(m_appActions);
        addActions(m_pluginActions);
    }
    addAction(m_lastSeparator);
    addAction(m_cancelAction);
}
} // namespace Vexa
