/*
 * Joins an edit field and a button into one widget for entering a URL. The field's text is the
 * only stored value: url() expands it and resolves it against startDir at each call, and setUrl()
 * merely writes display text. Pressing the button refreshes its drag URL; clicking it runs
 * openFileDialog(), which either asks for a folder directly or shows a lazily built QFileDialog
 * whose accepted signal leads back through setUrl() to urlSelected. The constructors must choose
 * the edit widget before init() runs, because init() wires signals and completion to whichever one
 * is set.
 */
#include "vurlrequester.h"

#include "vurlcompletion.h"
#include "vurldragpushbutton_p.h"

#include "vcombobox.h"
#include "vi18n.h"
#include "vlineedit.h"

#include "vprotocolmanager.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

// VUrlDragPushButton

VUrlDragPushButton::VUrlDragPushButton(QWidget *parent)
    : QPushButton(parent)
{
    new DragDecorator(this);
}

VUrlDragPushButton::~VUrlDragPushButton() = default;

void VUrlDragPushButton::setDragUrls(const QList<QUrl> &urls)
{
    m_dragUrls = urls;
}

QList<QUrl> VUrlDragPushButton::dragUrls() const
{
    return m_dragUrls;
}

VUrlDragPushButton::DragDecorator::DragDecorator(VUrlDragPushButton *button)
    : VDragWidgetDecoratorBase(button)
    , m_button(button)
{
}

VUrlDragPushButton::DragDecorator::~DragDecorator() = default;

QDrag *VUrlDragPushButton::DragDecorator::dragObject()
{
    const QList<QUrl> urls = m_button->dragUrls();
    // The list stays empty until a press has run updateDragUrl() or a caller has set one; without
    // URLs no QDrag is made.
    if (urls.isEmpty()) {
        return nullptr;
    }
    auto *drag = new QDrag(m_button);
    auto *mime = new QMimeData;
    mime->setUrls(urls);
    // The drag takes ownership of the mime data, so it is not deleted here.
    drag->setMimeData(mime);
    return drag;
}

// VUrlRequesterPrivate

class VUrlRequesterPrivate
{
public:
    explicit VUrlRequesterPrivate(VUrlRequester *parent)
        : q(parent)
    {
    }

    ~VUrlRequesterPrivate()
    {
        // The completion is created without a parent, so it has to be deleted by hand.
        delete completion;
        // The dialog is a child of the window, which may have gone first.
        delete fileDialogObject.data();
    }

    void init();
    // After init() exactly one of comboBox and lineEdit is set, so this is not null from then on.
    QWidget *editWidget() const
    {
        return comboBox ? static_cast<QWidget *>(comboBox) : static_cast<QWidget *>(lineEdit);
    }
    QUrl url() const;
    void updateDragUrl();
    void openFileDialog();
    void showFileDialog();
    void fileDialogAccepted();
    static void applyFileMode(QFileDialog *dialog, VFile::Modes mode, QFileDialog::AcceptMode acceptMode);

    // Base for relative text and the folder the dialogs open in when the field holds no absolute
    // URL. Changes must also go to the completion's setDir(), or completed names and url() would
    // refer to different folders.
    QUrl startDir;
    // Once true, an accepted file no longer moves startDir to its own folder.
    bool startDirSetByCaller = false;
    // Set after the first choice in the file-or-directory menu. That choice overwrites mode with a
    // single kind, so this flag is what makes the menu appear again on the next click.
    bool modeFromMenu = false;
    VUrlRequester *const q;
    VLineEdit *lineEdit = nullptr;
    VComboBox *comboBox = nullptr;
    VFile::Modes mode = VFile::File | VFile::ExistingOnly | VFile::LocalOnly;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QStringList nameFilters;
    QStringList mimeTypeFilters;
    VEditListWidget::CustomEditor customEditorObject;
    VUrlDragPushButton *button = nullptr;
    // Child of the requester's window, so that it stays over it; the requester
    // deletes it unless the window already did.
    QPointer<QFileDialog> fileDialogObject;
    VUrlCompletion *completion = nullptr;
    Qt::WindowModality fileDialogModality = Qt::ApplicationModal;
};

