/*
    The dialog in which the user picks the application that opens some
    URLs or a MIME type, or types a command line instead.
*/
#ifndef VOPENWITHDIALOG_H
#define VOPENWITHDIALOG_H

#include "vexawidgets_export.h"
#include "vservice.h"

#include <QDialog>
#include <QList>
#include <QUrl>

#include <memory>

class VOpenWithDialogPrivate;

/**
 * Shows the application menu as a tree that filters itself while the user
 * types. Accepting hands the choice to Vexa::OpenWith::accept, which makes
 * or finds the application (read back with service()) and, with
 * "remember", records it for the MIME type. A refused choice keeps the
 * dialog open with an error box.
 */
class VEXAWIDGETS_EXPORT VOpenWithDialog : public QDialog
{
    Q_OBJECT

public:
    VOpenWithDialog(const QList<QUrl> &urls, QWidget *parent = nullptr);
    VOpenWithDialog(const QList<QUrl> &urls, const QString &text, const QString &value, QWidget *parent = nullptr);
    VOpenWithDialog(const QList<QUrl> &urls, const QString &mimeType, const QString &text, const QString &value, QWidget *parent = nullptr);
    VOpenWithDialog(const QString &mimeType, const QString &value, QWidget *parent = nullptr);
    explicit VOpenWithDialog(QWidget *parent = nullptr);
    ~VOpenWithDialog() override;

    QString text() const;
    void hideNoCloseOnExit();
    void hideRunInTerminal();
    /// The application the last successful acceptance produced; null before.
    VService::Ptr service() const;
    void setSaveNewApplications(bool b);

public Q_SLOTS:
    void accept() override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    friend class VOpenWithDialogPrivate;
    std::unique_ptr<VOpenWithDialogPrivate> const d;
};

#endif
