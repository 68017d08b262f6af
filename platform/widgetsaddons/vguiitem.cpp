/*
 * Holds the look of a button in an implicitly shared record. Copies share one VGuiItemPrivate
 * until a setter writes through the non-const pointer, which detaches that copy first, so changing
 * one item leaves the others alone. assign() passes the values on to a real button once; later
 * changes to the item do not reach it.
 */
#include "vguiitem.h"

#include <QPushButton>

class VGuiItemPrivate : public QSharedData
{
public:
    QString text;
    QString iconName;
    QIcon icon;
    QString toolTip;
    QString whatsThis;
    bool enabled = true;
};

VGuiItem::VGuiItem()
    : d(new VGuiItemPrivate)
{
}

VGuiItem::VGuiItem(const QString &text, const QString &iconName, const QString &toolTip, const QString &whatsThis)
    : d(new VGuiItemPrivate)
{
    d->text = text;
    d->iconName = iconName;
    d->toolTip = toolTip;
    d->whatsThis = whatsThis;
}

VGuiItem::VGuiItem(const QString &text, const QIcon &icon, const QString &toolTip, const QString &whatsThis)
    : d(new VGuiItemPrivate)
{
    d->text = text;
    d->icon = icon;
    d->toolTip = toolTip;
    d->whatsThis = whatsThis;
}

// Defaulted here rather than in the header, because the shared pointer needs the complete
// VGuiItemPrivate to copy and destroy it.
VGuiItem::VGuiItem(const VGuiItem &other) = default;
VGuiItem &VGuiItem::operator=(const VGuiItem &other) = default;
VGuiItem::~VGuiItem() = default;

QString VGuiItem::text() const
{
    return d->text;
}

QString VGuiItem::plainText() const
{
    QString result;
    result.reserve(d->text.size());
    for (qsizetype i = 0; i < d->text.size(); ++i) {
        if (d->text.at(i) == QLatin1Char('&')) {
            // A pair gives one '&' and skips its second half, while a single or trailing '&' is
            // dropped: "&Save && Quit" becomes "Save & Quit".
            if (i + 1 < d->text.size() && d->text.at(i + 1) == QLatin1Char('&')) {
                result += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        result += d->text.at(i);
    }
    return result;
}

QString VGuiItem::iconName() const
{
    return d->iconName;
}

QIcon VGuiItem::icon() const
{
    if (!d->iconName.isEmpty()) {
        // Looked up on each call, so the result follows the icon theme in use at that time.
        return QIcon::fromTheme(d->iconName);
    }
    return d->icon;
}

bool VGuiItem::hasIcon() const
{
    // A set name counts even if the theme has no such icon, so this can be true while icon() is
    // null.
    return !d->iconName.isEmpty() || !d->icon.isNull();
}

QString VGuiItem::toolTip() const
{
    return d->toolTip;
}

QString VGuiItem::whatsThis() const
{
    return d->whatsThis;
}

bool VGuiItem::isEnabled() const
{
    return d->enabled;
}

void VGuiItem::setText(const QString &text)
{
    d->text = text;
}

void VGuiItem::setIconName(const QString &iconName)
{
    d->iconName = iconName;
}

void VGuiItem::setIcon(const QIcon &icon)
{
    // Leaves the theme name in place; clear that with setIconName() for this icon to take effect.
    d->icon = icon;
}

void VGuiItem::setToolTip(const QString &toolTip)
{
    d->toolTip = toolTip;
}

void VGuiItem::setWhatsThis(const QString &whatsThis)
{
    d->whatsThis = whatsThis;
}

void VGuiItem::setEnabled(bool enabled)
{
    d->enabled = enabled;
}

void VGuiItem::assign(QPushButton *button, const VGuiItem &item)
{
    if (!button) {
        return;
    }
    // The raw text is passed on, not plainText(), since the button itself turns '&' into a
    // shortcut.
    button->setText(item.text());
    button->setIcon(item.icon());
    button->setToolTip(item.toolTip());
    button->setWhatsThis(item.whatsThis());
    button->setEnabled(item.isEnabled());
}
