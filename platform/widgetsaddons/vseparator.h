/*
    A line between groups of widgets.
*/
#ifndef VSEPARATOR_H
#define VSEPARATOR_H

#include "vwidgetsaddons_export.h"

#include <QFrame>

/* A sunken frame line, horizontal unless told otherwise. The orientation is stored in the frame
   style, so changing the style directly can also change what orientation() returns. */
class VWIDGETSADDONS_EXPORT VSeparator : public QFrame
{
    Q_OBJECT

public:
    explicit VSeparator(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit VSeparator(Qt::Orientation orientation, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    Qt::Orientation orientation() const;
    void setOrientation(Qt::Orientation orientation);
};

#endif
