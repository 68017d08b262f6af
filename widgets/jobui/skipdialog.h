/*
    The question what to do about an item that could not be handled.
*/
#ifndef VEXA_SKIPDIALOG_H
#define VEXA_SKIPDIALOG_H

#include "renameskipenums.h"
#include "vexawidgets_export.h"

#include <QDialog>

namespace Vexa {
/**
 * Shows the job's error text and offers, by the option bits: retry, skip
 * and skip all (several items), replacing the characters the destination
 * cannot hold, and cancel. The answer, a Vexa::SkipDialog_Result, arrives
 * through QDialog::finished(int); Escape answers cancel (0).
 */
class VEXAWIDGETS_EXPORT SkipDialog : public QDialog
{
    Q_OBJECT

public:
    SkipDialog(QWidget *parent, Vexa::SkipDialog_Options options, const QString &errorText);
    ~SkipDialog() override;

private Q_SLOTS:
    void cancelPressed();
    void skipPressed();
    void autoSkipPressed();
    void retryPressed();
};
} // namespace Vexa

#endif
