/*
 * Holds what a page dialog shows for one page. Each setter stores the value first and then emits
 * changed(), even for an equal value, so a listener can read the new state back through the
 * getters.
 */
#include "vpagewidgetitem.h"

#include <QPointer>
#include <QWidget>

class VPageWidgetItemPrivate
{
public:
    // Not owned: destroying the item leaves the widget alone, and widget() returns null once the
    // widget is destroyed elsewhere.
    QPointer<QWidget> widget;
    QString name;
    QString header;
    QIcon icon;
    bool enabled = true;
};

VPageWidgetItem::VPageWidgetItem(QWidget *widget, const QString &name)
    : d(std::make_unique<VPageWidgetItemPrivate>())
{
    d->widget = widget;
    d->name = name;
}

VPageWidgetItem::~VPageWidgetItem() = default;

QWidget *VPageWidgetItem::widget() const
{
    return d->widget;
}

QString VPageWidgetItem::name() const
{
    return d->name;
}

void VPageWidgetItem::setName(const QString &name)
{
    d->name = name;
    Q_EMIT changed();
}

QString VPageWidgetItem::header() const
{
    return d->header;
}

void VPageWidgetItem::setHeader(const QString &header)
{
    d->header = header;
    Q_EMIT changed();
}

QIcon VPageWidgetItem::icon() const
{
    return d->icon;
}

void VPageWidgetItem::setIcon(const QIcon &icon)
{
    d->icon = icon;
    Q_EMIT changed();
}

bool VPageWidgetItem::isEnabled() const
{
    return d->enabled;
}

void VPageWidgetItem::setEnabled(bool enabled)
{
    d->enabled = enabled;
    Q_EMIT changed();
}
