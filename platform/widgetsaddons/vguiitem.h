/*
    What a button shows: text, icon, tool tip.
*/
#ifndef VGUIITEM_H
#define VGUIITEM_H

#include "vwidgetsaddons_export.h"

#include <QIcon>
#include <QSharedDataPointer>
#include <QString>

QT_BEGIN_NAMESPACE
class QPushButton;
QT_END_NAMESPACE
class VGuiItemPrivate;

/**
 * A button's face as a value. The icon is given by theme name or as an
 * icon; a name wins when both are set.
 */
class VWIDGETSADDONS_EXPORT VGuiItem
{
public:
    VGuiItem();
    explicit VGuiItem(const QString &text, const QString &iconName = QString(), const QString &toolTip = QString(), const QString &whatsThis = QString());
    VGuiItem(const QString &text, const QIcon &icon, const QString &toolTip = QString(), const QString &whatsThis = QString());
    VGuiItem(const VGuiItem &other);
    VGuiItem &operator=(const VGuiItem &other);
    ~VGuiItem();

    QString text() const;
    /// The text without the '&' that marks the shortcut letter ("&&" stays one '&').
    QString plainText() const;
    QString iconName() const;
    QIcon icon() const;
    bool hasIcon() const;
    QString toolTip() const;
    QString whatsThis() const;
    bool isEnabled() const;

    void setText(const QString &text);
    void setIconName(const QString &iconName);
    void setIcon(const QIcon &icon);
    void setToolTip(const QString &toolTip);
    void setWhatsThis(const QString &whatsThis);
    void setEnabled(bool enabled);

    /// Gives @p button the text, icon, tool tip and enabled state of @p item.
    static void assign(QPushButton *button, const VGuiItem &item);

private:
    QSharedDataPointer<VGuiItemPrivate> d;
};

#endif
