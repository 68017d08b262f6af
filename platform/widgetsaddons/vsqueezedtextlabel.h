/*
    A one-line label that shortens its text to the room it has.
*/
#ifndef VSQUEEZEDTEXTLABEL_H
#define VSQUEEZEDTEXTLABEL_H

#include "vwidgetsaddons_export.h"

#include <QLabel>

/**
 * Keeps the full text and shows it elided (in the middle by default) when
 * the label is narrower; the full text is then the tool tip.
 */
class VWIDGETSADDONS_EXPORT VSqueezedTextLabel : public QLabel
{
    Q_OBJECT

public:
    explicit VSqueezedTextLabel(QWidget *parent = nullptr);
    explicit VSqueezedTextLabel(const QString &text, QWidget *parent = nullptr);

    QString fullText() const;
    bool isSqueezed() const;
    Qt::TextElideMode textElideMode() const;
    void setTextElideMode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

public Q_SLOTS:
    void setText(const QString &text);
    void clear();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void squeeze();

    QString m_fullText;
    Qt::TextElideMode m_elideMode = Qt::ElideMiddle;
};

#endif
