/*
    A button that shows an icon and lets the user pick another.
*/
#ifndef VICONBUTTON_H
#define VICONBUTTON_H

#include "viconloader.h"
#include "viconthemes_export.h"

#include <QPushButton>

/**
 * Shows the themed icon of its icon name. Pressing it asks for another
 * icon name in a non-blocking dialog; accepting sets it and emits
 * iconChanged().
 */
class VICONTHEMES_EXPORT VIconButton : public QPushButton
{
    Q_OBJECT

public:
    explicit VIconButton(QWidget *parent = nullptr);

    void setIconType(VIconLoader::Group group, VIconLoader::Context context, bool user = false);
    VIconLoader::Group iconGroup() const;
    VIconLoader::Context iconContext() const;

    void setIcon(const QString &iconName);
    using QPushButton::setIcon;
    void resetIcon();
    /// The icon name.
    QString icon() const;

    void setIconSize(int size);
    int iconSize() const;

Q_SIGNALS:
    void iconChanged(const QString &iconName);

private:
    void pickIcon();

    QString m_iconName;
    VIconLoader::Group m_group = VIconLoader::Desktop;
    VIconLoader::Context m_context = VIconLoader::Application;
    int m_size = 0;
};

#endif
