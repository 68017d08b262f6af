/*
    The requester's button, from which the current URL can be dragged.
*/
#ifndef VURLDRAGPUSHBUTTON_P_H
#define VURLDRAGPUSHBUTTON_P_H

#include "vdragwidgetdecoratorbase.h"

#include <QList>
#include <QPushButton>
#include <QUrl>

/* Offers the URLs last stored with setDragUrls() for dragging. The nested decorator keeps a
   pointer back to the button, and its dragObject() reads dragUrls() only when called, so the list
   must be up to date before a drag begins. */
class VUrlDragPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit VUrlDragPushButton(QWidget *parent);
    ~VUrlDragPushButton() override;

    void setDragUrls(const QList<QUrl> &urls);
    QList<QUrl> dragUrls() const;

    class DragDecorator : public VDragWidgetDecoratorBase
    {
    public:
        explicit DragDecorator(VUrlDragPushButton *button);
        ~DragDecorator() override;

    protected:
        QDrag *dragObject() override;

    private:
        VUrlDragPushButton *const m_button;
    };

private:
    QList<QUrl> m_dragUrls;
};

#endif
