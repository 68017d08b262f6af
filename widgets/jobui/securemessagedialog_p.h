/*
    The warning shown before an untrusted program is started.
*/
#ifndef VEXA_SECUREMESSAGEDIALOG_P_H
#define VEXA_SECUREMESSAGEDIALOG_P_H

#include <QDialog>

class QPlainTextEdit;

namespace Vexa {
class SecureMessageDialog : public QDialog
{
    Q_OBJECT

public:
    SecureMessageDialog(QWidget *parent, const QString &program);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPlainTextEdit *m_textEdit;
};
} // namespace Vexa

#endif
