/*
    Lets a widget start a drag when it is pressed and moved.
*/
#ifndef VDRAGWIDGETDECORATORBASE_H
#define VDRAGWIDGETDECORATORBASE_H

#include "vwidgetsaddons_export.h"

#include <QObject>
#include <QPoint>

QT_BEGIN_NAMESPACE
class QDrag;
class QWidget;
QT_END_NAMESPACE

/**
 * Watches the widget it is made for (its parent): a press of the left
 * button followed by a move beyond the platform's drag distance starts
 * the drag that dragObject() makes. Derived classes say what is dragged.
 */
class VWIDGETSADDONS_EXPORT VDragWidgetDecoratorBase : public QObject
{
    Q_OBJECT

public:
    explicit VDragWidgetDecoratorBase(QWidget *parent = nullptr);
    ~VDragWidgetDecoratorBase() override;

    bool isDragEnabled() const;
    void setDragEnabled(bool enable);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *decoratedWidget() const;
    /// The drag to start, owned by the caller; null starts none. This base gives null.
    virtual QDrag *dragObject();
    /// Starts the drag of dragObject().
    virtual void startDrag();

private:
    QWidget *m_widget = nullptr;
    bool m_enabled = true;
    bool m_pressed = false;
    QPoint m_pressPos;
};

#endif
