/*
    The input for a file or folder location: an edit field with URL
    completion and a button that opens a file dialog.
*/
#ifndef VURLREQUESTER_H
#define VURLREQUESTER_H

#include "vexawidgets_export.h"
#include "vfile.h"

#include "veditlistwidget.h"

#include <QFileDialog>
#include <QUrl>
#include <QWidget>

#include <memory>

QT_BEGIN_NAMESPACE
class QPushButton;
QT_END_NAMESPACE
class VComboBox;
class VLineEdit;
class VUrlCompletion;
class VUrlRequesterPrivate;

/**
 * Text typed into the edit field is completed and turned into a URL
 * relative to startDir(); the button picks a location in the chooser that
 * mode() calls for (a file dialog, the folder chooser, or a menu asking
 * whether a file or a folder is wanted), and the current URL can be dragged
 * away from it.
 */
class VEXAWIDGETS_EXPORT VUrlRequester : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY textChanged USER true)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters)
    Q_PROPERTY(VFile::Modes mode READ mode WRITE setMode)
    Q_PROPERTY(QFileDialog::AcceptMode acceptMode READ acceptMode WRITE setAcceptMode)
    Q_PROPERTY(QString placeholderText READ placeholderText WRITE setPlaceholderText)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(Qt::WindowModality fileDialogModality READ fileDialogModality WRITE setFileDialogModality)

public:
    explicit VUrlRequester(QWidget *parent = nullptr);
    explicit VUrlRequester(const QUrl &url, QWidget *parent = nullptr);
    /// Uses @p editWidget when it is a VComboBox or a VLineEdit; any other widget only becomes a child.
    VUrlRequester(QWidget *editWidget, QWidget *parent);
    ~VUrlRequester() override;

    /// The typed text as a URL: "~" and variables expanded, relative text below startDir().
    QUrl url() const;
    QUrl startDir() const;
    QString text() const;

    void setMode(VFile::Modes mode);
    VFile::Modes mode() const;
    void setAcceptMode(QFileDialog::AcceptMode mode);
    QFileDialog::AcceptMode acceptMode() const;

    void setNameFilters(const QStringList &filters);
    /// Filters separated by ";;" or, without any ";;", by line breaks; an empty text clears them.
    void setNameFilter(const QString &filter);
    QStringList nameFilters() const;
    void setMimeTypeFilters(const QStringList &mimeTypes);
    QStringList mimeTypeFilters() const;

    /// The file dialog, made on first use; it belongs to the requester.
    virtual QFileDialog *fileDialog() const;

    VLineEdit *lineEdit() const;
    VComboBox *comboBox() const;
    QPushButton *button() const;
    VUrlCompletion *completionObject() const;
    const VEditListWidget::CustomEditor &customEditor();

    void setPlaceholderText(const QString &text);
    QString placeholderText() const;
    Qt::WindowModality fileDialogModality() const;
    void setFileDialogModality(Qt::WindowModality modality);

public Q_SLOTS:
    void setUrl(const QUrl &url);
    void setStartDir(const QUrl &startDir);
    void setText(const QString &text);
    void clear();

Q_SIGNALS:
    void textChanged(const QString &text);
    void textEdited(const QString &text);
    void returnPressed(const QString &text);
    void openFileDialog(VUrlRequester *requester);
    void urlSelected(const QUrl &url);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class VUrlRequesterPrivate;
    std::unique_ptr<VUrlRequesterPrivate> const d;
};

#endif
