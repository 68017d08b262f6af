/*
    Icons from the theme, by group (where they are shown) and context (what
    they stand for).
*/
#ifndef VICONLOADER_H
#define VICONLOADER_H

#include "viconthemes_export.h"

#include <QObject>
#include <QPixmap>

class VICONTHEMES_EXPORT VIconLoader : public QObject
{
    Q_OBJECT

public:
    enum Group
    {
        NoGroup = -1,
        Desktop = 0,
        FirstGroup = Desktop,
        Toolbar = 1,
        MainToolbar = 2,
        Small = 3,
        Panel = 4,
        Dialog = 5,
        LastGroup = 6,
        User = 7,
    };
    Q_ENUM(Group)

    enum Context
    {
        Any = 0,
        Action = 1,
        Application = 2,
        Device = 3,
        MimeType = 5,
        Animation = 6,
        Category = 7,
        Emblem = 8,
        Emote = 9,
        International = 10,
        Place = 11,
        StatusIcon = 12,
    };
    Q_ENUM(Context)

    enum StdSizes
    {
        SizeSmall = 16,
        SizeSmallMedium = 22,
        SizeMedium = 32,
        SizeLarge = 48,
        SizeHuge = 64,
        SizeEnormous = 128,
    };
    Q_ENUM(StdSizes)

    static VIconLoader *global();

    /// The size icons of @p group are shown at: 48 for Desktop and Dialog, 22 for the tool bars, 16 for Small, 32 for Panel.
    int currentSize(Group group) const;
    /// The themed icon @p name at @p size (0: the group's size); a missing icon gives the theme's "unknown" icon, or a null pixmap.
    QPixmap loadIcon(const QString &name, Group group, int size = 0) const;

private:
    VIconLoader();
};

#endif
