/*
    A titled group whose contents fold away.
*/
#ifndef VCOLLAPSIBLEGROUPBOX_H
#define VCOLLAPSIBLEGROUPBOX_H

#include "vwidgetsaddons_export.h"

#include <QWidget>

QT_BEGIN_NAMESPACE
class QToolButton;
QT_END_NAMESPACE

/**
 * The title is a button with an arrow; pressing it (or toggle()) shows or
 * hides the contents, the widgets laid out in the group's layout. It starts
 * collapsed.
 */
class VWIDGETSADDONS_EXPORT VCollapsibleGroupBox : public QWidget
{
    Q_OBJECT

public:
    explicit VCollapsibleGroupBox(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setExpanded(bool expanded);
    bool isExpanded() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

public Q_SLOTS:
    void toggle();
    void expand();
    void collapse();

Q_SIGNALS:
    void expandedChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void applyState();

    QToolButton *m_header = nullptr;
    bool m_expanded = false;
};

#endif
