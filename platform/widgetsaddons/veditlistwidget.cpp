/*
 * Pairs the widget that stands for an editor with the line edit inside it. Both pointers are
 * borrowed: the destructor deletes neither, and copies refer to the same widgets. Either may be
 * null, as after default construction. The getters are virtual, so a subclass can supply its
 * widgets itself.
 */
#include "veditlistwidget.h"

VEditListWidget::CustomEditor::CustomEditor() = default;

VEditListWidget::CustomEditor::CustomEditor(QWidget *representationWidget, QLineEdit *lineEdit)
    : m_representationWidget(representationWidget)
    , m_lineEdit(lineEdit)
{
}

VEditListWidget::CustomEditor::CustomEditor(const CustomEditor &other) = default;
VEditListWidget::CustomEditor &VEditListWidget::CustomEditor::operator=(const CustomEditor &other) = default;
VEditListWidget::CustomEditor::~CustomEditor() = default;

void VEditListWidget::CustomEditor::setRepresentationWidget(QWidget *representationWidget)
{
    m_representationWidget = representationWidget;
}

void VEditListWidget::CustomEditor::setLineEdit(QLineEdit *lineEdit)
{
    m_lineEdit = lineEdit;
}

QWidget *VEditListWidget::CustomEditor::representationWidget() const
{
    return m_representationWidget;
}

QLineEdit *VEditListWidget::CustomEditor::lineEdit() const
{
    return m_lineEdit;
}
