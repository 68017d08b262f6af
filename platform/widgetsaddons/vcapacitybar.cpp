/*
 * Draws a fill level from 0 to 100 by handing a progress bar option to the current style, so it
 * looks native without being a QProgressBar. The setters store state and schedule a repaint. Those
 * that affect the space needed also announce new geometry, since minimumSizeHint() depends on text
 * and mode.
 */
#include "vcapacitybar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

VCapacityBar::VCapacityBar(QWidget *parent)
    : VCapacityBar(DrawTextInline, parent)
{
}

VCapacityBar::VCapacityBar(DrawTextMode drawTextMode, QWidget *parent)
    : QWidget(parent)
    , m_mode(drawTextMode)
{
    // There is no sizeHint() override, so the fixed height a layout gives comes from
    // minimumSizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VCapacityBar::setValue(int value)
{
    m_value = qBound(0, value, 100);
    update();
}

int VCapacityBar::value() const
{
    return m_value;
}

void VCapacityBar::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

QString VCapacityBar::text() const
{
    return m_text;
}

void VCapacityBar::setDrawTextMode(DrawTextMode mode)
{
    m_mode = mode;
    updateGeometry();
    update();
}

VCapacityBar::DrawTextMode VCapacityBar::drawTextMode() const
{
    return m_mode;
}

QSize VCapacityBar::minimumSizeHint() const
{
    const int bar = fontMetrics().height();
    const int width = fontMetrics().horizontalAdvance(m_text) + 2 * bar;
    // With a font height of 16, inline needs 24 pixels and outline 40.
    return QSize(width, m_mode == DrawTextOutline ? 2 * bar + bar / 2 : bar + bar / 2);
}

void VCapacityBar::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    // Must come first: it fills in the whole widget's rectangle, which outline mode then replaces.
    option.initFrom(this);
    option.minimum = 0;
    option.maximum = 100;
    option.progress = m_value;
    option.textVisible = m_mode == DrawTextInline;
    option.text = m_text;
    option.state |= QStyle::State_Horizontal;
    QRect textRect;
    if (m_mode == DrawTextOutline) {
        // At height 40 and font height 16, the text takes rows 24 to 39 and the bar the top 22,
        // leaving a gap of 2.
        const int barHeight = height() - fontMetrics().height();
        textRect = QRect(0, barHeight, width(), fontMetrics().height());
        option.rect = QRect(0, 0, width(), barHeight - 2);
    }
    painter.drawControl(QStyle::CE_ProgressBar, option);
    if (m_mode == DrawTextOutline) {
        painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), m_text, QPalette::WindowText);
    }
}
