/*
    The popup menu of a drop: move, copy, link, the extra actions, cancel.
*/
#ifndef VEXA_DROPMENU_P_H
#define VEXA_DROPMENU_P_H

#include "vexawidgets_export.h"

#include <QList>
#include <QMenu>

namespace Vexa {
class DropMenu : public QMenu
{
    Q_OBJECT

public:
    explicit DropMenu(QWidget *parent = nullptr);
    ~DropMenu() override;

    /// Puts @p appActions and then @p pluginActions between the drop actions and "Cancel".
    void setExtraActions(const QList<QAction *> &appActions, const QList<QAction *> &pluginActions);

private:
    QList<QAction *> m_appActions;
    QList<QAction *> m_pluginActions;
    QAction *m_lastSeparator;
    QAction *m_extraActionsSeparator = nullptr;
    QAction *m_cancelAction;
};
} // namespace Vexa

#endif
