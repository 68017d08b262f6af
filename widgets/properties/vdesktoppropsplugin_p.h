/*
    The Application page of the properties dialog, for application entries.
*/
#ifndef VDESKTOPPROPSPLUGIN_P_H
#define VDESKTOPPROPSPLUGIN_P_H

#include "vexawidgets_export.h"
#include "vpropertiesdialogplugin.h"

#include <QStringList>

#include <memory>

class VFileItemList;

namespace BrenvoPrivate {
class VDesktopPropsPluginPrivate;

/**
 * Name, description, comment, command line (environment, program,
 * arguments), working folder, file types and the advanced launch options
 * of a local application desktop entry.
 */
class VEXAWIDGETS_EXPORT VDesktopPropsPlugin : public VPropertiesDialogPlugin
{
    Q_OBJECT

public:
    explicit VDesktopPropsPlugin(VPropertiesDialog *dialog);
    ~VDesktopPropsPlugin() override;

    void applyChanges() override;

    static bool supports(const VFileItemList &items);

    /// An Exec line split the way the page shows it.
    struct ExecParts
    {
        QStringList environment;
        QString program;
        QStringList arguments;
    };
    static ExecParts splitExec(const QString &exec);
    static QString joinExec(const QString &environment, const QString &program, const QString &arguments);

public Q_SLOTS:
    void slotAddFiletype();
    void slotDelFiletype();
    void slotBrowseExec();
    void slotAdvanced();

private:
    QString buildExecCommand() const;

    std::unique_ptr<VDesktopPropsPluginPrivate> const d;
};
} // namespace BrenvoPrivate

#endif
