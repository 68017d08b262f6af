/*
    The base of every page of the properties dialog.
*/
#ifndef VPROPERTIESDIALOGPLUGIN_H
#define VPROPERTIESDIALOGPLUGIN_H

#include "vexawidgets_export.h"

#include <QObject>

#include <memory>

class VPropertiesDialog;
class VPropertiesDialogPluginPrivate;

/**
 * A page of VPropertiesDialog. Its constructor adds its widget to the
 * dialog as a tab, it emits changed() on edits and writes them in
 * applyChanges(); when writing fails it calls the dialog's abortApplying().
 * Pages are always made with the dialog as parent.
 */
class VEXAWIDGETS_EXPORT VPropertiesDialogPlugin : public QObject
{
    Q_OBJECT

public:
    explicit VPropertiesDialogPlugin(QObject *parent);
    ~VPropertiesDialogPlugin() override;

    /// Writes the page's changes; the base only warns that a page forgot to.
    virtual void applyChanges();

    void setDirty(bool dirty = true);
    bool isDirty() const;

Q_SIGNALS:
    void changed();

protected:
    /// Twice the line height of the dialog's font.
    int fontHeight() const;

    VPropertiesDialog *const properties;

private:
    std::unique_ptr<VPropertiesDialogPluginPrivate> const d;
};

#endif