void VUrlRequesterPrivate::init()
{
    fileDialogObject = nullptr;
    fileDialogModality = Qt::ApplicationModal;
    // Reached with neither set when no edit widget was passed in, or one that is neither a
    // VComboBox nor a VLineEdit; a line edit is made then.
    if (!comboBox && !lineEdit) {
        lineEdit = new VLineEdit(q);
        lineEdit->setClearButtonEnabled(true);
    }
    QWidget *widget = editWidget();
    widget->setObjectName(comboBox ? QStringLiteral("urlComboBox") : QStringLiteral("urlEdit"));

    auto *layout = new QHBoxLayout(q);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(-1);
    layout->addWidget(widget);

    button = new VUrlDragPushButton(q);
    button->setObjectName(QStringLiteral("fileDialogButton"));
    button->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    button->setToolTip(i18n("Open file dialog"));
    // The larger of the two height hints makes the button square and no shorter than the field's
    // hint: hints of 24 and 30 give 30 by 30.
    const int side = std::max(button->sizeHint().height(), widget->sizeHint().height());
    button->setFixedSize(side, side);
    layout->addWidget(button);
    // pressed is emitted before clicked and before the mouse can move far enough for a drag, so
    // the drag URL matches the text at the moment of the press.
    QObject::connect(button, &QPushButton::pressed, q, [this] { updateDragUrl(); });
    QObject::connect(button, &QPushButton::clicked, q, [this] { openFileDialog(); });

    // Focus goes to the edit widget through the proxy, so eventFilter() is needed to pass the
    // focus events on to the requester.
    widget->installEventFilter(q);
    q->setFocusProxy(widget);
    q->setFocusPolicy(Qt::StrongFocus);

    if (comboBox) {
        QObject::connect(comboBox, &QComboBox::currentTextChanged, q, &VUrlRequester::textChanged);
        QObject::connect(comboBox, &QComboBox::editTextChanged, q, &VUrlRequester::textEdited);
        QObject::connect(comboBox, &VComboBox::returnPressed, q, &VUrlRequester::returnPressed);
    } else {
        QObject::connect(lineEdit, &QLineEdit::textChanged, q, &VUrlRequester::textChanged);
        QObject::connect(lineEdit, &QLineEdit::textEdited, q, &VUrlRequester::textEdited);
        QObject::connect(lineEdit, &QLineEdit::returnPressed, q, [this] { Q_EMIT q->returnPressed(QString()); });
        QObject::connect(lineEdit, &VLineEdit::returnKeyPressed, q, &VUrlRequester::returnPressed);
    }

    startDir = QUrl::fromLocalFile(QDir::currentPath());
    startDirSetByCaller = false;
    completion = new VUrlCompletion();
    completion->setDir(startDir);
    if (comboBox) {
        comboBox->setCompletionObject(completion, true);
    } else {
        lineEdit->setCompletionObject(completion, true);
    }

    // Made as the other choosers make it, but not added to any widget: the
    // key sequence reaches it only where an application adds it.
    auto *openAction = new QAction(q);
    openAction->setShortcut(QKeySequence::Open);
    QObject::connect(openAction, &QAction::triggered, q, [this] { openFileDialog(); });
}

