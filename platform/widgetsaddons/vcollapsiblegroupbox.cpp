/*
 * Folds a group by limiting its own maximum height to that of a header button. Clicks and the
 * public slots all end in setExpanded(), which records the state, lets applyState() adjust arrow
 * and height, and then emits the signal. The header is not part of the layout, so resizeEvent()
 * places it by hand and childEvent() reserves room for it through the layout's top margin.
 */
#include "vcollapsiblegroupbox.h"

#include <QChildEvent>
#include <QLayout>
#include <QToolButton>

VCollapsibleGroupBox::VCollapsibleGroupBox(QWidget *parent)
    : QWidget(parent)
{
    m_header = new QToolButton(this);
    m_header->setObjectName(QStringLiteral("collapsibleGroupBoxToggle"));
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setAutoRaise(true);
    connect(m_header, &QToolButton::clicked, this, &VCollapsibleGroupBox::toggle);
    applyState();
}

void VCollapsibleGroupBox::setTitle(const QString &title)
{
    m_header->setText(title);
    updateGeometry();
}

QString VCollapsibleGroupBox::title() const
{
    return m_header->text();
}

void VCollapsibleGroupBox::setExpanded(bool expanded)
{
    // Returning early means expandedChanged() reports real changes only, so calling expand() twice
    // emits once.
    if (expanded == m_expanded) {
        return;
    }
    // Set before applyState(), which reads it, as do the size hints that are asked for afterwards.
    m_expanded = expanded;
    applyState();
    Q_EMIT expandedChanged();
}

bool VCollapsibleGroupBox::isExpanded() const
{
    return m_expanded;
}

QSize VCollapsibleGroupBox::minimumSizeHint() const
{
    QSize hint = m_header->sizeHint();
    // While folded, or without a layout, the header alone decides the size.
    if (m_expanded && layout()) {
        const QSize content = layout()->minimumSize();
        hint = QSize(qMax(hint.width(), content.width()), hint.height() + content.height());
    }
    return hint;
}

QSize VCollapsibleGroupBox::sizeHint() const
{
    QSize hint = m_header->sizeHint();
    if (m_expanded && layout()) {
        const QSize content = layout()->sizeHint();
        hint = QSize(qMax(hint.width(), content.width()), hint.height() + content.height());
    }
    return hint;
}

void VCollapsibleGroupBox::toggle()
{
    setExpanded(!m_expanded);
}

void VCollapsibleGroupBox::expand()
{
    setExpanded(true);
}

void VCollapsibleGroupBox::collapse()
{
    setExpanded(false);
}

void VCollapsibleGroupBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_header->setGeometry(0, 0, width(), m_header->sizeHint().height());
}

void VCollapsibleGroupBox::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->type() == QEvent::ChildAdded) {
        // The header itself arrives here during construction, before m_header is assigned; there
        // is no layout then, so the null pointer is not touched.
        if (layout()) {
            QMargins margins = layout()->contentsMargins();
            // The margin is only ever raised: with a header 24 high, a top margin of 9 becomes 24
            // and one of 30 stays.
            if (margins.top() < m_header->sizeHint().height()) {
                margins.setTop(m_header->sizeHint().height());
                layout()->setContentsMargins(margins);
            }
        }
    }
}

void VCollapsibleGroupBox::applyState()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_header->setArrowType(m_expanded ? Qt::DownArrow : (rtl ? Qt::LeftArrow : Qt::RightArrow));
    // Folded contents are cut off below the title rather than hidden, so
    // that the contents keep whatever visibility their owner gave them.
    setMaximumHeight(m_expanded ? QWIDGETSIZE_MAX : m_header->sizeHint().height());
    updateGeometry();
}
