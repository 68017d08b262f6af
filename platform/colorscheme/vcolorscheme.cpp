/*
 * Computes brushes from palette colours on demand. The colour set picks one background and one
 * foreground palette role; the requested role then returns a palette colour directly or blends it
 * through mix(). The member functions read the application palette at each call, so a palette
 * change shows in the next brush without a cache to refresh. VStatefulBrush stores only which
 * brush is wanted and resolves it through VColorScheme when brush() is called.
 */
#include "vcolorscheme.h"

#include <QGuiApplication>

namespace {
// Interpolates each channel linearly: amount 0 gives base, 1 gives tint. White mixed with active
// at 0.3 has red 255 * 0.7 + 61 * 0.3 = 196.8, and comes out near (197, 231, 248). Alpha is not
// passed on, so the result is opaque.
QColor mix(const QColor &base, const QColor &tint, qreal amount)
{
    return QColor::fromRgbF(base.redF() * (1 - amount) + tint.redF() * amount, base.greenF() * (1 - amount) + tint.greenF() * amount,
        base.blueF() * (1 - amount) + tint.blueF() * amount);
}

const QColor negative(218, 68, 83);
const QColor neutral(246, 116, 0);
const QColor positive(39, 174, 96);
const QColor active(61, 174, 233);
const QColor visited(155, 89, 182);

QPalette::ColorRole backgroundRoleOf(VColorScheme::ColorSet set)
{
    switch (set) {
    case VColorScheme::View:
        return QPalette::Base;
    case VColorScheme::Button:
        return QPalette::Button;
    case VColorScheme::Selection:
        return QPalette::Highlight;
    case VColorScheme::Tooltip:
        return QPalette::ToolTipBase;
    // Window, Complementary and Header all end up here and share the window colours.
    default:
        return QPalette::Window;
    }
}

// Must pair with backgroundRoleOf() case by case, since text is blended with the background of the
// same set.
QPalette::ColorRole foregroundRoleOf(VColorScheme::ColorSet set)
{
    switch (set) {
    case VColorScheme::View:
        return QPalette::Text;
    case VColorScheme::Button:
        return QPalette::ButtonText;
    case VColorScheme::Selection:
        return QPalette::HighlightedText;
    case VColorScheme::Tooltip:
        return QPalette::ToolTipText;
    default:
        return QPalette::WindowText;
    }
}
} // namespace

VColorScheme::VColorScheme(QPalette::ColorGroup group, ColorSet set)
    : m_group(group)
    , m_set(set)
{
}

QBrush VColorScheme::background(BackgroundRole role) const
{
    return background(QGuiApplication::palette(), m_group, m_set, role);
}

QBrush VColorScheme::foreground(ForegroundRole role) const
{
    return foreground(QGuiApplication::palette(), m_group, m_set, role);
}

QBrush VColorScheme::decoration(DecorationRole role) const
{
    const QPalette palette = QGuiApplication::palette();
    // The colour set plays no part here: focus is the plain highlight, and hover lies halfway
    // between it and the active hue.
    return role == FocusColor ? palette.brush(m_group, QPalette::Highlight) : QBrush(mix(palette.color(m_group, QPalette::Highlight), active, 0.5));
}

QBrush VColorScheme::background(const QPalette &palette, QPalette::ColorGroup group, ColorSet set, BackgroundRole role)
{
    const QColor base = palette.color(group, backgroundRoleOf(set));
    switch (role) {
    case NormalBackground:
        return base;
    case AlternateBackground:
        // Only View takes its alternate colour from the palette; the other sets shift 5% towards
        // their text, which darkens a light background and lightens a dark one.
        return set == View ? palette.color(group, QPalette::AlternateBase) : mix(base, palette.color(group, foregroundRoleOf(set)), 0.05);
    case ActiveBackground:
        return mix(base, active, 0.3);
    case LinkBackground:
        return mix(base, palette.color(group, QPalette::Link), 0.3);
    case VisitedBackground:
        return mix(base, visited, 0.3);
    case NegativeBackground:
        return mix(base, negative, 0.3);
    case NeutralBackground:
        return mix(base, neutral, 0.3);
    case PositiveBackground:
        return mix(base, positive, 0.3);
    }
    return base;
}

QBrush VColorScheme::foreground(const QPalette &palette, QPalette::ColorGroup group, ColorSet set, ForegroundRole role)
{
    const QColor text = palette.color(group, foregroundRoleOf(set));
    const QColor base = palette.color(group, backgroundRoleOf(set));
    switch (role) {
    case NormalText:
        return text;
    case InactiveText:
        return mix(text, base, 0.4);
    case ActiveText:
        return mix(text, active, 0.7);
    case LinkText:
        return palette.color(group, QPalette::Link);
    case VisitedText:
        return palette.color(group, QPalette::LinkVisited);
    case NegativeText:
        return mix(text, negative, 0.8);
    case NeutralText:
        return mix(text, neutral, 0.8);
    case PositiveText:
        return mix(text, positive, 0.8);
    }
    return text;
}

VStatefulBrush::VStatefulBrush() = default;

// The role's type selects the constructor and so m_kind. Without it the stored int would be
// ambiguous: 1 is InactiveText, AlternateBackground or HoverColor.
VStatefulBrush::VStatefulBrush(VColorScheme::ColorSet set, VColorScheme::ForegroundRole role)
    : m_kind(Foreground)
    , m_set(set)
    , m_role(role)
{
}

VStatefulBrush::VStatefulBrush(VColorScheme::ColorSet set, VColorScheme::BackgroundRole role)
    : m_kind(Background)
    , m_set(set)
    , m_role(role)
{
}

VStatefulBrush::VStatefulBrush(VColorScheme::ColorSet set, VColorScheme::DecorationRole role)
    : m_kind(Decoration)
    , m_set(set)
    , m_role(role)
{
}

QBrush VStatefulBrush::brush(QPalette::ColorGroup group) const
{
    // The group is set on a copy, so the application palette stays as it is; the other overload
    // reads the group back through currentColorGroup().
    return brush([group] {
        QPalette palette = QGuiApplication::palette();
        palette.setCurrentColorGroup(group);
        return palette;
    }());
}

QBrush VStatefulBrush::brush(const QPalette &palette) const
{
    const QPalette::ColorGroup group = palette.currentColorGroup();
    switch (m_kind) {
    case Foreground:
        return VColorScheme::foreground(palette, group, m_set, VColorScheme::ForegroundRole(m_role));
    case Background:
        return VColorScheme::background(palette, group, m_set, VColorScheme::BackgroundRole(m_role));
    case Decoration:
        return VColorScheme(group, m_set).decoration(VColorScheme::DecorationRole(m_role));
    // A default-constructed object has no role and yields a brush that paints nothing.
    case None:
        break;
    }
    return QBrush();
}
