/*
    The colours of a colour set for one state of the palette, with the
    roles a plain palette lacks (negative, neutral, positive, ...).
*/
#ifndef VCOLORSCHEME_H
#define VCOLORSCHEME_H

#include "vcolorscheme_export.h"

#include <QBrush>
#include <QPalette>

/**
 * Every colour is derived from the application palette of the colour
 * group: the plain roles are the palette's own, the others a fixed hue
 * mixed into them, so that a dark palette gets dark tints.
 */
class VCOLORSCHEME_EXPORT VColorScheme
{
public:
    enum ColorSet
    {
        View = 0,
        Window = 1,
        Button = 2,
        Selection = 3,
        Tooltip = 4,
        Complementary = 5,
        Header = 6,
    };

    enum BackgroundRole
    {
        NormalBackground = 0,
        AlternateBackground = 1,
        ActiveBackground = 2,
        LinkBackground = 3,
        VisitedBackground = 4,
        NegativeBackground = 5,
        NeutralBackground = 6,
        PositiveBackground = 7,
    };

    enum ForegroundRole
    {
        NormalText = 0,
        InactiveText = 1,
        ActiveText = 2,
        LinkText = 3,
        VisitedText = 4,
        NegativeText = 5,
        NeutralText = 6,
        PositiveText = 7,
    };

    enum DecorationRole
    {
        FocusColor = 0,
        HoverColor = 1,
    };

    explicit VColorScheme(QPalette::ColorGroup group = QPalette::Normal, ColorSet set = View);

    QBrush background(BackgroundRole role = NormalBackground) const;
    QBrush foreground(ForegroundRole role = NormalText) const;
    QBrush decoration(DecorationRole role) const;

    /// The same for @p palette instead of the application palette.
    static QBrush background(const QPalette &palette, QPalette::ColorGroup group, ColorSet set, BackgroundRole role);
    static QBrush foreground(const QPalette &palette, QPalette::ColorGroup group, ColorSet set, ForegroundRole role);

private:
    QPalette::ColorGroup m_group;
    ColorSet m_set;
};

/// A brush of a colour-scheme role that follows the state of the palette it is drawn with.
class VCOLORSCHEME_EXPORT VStatefulBrush
{
public:
    VStatefulBrush();
    VStatefulBrush(VColorScheme::ColorSet set, VColorScheme::ForegroundRole role);
    VStatefulBrush(VColorScheme::ColorSet set, VColorScheme::BackgroundRole role);
    VStatefulBrush(VColorScheme::ColorSet set, VColorScheme::DecorationRole role);

    /// The brush for @p group of the application palette.
    QBrush brush(QPalette::ColorGroup group) const;
    /// The brush for the current colour group of @p palette.
    QBrush brush(const QPalette &palette) const;

private:
    enum Kind
    {
        None,
        Foreground,
        Background,
        Decoration,
    };
    Kind m_kind = None;
    VColorScheme::ColorSet m_set = VColorScheme::View;
    int m_role = 0;
};

Q_DECLARE_METATYPE(VStatefulBrush)

#endif