QUrl VUrlRequesterPrivate::url() const
{
    const QString text = q->text();
    VCompletion *object = comboBox ? comboBox->completionObject() : lineEdit->completionObject();
    // The field may carry another completion object by now; only a VUrlCompletion can expand "~"
    // and variables, otherwise the text is used as typed.
    auto *urlCompletion = qobject_cast<VUrlCompletion *>(object);
    const QString enteredPath = urlCompletion ? urlCompletion->replacedPath(text) : text;
    // QDir counts paths starting with ":" as absolute because they name Qt resources, so they need
    // their own test to reach the URL parser. A full URL also passes as a relative path here,
    // having no leading slash.
    if (enteredPath.startsWith(QLatin1Char(':')) || QDir::isRelativePath(enteredPath)) {
        const QUrl parsed(enteredPath, QUrl::TolerantMode);
        if (parsed.isRelative() && !text.isEmpty()) {
            QUrl result = startDir;
            QString path = result.path(QUrl::FullyDecoded);
            // A startDir without a path leaves the entered path alone, with no slash put in front
            // of it.
            if (path.isEmpty()) {
                path = enteredPath;
            } else {
                if (!path.endsWith(QLatin1Char('/'))) {
                    path.append(QLatin1Char('/'));
                }
                path.append(enteredPath);
            }
            // Decoded mode takes the characters literally: a file called "a#b" keeps its "#" in
            // the path instead of losing "b" to a fragment.
            result.setPath(path, QUrl::DecodedMode);
            return result;
        }
        return parsed;
    }
    return QUrl::fromLocalFile(enteredPath);
}

void VUrlRequesterPrivate::updateDragUrl()
{
    QUrl url = q->url();
    if (url.isRelative()) {
        // The trailing slash matters, because resolved() replaces whatever follows the last slash:
        // "a" against /home/u would give /home/a, against /home/u/ it gives /home/u/a.
        url = QUrl::fromLocalFile(QDir::currentPath() + QLatin1Char('/')).resolved(url);
    }
    button->setDragUrls({ url });
}

// The order of the tests decides when several flags are set: Directory wins over Files, and Files
// over File. Without ExistingOnly a file name need not exist yet, so the mode falls through to
// AnyFile. Directory together with File selects the Directory mode but leaves ShowDirsOnly off, so
// files remain visible.
void VUrlRequesterPrivate::applyFileMode(QFileDialog *dialog, VFile::Modes mode, QFileDialog::AcceptMode acceptMode)
{
    if (mode & VFile::Directory) {
        dialog->setFileMode(QFileDialog::Directory);
    } else if ((mode & VFile::Files) && (mode & VFile::ExistingOnly)) {
        dialog->setFileMode(QFileDialog::ExistingFiles);
    } else if ((mode & VFile::File) && (mode & VFile::ExistingOnly)) {
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog->setFileMode(QFileDialog::AnyFile);
    }
    dialog->setAcceptMode(acceptMode);
    dialog->setOption(QFileDialog::ShowDirsOnly, (mode & VFile::Directory) && !(mode & (VFile::File | VFile::Files)));
}

