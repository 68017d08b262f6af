/*
    A combo box of default and recently used URLs.
*/
#ifndef VURLCOMBOBOX_H
#define VURLCOMBOBOX_H

#include "vexawidgets_export.h"

#include "vcombobox.h"

#include <QIcon>
#include <QStringList>
#include <QUrl>

#include <memory>

class VUrlComboBoxPrivate;

/**
 * Shows a fixed list of default entries first and then recently used URLs,
 * never more rows than maxItems(). Local files show as paths. Setting a URL
 * that is not listed adds it as one temporary last row, replaced by the next
 * such URL. The current entry can be dragged away from its icon.
 */
class VEXAWIDGETS_EXPORT VUrlComboBox : public VComboBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList urls READ urls WRITE setUrls DESIGNABLE true)
    Q_PROPERTY(int maxItems READ maxItems WRITE setMaxItems DESIGNABLE true)

public:
    enum Mode
    {
        Files = 0, ///< files and URLs: texts without trailing slash, icons by URL
        ShowDirectories = 1, ///< folders: texts with a trailing slash, the folder icon
    };
    /// What setUrls() drops from a list that is too long.
    enum OverLoadResolving
    {
        DropTop = 0,
        DropBottom = 1,
    };

    explicit VUrlComboBox(Mode mode, QWidget *parent = nullptr);
    VUrlComboBox(Mode mode, bool rw, QWidget *parent = nullptr);
    ~VUrlComboBox() override;

    /// Selects the row of @p url, or adds it as the temporary last row.
    void setUrl(const QUrl &url);
    void setUrls(const QStringList &urls);
    void setUrls(const QStringList &urls, OverLoadResolving remove);
    /// The texts of the recent rows as URL strings (local paths as "file://" URLs).
    QStringList urls() const;

    /// Appends a default entry; it shows from the next rebuild of the rows.
    void addDefaultUrl(const QUrl &url, const QString &text = QString());
    void addDefaultUrl(const QUrl &url, const QIcon &icon, const QString &text = QString());
    /// Shows the default entries only.
    void setDefaults();

    void setMaxItems(int max);
    int maxItems() const;

    /// Removes the rows of @p url; @p checkDefaultURLs removes default entries too.
    void removeUrl(const QUrl &url, bool checkDefaultURLs = true);

    void setCompletionObject(VCompletion *completionObject, bool handleSignals = true) override;

Q_SIGNALS:
    void urlActivated(const QUrl &url);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    friend class VUrlComboBoxPrivate;
    std::unique_ptr<VUrlComboBoxPrivate> const d;
};

#endif
