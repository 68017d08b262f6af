/*
    A dialog to pick MIME types from the MIME database.
*/
#ifndef VMIMETYPECHOOSER_H
#define VMIMETYPECHOOSER_H

#include "vmimetypechooser_export.h"

#include <QDialog>

QT_BEGIN_NAMESPACE
class QLineEdit;
class QTreeWidget;
QT_END_NAMESPACE

class VMIMETYPECHOOSER_EXPORT VMimeTypeChooserDialog : public QDialog
{
    Q_OBJECT

public:
    enum Visuals
    {
        Comments = 1,
        Patterns = 2,
        EditButton = 4,
    };

    /// Lists every MIME type the database knows; those of @p selectedMimeTypes start checked.
    VMimeTypeChooserDialog(const QString &title, const QString &text, const QStringList &selectedMimeTypes, const QString &defaultGroup,
        const QStringList &groupsToShow, int visuals, QWidget *parent = nullptr);
    VMimeTypeChooserDialog(
        const QString &title, const QString &text, const QStringList &selectedMimeTypes, const QString &defaultGroup, QWidget *parent = nullptr);
    ~VMimeTypeChooserDialog() override;

    /// The names of the checked types, in database order.
    QStringList chosenMimeTypes() const;
    /// Checks exactly the types of @p names.
    void setChosenMimeTypes(const QStringList &names);

private:
    void fill(const QStringList &selected, const QStringList &groups, int visuals);

    QLineEdit *m_filter = nullptr;
    QTreeWidget *m_list = nullptr;
};

#endif