void VUrlRequesterPrivate::openFileDialog()
{
    // A non-modal dialog may still be open from an earlier click; it is brought forward instead of
    // being set up again.
    if (fileDialogObject && fileDialogObject->isVisible()) {
        fileDialogObject->raise();
        fileDialogObject->activateWindow();
        return;
    }
    const bool directoryMode = (mode & VFile::Directory) && !(mode & VFile::File);
    const bool directoryDialog
        = fileDialogObject && fileDialogObject->fileMode() == QFileDialog::Directory && fileDialogObject->testOption(QFileDialog::ShowDirsOnly);
    // Folder-only requests use Qt's static dialog, so neither the openFileDialog signal nor
    // fileDialogAccepted() takes part. A caller that configured the dialog object for folders only
    // gets the same path. After a menu choice it is skipped, since the menu has to come first.
    if (!modeFromMenu && (directoryMode || directoryDialog)) {
        const QUrl current = q->url();
        const QUrl openUrl = (current.isEmpty() || current.isRelative()) ? startDir : current;
        const QStringList schemes = (mode & VFile::LocalOnly) ? QStringList { QStringLiteral("file") } : QStringList();
        // The dialog runs its own event loop, in which the requester can be deleted; no member may
        // be touched until the guard has been checked.
        QPointer<VUrlRequester> guard(q);
        const QUrl chosen = QFileDialog::getExistingDirectoryUrl(q, QString(), openUrl, QFileDialog::ShowDirsOnly, schemes);
        if (!guard) {
            return;
        }
        if (chosen.isValid()) {
            q->setUrl(chosen);
            Q_EMIT q->urlSelected(q->url());
        }
        return;
    }

    QPointer<VUrlRequester> guard(q);
    // Emitted before mode is examined and the dialog is shown, so a slot can still adjust the
    // requester or its fileDialog(). A slot may also delete the requester, hence the guard.
    Q_EMIT q->openFileDialog(q);
    if (!guard) {
        return;
    }
    if (((mode & VFile::File) && (mode & VFile::Directory)) || modeFromMenu) {
        QMenu menu;
        menu.setObjectName(QStringLiteral("fileOrDirectoryMenu"));
        QAction *fileAction = menu.addAction(QIcon::fromTheme(QStringLiteral("document-new")), i18n("File"));
        fileAction->setObjectName(QStringLiteral("fileAction"));
        QAction *dirAction = menu.addAction(QIcon::fromTheme(QStringLiteral("folder-new")), i18n("Directory"));
        dirAction->setObjectName(QStringLiteral("directoryAction"));
        QAction *chosen = menu.exec(q->mapToGlobal(QPoint(q->width(), q->height())));
        if (!guard || !chosen) {
            return;
        }
        // With File and Directory both set, picking "File" leaves just VFile::File. ExistingOnly
        // is dropped as well, so applyFileMode() selects AnyFile.
        mode = chosen == fileAction ? VFile::Modes(VFile::File) : VFile::Modes(VFile::Directory);
        // fileDialog() may return a dialog made earlier for File and Directory together. Its
        // Directory mode still fits after picking "Directory", so it is kept, and this call is
        // what turns ShowDirsOnly on.
        applyFileMode(q->fileDialog(), mode, acceptMode);
        modeFromMenu = true;
        showFileDialog();
        return;
    }
    showFileDialog();
}

void VUrlRequesterPrivate::showFileDialog()
{
    QFileDialog *dialog = q->fileDialog();
    const QUrl current = q->url();
    if (current.isEmpty() || current.isRelative()) {
        dialog->setDirectoryUrl(startDir);
    } else if (VProtocolManager::supportsListing(current)) {
        dialog->selectUrl(current);
    }
    dialog->setAcceptMode(acceptMode);
    if (dialog->windowModality() != fileDialogModality) {
        dialog->setWindowModality(fileDialogModality);
    }
    // show() returns at once while exec() blocks until the dialog closes; in both cases the result
    // arrives through the accepted signal. Nothing follows exec(), whose event loop may outlive
    // the requester.
    if (fileDialogModality == Qt::NonModal) {
        dialog->show();
    } else {
        dialog->exec();
    }
}

void VUrlRequesterPrivate::fileDialogAccepted()
{
    if (!fileDialogObject) {
        return;
    }
    const QList<QUrl> urls = fileDialogObject->selectedUrls();
    if (urls.isEmpty()) {
        return;
    }
    // Only the first URL is used, even if the dialog allowed several to be selected.
    const QUrl newUrl = urls.first();
    if (!newUrl.isValid()) {
        return;
    }
    q->setUrl(newUrl);
    // The signal carries the URL read back from the field, so receivers get the same value that
    // url() returns.
    Q_EMIT q->urlSelected(q->url());
    // Later dialogs and relative names follow the last local choice: after /home/u/a.txt the start
    // folder is /home/u/. A folder given to setStartDir() stays fixed.
    if (newUrl.isLocalFile() && !startDirSetByCaller) {
        startDir = newUrl.adjusted(QUrl::RemoveFilename);
        completion->setDir(startDir);
    }
}

// VUrlRequester

VUrlRequester::VUrlRequester(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<VUrlRequesterPrivate>(this))
{
    d->init();
}

