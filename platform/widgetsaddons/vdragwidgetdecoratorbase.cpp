/*
 * Turns mouse events of the parent widget into a drag by filtering them. A left press records a
 * position, a release forgets it, and a move far enough away calls startDrag(), which runs
 * whatever dragObject() supplies. Events other than the move that starts the drag still reach the
 * widget, so its normal clicking goes on working.
 */
#include "vdragwidgetdecoratorbase.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QWidget>

VDragWidgetDecoratorBase::VDragWidgetDecoratorBase(QWidget *parent)
    : QObject(parent)
    , m_widget(parent)
{
    if (m_widget) {
        m_widget->installEventFilter(this);
    }
}

VDragWidgetDecoratorBase::~VDragWidgetDecoratorBase() = default;

bool VDragWidgetDecoratorBase::isDragEnabled() const
{
    return m_enabled;
}

void VDragWidgetDecoratorBase::setDragEnabled(bool enable)
{
    m_enabled = enable;
}

bool VDragWidgetDecoratorBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget || !m_enabled) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = true;
            m_pressPos = mouse->position().toPoint();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        break;
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The distance is the sum of both axes and must exceed the limit: with a limit of 10,
        // moving by 6 and 5 starts a drag, by 5 and 5 does not.
        if (m_pressed && (mouse->position().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance()) {
            // Cleared first because the drag runs its own event loop, and later moves must not
            // start a second one.
            m_pressed = false;
            startDrag();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

QWidget *VDragWidgetDecoratorBase::decoratedWidget() const
{
    return m_widget;
}

QDrag *VDragWidgetDecoratorBase::dragObject()
{
    return nullptr;
}

void VDragWidgetDecoratorBase::startDrag()
{
    if (QDrag *drag = dragObject()) {
        drag->exec(Qt::CopyAction);
    }
}
