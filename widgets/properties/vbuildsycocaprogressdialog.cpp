/*
    A busy dialog while the service database is rebuilt.
*/
#include "vbuildsycocaprogressdialog.h"

#include "vexawidgetsdebug_p.h"
#include "vi18n.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

class VBuildSycocaProgressDialogPrivate
{
public:
    explicit VBuildSycocaProgressDialogPrivate(VBuildSycocaProgressDialog *qq)
        : q(qq)
    {
    }
    VBuildSycocaProgressDialog *const q;
};

VBuildSycocaProgressDialog::VBuildSycocaProgressDialog(QWidget *parent, const QString &title, const QString &text)
    : QProgressDialog(parent)
    , d(std::make_unique<VBuildSycocaProgressDialogPrivate>(this))
{
    setObjectName(QStringLiteral("VBuildSycocaProgressDialog"));
    setWindowTitle(title);
    setModal(true);
    setLabelText(text);
    setRange(0, 0);
    setAutoClose(false);
    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    setCancelButton(buttonBox->button(QDialogButtonBox::Cancel));
}

VBuildSycocaProgressDialog::~VBuildSycocaProgressDialog() = default;

void VBuildSycocaProgressDialog::rebuildVSycoca(QWidget *parent)
{
    const QString tool = QStringLiteral("vbuildsycoca6");
    const QString exec = QStandardPaths::findExecutable(tool);
    if (exec.isEmpty()) {
        qCWarning(widgetsLogCategory) << "Could not find vbuildsycoca executable:" << tool;
        return;
    }
    // On the heap and guarded: the parent may go away while the dialog runs.
    QPointer<VBuildSycocaProgressDialog> dialog
        = new VBuildSycocaProgressDialog(parent, i18n("Updating System Configuration"), i18n("Updating system configuration…"));
    auto *process = new QProcess(dialog);
    connect(process, &QProcess::finished, dialog.data(), &QWidget::close);
    process->start(exec, QStringList(), QIODevice::ReadWrite);
    dialog->exec();

    // Cancelled (or the dialog went) while the tool still writes: let it
    // finish on its own instead of killing it, and never wait for it here.
    QPointer<QProcess> running(process);
    if (running && running->state() != QProcess::NotRunning) {
        running->setParent(QCoreApplication::instance());
        connect(running.data(), &QProcess::finished, running.data(), &QObject::deleteLater);
    }
    delete dialog.data();
}