// Delegates first, so init() has created the field before setUrl() writes to it.
VUrlRequester::VUrlRequester(const QUrl &url, QWidget *parent)
    : VUrlRequester(parent)
{
    setUrl(url);
}

VUrlRequester::VUrlRequester(QWidget *editWidget, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<VUrlRequesterPrivate>(this))
{
    if (editWidget) {
        editWidget->setParent(this);
        d->comboBox = qobject_cast<VComboBox *>(editWidget);
        if (!d->comboBox) {
            d->lineEdit = qobject_cast<VLineEdit *>(editWidget);
            if (d->lineEdit) {
                d->lineEdit->setClearButtonEnabled(true);
            }
        }
    }
    d->init();
}

VUrlRequester::~VUrlRequester()
{
    // The edit widget is a child and outlives d, which eventFilter() dereferences; the filter is
    // therefore removed while d still exists.
    d->editWidget()->removeEventFilter(this);
}

void VUrlRequester::setUrl(const QUrl &url)
{
    setText(url.toDisplayString(QUrl::PreferLocalFile));
}

QUrl VUrlRequester::url() const
{
    return d->url();
}

void VUrlRequester::setText(const QString &text)
{
    if (d->lineEdit) {
        d->lineEdit->setText(text);
    } else if (d->comboBox->isEditable()) {
        d->comboBox->setEditText(text);
    } else {
        // A combo box that is not editable can only show one of its rows, so unknown text is
        // appended as a new row and selected. Setting the same text again finds that row and adds
        // no duplicate.
        int row = d->comboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (row < 0) {
            d->comboBox->addItem(text);
            row = d->comboBox->count() - 1;
        }
        d->comboBox->setCurrentIndex(row);
    }
}

QString VUrlRequester::text() const
{
    return d->comboBox ? d->comboBox->currentText() : d->lineEdit->text();
}

void VUrlRequester::clear()
{
    setText(QString());
}

void VUrlRequester::setStartDir(const QUrl &startDir)
{
    d->startDir = startDir;
    d->startDirSetByCaller = true;
    d->completion->setDir(startDir);
}

QUrl VUrlRequester::startDir() const
{
    return d->startDir;
}

void VUrlRequester::setMode(VFile::Modes mode)
{
    d->mode = mode;
    if ((mode & VFile::Directory) && !(mode & VFile::File)) {
        d->completion->setMode(VUrlCompletion::DirectoryNames);
    }
    if (d->fileDialogObject) {
        // Keeps an existing dialog in step with the new mode, so that fileDialog() can go on using
        // it instead of replacing it.
        VUrlRequesterPrivate::applyFileMode(d->fileDialogObject, mode, d->acceptMode);
    }
}

VFile::Modes VUrlRequester::mode() const
{
    return d->mode;
}

void VUrlRequester::setAcceptMode(QFileDialog::AcceptMode mode)
{
    d->acceptMode = mode;
    if (d->fileDialogObject) {
        VUrlRequesterPrivate::applyFileMode(d->fileDialogObject, d->mode, mode);
    }
}

QFileDialog::AcceptMode VUrlRequester::acceptMode() const
{
    return d->acceptMode;
}

void VUrlRequester::setNameFilters(const QStringList &filters)
{
    d->nameFilters = filters;
    if (d->fileDialogObject) {
        d->fileDialogObject->setNameFilters(filters);
    }
}

void VUrlRequester::setNameFilter(const QString &filter)
{
    // Splitting an empty string would yield a list with one empty filter, so it is turned into an
    // empty list here. Otherwise "*.cpp;;*.h" becomes two filters, and without ";;" each line is
    // one.
    if (filter.isEmpty()) {
        setNameFilters(QStringList());
    } else if (filter.contains(QLatin1String(";;"))) {
        setNameFilters(filter.split(QStringLiteral(";;")));
    } else {
        setNameFilters(filter.split(QLatin1Char('\n')));
    }
}

QStringList VUrlRequester::nameFilters() const
{
    return d->nameFilters;
}

