/*
    The "search the web for the selection" part of a context menu.
*/
#ifndef VURIFILTERSEARCHPROVIDERACTIONS_H
#define VURIFILTERSEARCHPROVIDERACTIONS_H

#include "vexawidgets_export.h"

#include <QObject>

#include <memory>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
QT_END_NAMESPACE

namespace Vexa {
class VUriFilterSearchProviderActionsPrivate;

/**
 * Offers one entry per preferred search provider for the selected text;
 * choosing one opens the provider's search in the browser.
 */
class VEXAWIDGETS_EXPORT VUriFilterSearchProviderActions : public QObject
{
    Q_OBJECT

public:
    explicit VUriFilterSearchProviderActions(QObject *parent = nullptr);
    ~VUriFilterSearchProviderActions() override;

    QString selectedText() const;
    void setSelectedText(const QString &selectedText);

    /// Appends a submenu to @p menu when the search filters know providers for the text.
    void addWebShortcutsToMenu(QMenu *menu);

private Q_SLOTS:
    void slotConfigureWebShortcuts();
    void slotHandleWebShortcutAction(QAction *action);

private:
    std::unique_ptr<VUriFilterSearchProviderActionsPrivate> const d;
};
} // namespace Vexa

#endif
