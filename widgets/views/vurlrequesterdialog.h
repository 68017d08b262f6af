/*
    A small dialog that asks for one location.
*/
#ifndef VURLREQUESTERDIALOG_H
#define VURLREQUESTERDIALOG_H

#include "vexawidgets_export.h"

#include <QDialog>
#include <QUrl>

#include <memory>

class VUrlRequester;
class VUrlRequesterDialogPrivate;

/// A label, a URL requester and OK/Cancel; OK is enabled while the location is not blank.
class VEXAWIDGETS_EXPORT VUrlRequesterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VUrlRequesterDialog(const QUrl &url, QWidget *parent = nullptr);
    VUrlRequesterDialog(const QUrl &url, const QString &text, QWidget *parent);
    ~VUrlRequesterDialog() override;

    /// The chosen URL once accepted, otherwise an empty URL.
    QUrl selectedUrl() const;
    VUrlRequester *urlRequester();

    /// Asks for a location (titled @p title, or "Open"); a chosen one is recorded as a recent document.
    static QUrl getUrl(const QUrl &url = QUrl(), QWidget *parent = nullptr, const QString &title = QString());

private:
    std::unique_ptr<VUrlRequesterDialogPrivate> const d;
};

#endif
