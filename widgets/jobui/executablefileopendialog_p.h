/*
    The question whether an executable file is run or opened.
*/
#ifndef VEXA_EXECUTABLEFILEOPENDIALOG_P_H
#define VEXA_EXECUTABLEFILEOPENDIALOG_P_H

#include <QDialog>

class QCheckBox;

namespace Vexa {
class ExecutableFileOpenDialog : public QDialog
{
    Q_OBJECT

public:
    enum Mode
    {
        OpenOrExecute = 0,
        OnlyExecute = 1,
        OpenAsExecute = 2,
    };
    enum ReturnCode
    {
        OpenFile = 42,
        ExecuteFile = 43,
    };

    explicit ExecutableFileOpenDialog(Mode mode, QWidget *parent = nullptr);

    bool isDontAskAgainChecked() const;

private:
    QCheckBox *m_dontAskAgain;
};
} // namespace Vexa

#endif
