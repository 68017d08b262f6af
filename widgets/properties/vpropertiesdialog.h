/*
    The dialog that shows and edits the properties of files and folders.
*/
#ifndef VPROPERTIESDIALOG_H
#define VPROPERTIESDIALOG_H

#include "vexawidgets_export.h"
#include "vfileitem.h"
#include "vpagedialog.h"

#include <QList>
#include <QUrl>

#include <memory>

class VPropertiesDialogPrivate;

/**
 * A tabbed dialog of pages (VPropertiesDialogPlugin) for one item, several
 * items, URLs, or a file about to be made from a template. OK runs the
 * pages' changes in a fixed order; the dialog deletes itself once closed,
 * so callers keep no pointer to it beyond propertiesClosed().
 */
class VEXAWIDGETS_EXPORT VPropertiesDialog : public VPageDialog
{
    Q_OBJECT

public:
    explicit VPropertiesDialog(const VFileItem &item, QWidget *parent = nullptr);
    /// A dialog without items and so without pages; the caller adds pages.
    explicit VPropertiesDialog(const QString &title, QWidget *parent = nullptr);
    /// @p items must hold at least one item.
    explicit VPropertiesDialog(const VFileItemList &items, QWidget *parent = nullptr);
    /// Stats @p url first, waiting for the answer.
    explicit VPropertiesDialog(const QUrl &url, QWidget *parent = nullptr);
    /// Stats every URL first, waiting for the answers; @p urls must not be empty.
    explicit VPropertiesDialog(const QList<QUrl> &urls, QWidget *parent = nullptr);
    /// For a file to be made in @p currentDir from the template @p tempUrl, proposed as @p defaultName.
    VPropertiesDialog(const QUrl &tempUrl, const QUrl &currentDir, const QString &defaultName, QWidget *parent = nullptr);
    ~VPropertiesDialog() override;

    static bool canDisplay(const VFileItemList &items);

    static bool showDialog(const VFileItem &item, QWidget *parent = nullptr, bool modal = true);
    static bool showDialog(const QUrl &url, QWidget *parent = nullptr, bool modal = true);
    static bool showDialog(const VFileItemList &items, QWidget *parent = nullptr, bool modal = true);
    static bool showDialog(const QList<QUrl> &urls, QWidget *parent = nullptr, bool modal = true);

    QUrl url() const;
    /// The first item; changes through the pointer change the dialog's item.
    VFileItem *item();
    VFileItemList items() const;
    QUrl currentDir() const;
    QString defaultName() const;

    void setFileNameReadOnly(bool ro);
    void setFileSharingPage(QWidget *page);
    void showFileSharingPage();

    /// Tells the dialog (and through saveAs() the application) that the item moved to @p newUrl.
    void updateUrl(const QUrl &newUrl);
    /// Renames the item within its folder (or the folder of a new file).
    void rename(const QString &name);
    /// Called by a page whose changes could not be written; the dialog stays open.
    void abortApplying();

public Q_SLOTS:
    void accept() override;
    void reject() override;

Q_SIGNALS:
    void propertiesClosed();
    void applied();
    void canceled();
    void saveAs(const QUrl &oldUrl, QUrl &newUrl);

private:
    std::unique_ptr<VPropertiesDialogPrivate> const d;
    friend class VPropertiesDialogPrivate;
};

#endif
