/*
 * Stores the full text apart from the text QLabel displays, and computes the displayed one anew
 * whenever the text, the elide mode or the size changes.
 */
#include "vsqueezedtextlabel.h"

#include <QResizeEvent>

VSqueezedTextLabel::VSqueezedTextLabel(QWidget *parent)
    : VSqueezedTextLabel(QString(), parent)
{
}

VSqueezedTextLabel::VSqueezedTextLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(text);
}

QString VSqueezedTextLabel::fullText() const
{
    return m_fullText;
}

bool VSqueezedTextLabel::isSqueezed() const
{
    return QLabel::text() != m_fullText;
}

Qt::TextElideMode VSqueezedTextLabel::textElideMode() const
{
    return m_elideMode;
}

void VSqueezedTextLabel::setTextElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    squeeze();
}

QSize VSqueezedTextLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    // No minimum width, so a layout may make the label narrower than its text.
    hint.setWidth(-1);
    return hint;
}

QSize VSqueezedTextLabel::sizeHint() const
{
    // Measured on the full text; the shortened one would keep the label from asking for its room
    // back.
    const int width = fontMetrics().horizontalAdvance(m_fullText) + 2 * margin() + contentsMargins().left() + contentsMargins().right();
    return QSize(width, QLabel::sizeHint().height());
}

void VSqueezedTextLabel::setText(const QString &text)
{
    m_fullText = text;
    squeeze();
}

void VSqueezedTextLabel::clear()
{
    setText(QString());
}

void VSqueezedTextLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    squeeze();
}

void VSqueezedTextLabel::squeeze()
{
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(m_fullText, m_elideMode, qMax(room, 0));
    // The base class is named because this class's setText() would overwrite the full text and
    // call squeeze() again.
    QLabel::setText(shown);
    setToolTip(shown != m_fullText ? m_fullText : QString());
}
