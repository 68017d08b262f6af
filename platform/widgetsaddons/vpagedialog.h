/*
    A dialog of pages with a button box below them.
*/
#ifndef VPAGEDIALOG_H
#define VPAGEDIALOG_H

#include "vwidgetsaddons_export.h"

#include <QDialog>
#include <QDialogButtonBox>

#include <memory>

class VPageWidgetItem;
class VPageDialogPrivate;

/**
 * The pages are shown as tabs, in the order they were added, whatever the
 * face type; the face type is kept for callers that read it back. The
 * dialog owns the items and their widgets. The button box starts with OK
 * and Cancel, which accept and reject.
 */
class VWIDGETSADDONS_EXPORT VPageDialog : public QDialog
{
    Q_OBJECT

public:
    enum FaceType
    {
        Auto = 0,
        Plain = 1,
        List = 2,
        Tree = 3,
        Tabbed = 4,
        Flat = 5,
    };
    Q_ENUM(FaceType)

    explicit VPageDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VPageDialog() override;

    void setFaceType(FaceType faceType);
    FaceType faceType() const;

    /// Adds @p widget as the last page named @p name; the dialog takes it over.
    VPageWidgetItem *addPage(QWidget *widget, const QString &name);
    void addPage(VPageWidgetItem *item);
    /// Inserts @p item before @p before (at the end when @p before is not a page here).
    void insertPage(VPageWidgetItem *before, VPageWidgetItem *item);
    /// Removes and deletes @p item and its widget.
    void removePage(VPageWidgetItem *item);
    QList<VPageWidgetItem *> pages() const;

    void setCurrentPage(VPageWidgetItem *item);
    VPageWidgetItem *currentPage() const;

    void setStandardButtons(QDialogButtonBox::StandardButtons buttons);
    QDialogButtonBox *buttonBox() const;

Q_SIGNALS:
    void currentPageChanged(VPageWidgetItem *current, VPageWidgetItem *before);
    void pageRemoved(VPageWidgetItem *page);

private:
    std::unique_ptr<VPageDialogPrivate> const d;
};

#endif
