/*
    The question under which name and in which format pasted data is saved.
*/
#ifndef VEXA_PASTEDIALOG_H
#define VEXA_PASTEDIALOG_H

#include "vexawidgets_export.h"

#include <QDialog>

QT_BEGIN_NAMESPACE
class QComboBox;
class QLabel;
class QLineEdit;
QT_END_NAMESPACE

namespace Vexa {
/// Run modally by its caller, which reads enteredName() and formatIndex() once it was accepted.
class VEXAWIDGETS_EXPORT PasteDialog : public QDialog
{
    Q_OBJECT

public:
    PasteDialog(const QString &title, const QString &label, const QString &suggestedName, const QStringList &formats, QWidget *parent);
    ~PasteDialog() override;

    QString enteredName() const;
    int formatIndex() const;

private:
    QLabel *m_label = nullptr;
    QLineEdit *m_lineEdit = nullptr;
    QComboBox *m_comboBox = nullptr;
};
} // namespace Vexa

#endif
