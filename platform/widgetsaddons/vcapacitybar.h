/*
    A bar that shows how full something is, with a text.
*/
#ifndef VCAPACITYBAR_H
#define VCAPACITYBAR_H

#include "vwidgetsaddons_export.h"

#include <QWidget>

class VWIDGETSADDONS_EXPORT VCapacityBar : public QWidget
{
    Q_OBJECT

public:
    enum DrawTextMode
    {
        /// The text over the bar.
        DrawTextInline = 0,
        /// The text below the bar.
        DrawTextOutline = 1,
    };
    Q_ENUM(DrawTextMode)

    explicit VCapacityBar(QWidget *parent = nullptr);
    explicit VCapacityBar(DrawTextMode drawTextMode, QWidget *parent = nullptr);

    /// 0 to 100; other values are clamped.
    void setValue(int value);
    int value() const;
    void setText(const QString &text);
    QString text() const;
    void setDrawTextMode(DrawTextMode mode);
    DrawTextMode drawTextMode() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_value = 0;
    QString m_text;
    DrawTextMode m_mode = DrawTextInline;
};

#endif
