/*
 * Draws the line with the frame of QFrame and keeps no orientation of its own: the frame style is
 * the only record of it.
 */
#include "vseparator.h"

VSeparator::VSeparator(QWidget *parent, Qt::WindowFlags flags)
    : VSeparator(Qt::Horizontal, parent, flags)
{
}

VSeparator::VSeparator(Qt::Orientation orientation, QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
    setLineWidth(1);
    setMidLineWidth(0);
    setOrientation(orientation);
}

Qt::Orientation VSeparator::orientation() const
{
    // The whole mask is compared because HLine (4) shares a bit with VLine (5): 4 & 5 is 4, not
    // zero.
    return (frameStyle() & VLine) == VLine ? Qt::Vertical : Qt::Horizontal;
}

void VSeparator::setOrientation(Qt::Orientation orientation)
{
    setFrameStyle((orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine) | QFrame::Sunken);
}