void VUrlRequester::setMimeTypeFilters(const QStringList &mimeTypes)
{
    d->mimeTypeFilters = mimeTypes;
    if (d->fileDialogObject) {
        d->fileDialogObject->setMimeTypeFilters(mimeTypes);
    }
    d->completion->setMimeTypeFilters(mimeTypes);
}

QStringList VUrlRequester::mimeTypeFilters() const
{
    return d->mimeTypeFilters;
}

// Creates the dialog on first use and returns the same one while it fits the mode. Callers should
// not keep the pointer: a later call may replace the dialog, and the window it belongs to may
// delete it.
QFileDialog *VUrlRequester::fileDialog() const
{
    if (QFileDialog *dialog = d->fileDialogObject) {
        const bool directoryDialog = dialog->fileMode() == QFileDialog::Directory;
        // setMode() updates the dialog itself, so a mismatch arises when openFileDialog() has just
        // taken a mode from the menu or the dialog was changed from outside. Deleting it clears
        // the QPointer, which makes the block below build a new one.
        if (directoryDialog != bool(d->mode & VFile::Directory)) {
            delete dialog;
        }
    }
    if (!d->fileDialogObject) {
        auto *dialog = new QFileDialog(window(), windowTitle());
        dialog->setObjectName(QStringLiteral("fileDialog"));
        // MIME type filters take precedence if both kinds were set before the dialog existed.
        if (!d->mimeTypeFilters.isEmpty()) {
            dialog->setMimeTypeFilters(d->mimeTypeFilters);
        } else {
            dialog->setNameFilters(d->nameFilters);
        }
        VUrlRequesterPrivate::applyFileMode(dialog, d->mode, d->acceptMode);
        dialog->setWindowModality(d->fileDialogModality);
        VUrlRequesterPrivate *priv = d.get();
        // The raw pointer stays valid for the connection because the private object deletes the
        // dialog in its own destructor.
        connect(dialog, &QDialog::accepted, dialog, [priv] { priv->fileDialogAccepted(); });
        d->fileDialogObject = dialog;
    }
    return d->fileDialogObject;
}

VLineEdit *VUrlRequester::lineEdit() const
{
    return d->lineEdit;
}

VComboBox *VUrlRequester::comboBox() const
{
    return d->comboBox;
}

QPushButton *VUrlRequester::button() const
{
    return d->button;
}

VUrlCompletion *VUrlRequester::completionObject() const
{
    return d->completion;
}

const VEditListWidget::CustomEditor &VUrlRequester::customEditor()
{
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    VLineEdit *edit = d->lineEdit;
    if (!edit && d->comboBox) {
        // Stays null for a combo box that is not editable, or whose line edit is not a VLineEdit.
        edit = qobject_cast<VLineEdit *>(d->comboBox->lineEdit());
    }
    d->customEditorObject.setRepresentationWidget(this);
    d->customEditorObject.setLineEdit(edit);
    return d->customEditorObject;
}

void VUrlRequester::setPlaceholderText(const QString &text)
{
    if (d->lineEdit) {
        d->lineEdit->setPlaceholderText(text);
    }
}

QString VUrlRequester::placeholderText() const
{
    return d->lineEdit ? d->lineEdit->placeholderText() : QString();
}

Qt::WindowModality VUrlRequester::fileDialogModality() const
{
    return d->fileDialogModality;
}

void VUrlRequester::setFileDialogModality(Qt::WindowModality modality)
{
    // Only stored here; showFileDialog() applies it the next time the dialog is shown.
    d->fileDialogModality = modality;
}

void VUrlRequester::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange && d->fileDialogObject) {
        d->fileDialogObject->setWindowTitle(windowTitle());
    }
    QWidget::changeEvent(event);
}

bool VUrlRequester::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->editWidget() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Lets the requester receive the focus changes of its field as its own. The event is not
        // consumed by this, so the field still handles it.
        QApplication::sendEvent(this, event);
    }
    return QWidget::eventFilter(watched, event);
}
