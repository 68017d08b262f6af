/*
    The editor part of an editable list: which widget represents it and
    which line edit it types into.
*/
#ifndef VEDITLISTWIDGET_H
#define VEDITLISTWIDGET_H

#include "vwidgetsaddons_export.h"

#include <QtGlobal>

#include <memory>

QT_BEGIN_NAMESPACE
class QLineEdit;
class QWidget;
QT_END_NAMESPACE

/// Only its editor description is offered: widgets that can serve as a list's editor hand one out.
class VWIDGETSADDONS_EXPORT VEditListWidget
{
public:
    class VWIDGETSADDONS_EXPORT CustomEditor
    {
    public:
        CustomEditor();
        CustomEditor(QWidget *representationWidget, QLineEdit *lineEdit);
        CustomEditor(const CustomEditor &other);
        CustomEditor &operator=(const CustomEditor &other);
        virtual ~CustomEditor();

        void setRepresentationWidget(QWidget *representationWidget);
        void setLineEdit(QLineEdit *lineEdit);
        virtual QWidget *representationWidget() const;
        virtual QLineEdit *lineEdit() const;

    private:
        QWidget *m_representationWidget = nullptr;
        QLineEdit *m_lineEdit = nullptr;
    };

    VEditListWidget() = delete;
};

#endif
