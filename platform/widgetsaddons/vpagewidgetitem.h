/*
    One page of a page dialog.
*/
#ifndef VPAGEWIDGETITEM_H
#define VPAGEWIDGETITEM_H

#include "vwidgetsaddons_export.h"

#include <QIcon>
#include <QObject>

#include <memory>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE
class VPageWidgetItemPrivate;

/// A page widget with its name (the tab title), header and icon.
class VWIDGETSADDONS_EXPORT VPageWidgetItem : public QObject
{
    Q_OBJECT

public:
    explicit VPageWidgetItem(QWidget *widget, const QString &name = QString());
    ~VPageWidgetItem() override;

    QWidget *widget() const;

    QString name() const;
    void setName(const QString &name);
    QString header() const;
    void setHeader(const QString &header);
    QIcon icon() const;
    void setIcon(const QIcon &icon);
    bool isEnabled() const;
    void setEnabled(bool enabled);

Q_SIGNALS:
    /// The name, header, icon or enabled state changed.
    void changed();

private:
    std::unique_ptr<VPageWidgetItemPrivate> const d;
};

#endif
