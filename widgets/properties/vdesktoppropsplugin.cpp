/*
    The Application page of the properties dialog, for application entries.
*/
#include "vdesktoppropsplugin_p.h"

#include "filecomparison_p.h"
#include "gpudetection.h"
#include "vauthorized.h"
#include "vbuildsycocaprogressdialog.h"
#include "vcompletion.h"
#include "vconfiggroup.h"
#include "vdesktopfile.h"
#include "vfile.h"
#include "vfileitem.h"
#include "vfilepropsplugin_p.h"
#include "vi18n.h"
#include "vlineedit.h"
#include "vmessagebox.h"
#include "vmimetypechooser.h"
#include "vpropertiesdialog.h"
#include "vpropertiesdialog_p.h"
#include "vseparator.h"
#include "vsharedconfig.h"
#include "vshell.h"
#include "vurlrequester.h"
#include "vuser.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace BrenvoPrivate;

namespace {
// Sets the object name and hands the same pointer back with its own type, so a widget can be
// created, named and stored in one expression.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

/// The form of the page.
class VPropertiesDesktopBase
{
public:
    // Builds the whole form inside page. The widgets are children of page and go with it; this
    // class only keeps plain pointers, which stay null until this has run, so it must be called
    // before a member is used.
    void setupUi(QWidget *page)
    {
        page->setObjectName(QStringLiteral("VPropertiesDesktopBase"));
        page->resize(365, 415);
        auto *vbox = new QVBoxLayout(page);
        vbox->setContentsMargins(0, 0, 0, 0);
        auto *form = new QFormLayout;
        vbox->addLayout(form);
        // Adds one labelled line to the form. field is what the layout places, buddy is what the
        // label's shortcut focuses and what gets the help. They differ for the program line, where
        // field is the container holding the edit and the Browse button and buddy is the edit
        // alone.
        const auto row = [&](const char *labelName, const QString &text, QWidget *field, QWidget *buddy, const QString &help) {
            auto *label = named(new QLabel(text, page), labelName);
            label->setBuddy(buddy);
            if (!help.isEmpty()) {
                label->setWhatsThis(help);
                buddy->setWhatsThis(help);
            }
            form->addRow(label, field);
        };
        nameEdit = named(new QLineEdit(page), "nameEdit");
        row("nameLabel", i18n("&Name:"), nameEdit, nameEdit,
            i18n("Type the name you want to give to this application here. This application will appear under this name in the applications menu and "
                 "in the panel."));
        genNameEdit = named(new QLineEdit(page), "genNameEdit");
        row("textLabel2", i18n("&Description:"), genNameEdit, genNameEdit,
            i18n("Type the description of this application, based on its use, here. Examples: a dial up application (VPPP) would be \"Dial up "
                 "tool\"."));
        commentEdit = named(new QLineEdit(page), "commentEdit");
        row("textLabel3", i18n("Comm&ent:"), commentEdit, commentEdit, i18n("Type any comment you think is useful here."));
        envarsEdit = named(new QLineEdit(page), "envarsEdit");
        row("labelenvvars", i18n("Environment Variables:"), envarsEdit, envarsEdit, QString());
        auto *programRow = new QWidget(page);
        auto *programLayout = new QHBoxLayout(programRow);
        programLayout->setContentsMargins(0, 0, 0, 0);
        programEdit = named(new QLineEdit(programRow), "programEdit");
        browseButton = named(new QPushButton(i18n("&Browse..."), programRow), "browseButton");
        browseButton->setWhatsThis(i18n("Click here to browse your file system in order to find the desired executable."));
        programLayout->addWidget(programEdit);
        programLayout->addWidget(browseButton);
        row("textLabel4", i18n("Program:"), programRow, programEdit, i18n("Type the command to start this application here."));
        argumentsEdit = named(new QLineEdit(page), "argumentsEdit");
        row("argumentsLabel", i18n("&Arguments:"), argumentsEdit, argumentsEdit,
            i18n("Type the arguments to use when starting this application here.\n\nYou can have several placeholders which will be replaced with "
                 "the actual values when the actual program is run:\n\n%f - a single filename\n%F - a list of files (for apps that can open "
                 "several files at once)\n%u - a single URL\n%U - a list of URLs\n%i - the icon of the .desktop file\n%c - the name of the "
                 ".desktop file\n%k - the location of the .desktop file"));
        pathEdit = named(new VUrlRequester(page), "pathEdit");
        row("textLabel5", i18n("&Work path:"), pathEdit, pathEdit, i18n("Sets the working directory for your application."));

        vbox->addWidget(named(new VSeparator(page), "vseparator"));
        const QString typesHelp
            = i18n("<qt><p>This list should show the types of file that your application can handle. This list is organized by <u>mimetypes</u>.</p>\n<p>MIME, "
                   "Multipurpose Internet (e)Mail Extension, is a standard protocol for identifying the type of data based on filename extensions and "
                   "correspondent <u>mimetypes</u>. Example: the \"bmp\" part that comes after the dot in flower.bmp indicates that it is a specific kind of "
                   "image, <u>image/x-bmp</u>. To know which application should open each type of file, the system should be informed about the abilities of "
                   "each application to handle these extensions and mimetypes.</p>\n<p>If you want to associate this application with one or more mimetypes "
                   "that are not in this list, click on the button <b>Add</b> below. If there are one or more filetypes that this application cannot handle, "
                   "you may want to remove them from the list clicking on the button <b>Remove</b> below.</p></qt>");
        auto *typesLabel = named(new QLabel(i18n("&Supported file types:"), page), "textLabel7");
        typesLabel->setWhatsThis(typesHelp);
        vbox->addWidget(typesLabel);
        filetypeList = named(new QTreeWidget(page), "filetypeList");
        filetypeList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        filetypeList->setRootIsDecorated(false);
        // With sorting on, the rows stand in sort order rather than in the order they were added,
        // and that is also the order in which applyChanges reads them back. Anything that belongs
        // to a type must therefore live in its own row.
        filetypeList->setSortingEnabled(true);
        filetypeList->setAllColumnsShowFocus(true);
        filetypeList->setColumnCount(3);
        filetypeList->setHeaderLabels({ i18n("Mimetype"), i18n("Description") });
        // The hidden third column holds the number that may follow a type in the entry's MimeType
        // list. It is kept there so that it travels with its row and can be written back
        // unchanged, although the page offers no way to edit it.
        filetypeList->setColumnHidden(2, true);
        filetypeList->setWhatsThis(typesHelp);
        typesLabel->setBuddy(filetypeList);
        vbox->addWidget(filetypeList);
        auto *buttons = new QHBoxLayout;
        addFiletypeButton = named(new QPushButton(i18n("Add..."), page), "addFiletypeButton");
        addFiletypeButton->setWhatsThis(i18n("Click on this button if you want to add a type of file (mimetype) that your application can handle."));
        delFiletypeButton = named(new QPushButton(i18n("Remove"), page), "delFiletypeButton");
        delFiletypeButton->setWhatsThis(i18n("If you want to remove a type of file (mimetype) that your application cannot handle, select the mimetype in "
                                             "the list above and click on this button."));
        advancedButton = named(new QPushButton(i18n("Ad&vanced Options"), page), "advancedButton");
        advancedButton->setWhatsThis(
            i18n("Click here to modify the way this application will run, launch feedback, D-Bus options or to run it as a different user."));
        buttons->addWidget(addFiletypeButton);
        buttons->addWidget(delFiletypeButton);
        buttons->addStretch();
        buttons->addWidget(advancedButton);
        vbox->addLayout(buttons);
    }

    QLineEdit *nameEdit = nullptr;
    QLineEdit *genNameEdit = nullptr;
    QLineEdit *commentEdit = nullptr;
    QLineEdit *envarsEdit = nullptr;
    QLineEdit *programEdit = nullptr;
    QPushButton *browseButton = nullptr;
    QLineEdit *argumentsEdit = nullptr;
    VUrlRequester *pathEdit = nullptr;
    QTreeWidget *filetypeList = nullptr;
    QPushButton *addFiletypeButton = nullptr;
    QPushButton *delFiletypeButton = nullptr;
    QPushButton *advancedButton = nullptr;
};

/// The form of the advanced options.
class VPropertiesDesktopAdvBase
{
public:
    // Builds the advanced form inside widget, which owns everything created here. It fills in no
    // values: slotAdvanced does that from the stored options, after this call, and hides the parts
    // that do not apply.
    void setupUi(QWidget *widget)
    {
        widget->setObjectName(QStringLiteral("VPropertiesDesktopAdvBase"));
        widget->resize(371, 539);
        auto *vbox = new QVBoxLayout(widget);
        vbox->setContentsMargins(0, 0, 0, 0);

        auto *terminal = named(
            new QGroupBox(
                i18nc("@title:group Title of a group that lets the user choose options about the terminal when launching a program", "Terminal"), widget),
            "buttonGroup2");
        auto *grid = new QGridLayout(terminal);
        terminalCheck = named(new QCheckBox(i18n("Run in terminal"), terminal), "terminalCheck");
        terminalCheck->setWhatsThis(i18n("Check this option if the application you want to run is a text mode application or if you want the information "
                                         "that is provided by the terminal emulator window."));
        grid->addWidget(terminalCheck, 0, 0, 1, 3);
        terminalCloseCheck = named(new QCheckBox(i18n("Do not close when command exits"), terminal), "terminalCloseCheck");
        terminalCloseCheck->setWhatsThis(i18n("Check this option if the text mode application offers relevant information on exit. Keeping the terminal "
                                              "emulator open allows you to retrieve this information."));
        grid->addWidget(terminalCloseCheck, 1, 1, 1, 2);
        terminalEditLabel = named(new QLabel(i18n("Terminal options:"), terminal), "terminalEditLabel");
        terminalEdit = named(new QLineEdit(terminal), "terminalEdit");
        terminalEditLabel->setBuddy(terminalEdit);
        grid->addWidget(terminalEditLabel, 2, 0, 1, 2);
        grid->addWidget(terminalEdit, 2, 2);
        vbox->addWidget(terminal);

        auto *user
            = named(new QGroupBox(i18nc("@title:group Title of a group that lets the user choose which user to use when launching a program", "User"), widget),
                "buttonGroup2_2");
        auto *userGrid = new QGridLayout(user);
        suidCheck = named(new QCheckBox(i18n("Run as a different user"), user), "suidCheck");
        suidCheck->setWhatsThis(i18n("Check this option if you want to run this application with a different user id. Every process has a different user "
                                     "id associated with it. This id code determines file access and other permissions. The password of the user is "
                                     "required to use this option."));
        userGrid->addWidget(suidCheck, 0, 0, 1, 2);
        suidEditLabel = named(new QLabel(i18n("Username:"), user), "suidEditLabel");
        suidEditLabel->setWhatsThis(i18n("Enter the user name you want to run the application as."));
        suidEdit = named(new VLineEdit(user), "suidEdit");
        suidEdit->setWhatsThis(i18n("Enter the user name you want to run the application as here."));
        suidEditLabel->setBuddy(suidEdit);
        userGrid->addWidget(suidEditLabel, 1, 0);
        userGrid->addWidget(suidEdit, 1, 1);
        vbox->addWidget(user);

        discreteGpuGroupBox = named(new QGroupBox(i18n("Discrete GPU"), widget), "discreteGpuGroupBox");
        auto *gpu = new QVBoxLayout(discreteGpuGroupBox);
        discreteGpuCheck = named(new QCheckBox(i18n("Run using dedicated graphics card"), discreteGpuGroupBox), "discreteGpuCheck");
        gpu->addWidget(discreteGpuCheck);
        vbox->addWidget(discreteGpuGroupBox);

        auto *startup
            = named(new QGroupBox(i18nc("@title:group Title of a group that lets the user choose options regarding program startup", "Startup"), widget),
                "buttonGroup4");
        auto *startupLayout = new QVBoxLayout(startup);
        startupInfoCheck = named(new QCheckBox(i18n("Enable launch feedback"), startup), "startupInfoCheck");
        startupInfoCheck->setWhatsThis(i18n("Check this option if you want to make clear that your application has started. This visual feedback may "
                                            "appear as a busy cursor or in the taskbar."));
        startupLayout->addWidget(startupInfoCheck);
        vbox->addWidget(startup);

        // These connections follow later clicks only. toggled is emitted on a change of state, so
        // the state the form opens with has to be set by the caller.
        QObject::connect(terminalCheck, &QAbstractButton::toggled, terminalCloseCheck, &QWidget::setEnabled);
        QObject::connect(terminalCheck, &QAbstractButton::toggled, terminalEdit, &QWidget::setEnabled);
        QObject::connect(terminalCheck, &QAbstractButton::toggled, terminalEditLabel, &QWidget::setEnabled);
        QObject::connect(suidCheck, &QAbstractButton::toggled, suidEdit, &QWidget::setEnabled);
        QObject::connect(suidCheck, &QAbstractButton::toggled, suidEditLabel, &QWidget::setEnabled);
    }

    QCheckBox *terminalCheck = nullptr;
    QCheckBox *terminalCloseCheck = nullptr;
    QLabel *terminalEditLabel = nullptr;
    QLineEdit *terminalEdit = nullptr;
    QCheckBox *suidCheck = nullptr;
    QLabel *suidEditLabel = nullptr;
    VLineEdit *suidEdit = nullptr;
    QGroupBox *discreteGpuGroupBox = nullptr;
    QCheckBox *discreteGpuCheck = nullptr;
    QCheckBox *startupInfoCheck = nullptr;
};

// What the page remembers between reading the entry and writing it. The advanced options are held
// here as plain values because their widgets exist only while that dialog is open; applyChanges
// writes these values and never looks at the dialog.
class BrenvoPrivate::VDesktopPropsPluginPrivate
{
public:
    ~VDesktopPropsPluginPrivate()
    {
        // Frees only the struct of pointers; the widgets it points to belong to the advanced
        // dialog.
        delete advanced;
    }

    VPropertiesDesktopBase w;
    QFrame *frame = nullptr;
    // Null unless an advanced dialog exists. The pointers inside are valid just as long as that
    // dialog, so test this before using them.
    VPropertiesDesktopAdvBase *advanced = nullptr;
    // The complete option string as stored in the entry, including --noclose when it is set;
    // slotAdvanced splits that flag off for display and puts it back.
    QString terminalOptions;
    QString suidUser;
    // The local file the entry was read from, or empty when the address led to no local file. It
    // can differ from the path applyChanges writes to, and that difference decides whether a copy
    // is made.
    QString filePath;
    bool terminal = false;
    bool suid = false;
    // Read, shown and written only where Vexa::hasDiscreteGpu() holds; elsewhere it stays false
    // and the entry's own key is left alone.
    bool discreteGpu = false;
    bool startupNotify = true;
};

namespace {
// Appends a row that the list owns. preference goes into the hidden column and is empty for a type
// without a number.
void addTypeRow(QTreeWidget *list, const QString &name, const QString &comment, const QString &preference)
{
    auto *item = new QTreeWidgetItem(list);
    item->setText(0, name);
    item->setText(1, comment);
    item->setText(2, preference);
    list->resizeColumnToContents(0);
}
} // namespace

// Takes an Exec line apart into variables, program and arguments. For example, env LANG=C viewer
// -x %f gives the environment LANG=C, the program viewer and the arguments -x and %f. An empty
// line gives three empty parts.
VDesktopPropsPlugin::ExecParts VDesktopPropsPlugin::splitExec(const QString &exec)
{
    ExecParts parts;
    QStringList args = VShell::splitArgs(exec);
    if (args.isEmpty()) {
        return parts;
    }
    // The word env is dropped because joinExec puts it back whenever there are variables. A line
    // such as A=1 viewer, without env, is split the same way and comes back as env A=1 viewer.
    if (args.first() == QLatin1String("env")) {
        args.removeFirst();
    }
    // At least two words must be left for one to count as a variable, so the last word always
    // remains as the program, even with an equals sign in it: A=1 B=2 gives the variable A=1 and
    // the program B=2.
    while (args.size() >= 2 && args.first().contains(QLatin1Char('='))) {
        parts.environment.append(args.takeFirst());
    }
    if (!args.isEmpty()) {
        parts.program = args.takeFirst();
    }
    parts.arguments = args;
    return parts;
}

// The way back from splitExec. The environment and the arguments are split into words first and
// the whole list is quoted again at the end, while program goes in as one single word. A path such
// as /opt/my app therefore stays one word and must not be quoted by the user.
QString VDesktopPropsPlugin::joinExec(const QString &environment, const QString &program, const QString &arguments)
{
    QStringList exec = VShell::splitArgs(environment);
    if (!exec.isEmpty()) {
        exec.prepend(QStringLiteral("env"));
    }
    exec.append(program);
    exec.append(VShell::splitArgs(arguments));
    return VShell::joinArgs(exec);
}

// Splits the fields without looking at errors, so a field with an unclosed quotation mark would
// silently vanish from the command. applyChanges checks both split fields before it gets here;
// another caller would have to do the same.
QString VDesktopPropsPlugin::buildExecCommand() const
{
    return joinExec(d->w.envarsEdit->text(), d->w.programEdit->text(), d->w.argumentsEdit->text());
}

// Builds and connects the form first and reads the entry afterwards. When the address has no local
// file, or that file cannot be opened, it returns early and leaves a working but empty form with
// the default options.
VDesktopPropsPlugin::VDesktopPropsPlugin(VPropertiesDialog *dialog)
    : VPropertiesDialogPlugin(dialog)
    , d(std::make_unique<VDesktopPropsPluginPrivate>())
{
    d->frame = new QFrame();
    d->w.setupUi(d->frame);
    properties->addPage(d->frame, i18n("&Application"));

    const bool desktopMode = properties->url().scheme() == QLatin1String("desktop") || properties->currentDir().scheme() == QLatin1String("desktop");

    d->w.pathEdit->setMode(VFile::Directory | VFile::LocalOnly);
    // The inner line edit refuses drops, so dropped text is not inserted into the path as it
    // stands.
    d->w.pathEdit->lineEdit()->setAcceptDrops(false);

    // The signal is named through the base class because this variable is itself called changed
    // and would hide it inside its own initializer.
    const auto changed = [this] { Q_EMIT VPropertiesDialogPlugin::changed(); };
    for (QLineEdit *edit : { d->w.nameEdit, d->w.genNameEdit, d->w.commentEdit, d->w.envarsEdit, d->w.programEdit, d->w.argumentsEdit }) {
        connect(edit, &QLineEdit::textChanged, this, changed);
    }
    connect(d->w.pathEdit, &VUrlRequester::textChanged, this, changed);
    connect(d->w.browseButton, &QAbstractButton::clicked, this, &VDesktopPropsPlugin::slotBrowseExec);
    connect(d->w.addFiletypeButton, &QAbstractButton::clicked, this, &VDesktopPropsPlugin::slotAddFiletype);
    connect(d->w.delFiletypeButton, &QAbstractButton::clicked, this, &VDesktopPropsPlugin::slotDelFiletype);
    connect(d->w.advancedButton, &QAbstractButton::clicked, this, &VDesktopPropsPlugin::slotAdvanced);
    // The entry read here may be moved by the General page before this page
    // writes; when the dialog then leaves the moved file (for the user's own
    // copy of a system entry), that file is where the entry now lives.
    connect(properties, &VPropertiesDialog::saveAs, this, [this](const QUrl &oldUrl, const QUrl &) {
        // Both conditions are needed. While the file that was read still exists, it remains the
        // source for the copy in applyChanges; only when it is gone and the old address still has
        // a file does the page switch to that one.
        if (!d->filePath.isEmpty() && oldUrl.isLocalFile() && !QFileInfo::exists(d->filePath) && QFileInfo::exists(oldUrl.toLocalFile())) {
            d->filePath = oldUrl.toLocalFile();
        }
    });

    // Resolving the address can let the page be deleted before it returns. The guard is null then,
    // and no member may be touched, which is why it is tested before url is looked at.
    QPointer<QObject> guard(this);
    const QUrl url = BrenvoPrivate::mostLocalUrlOf(properties->url(), properties, guard);
    if (!guard || !url.isLocalFile()) {
        return;
    }
    // Stored before the file is tested, so applyChanges knows the source even when the form could
    // not be filled from it.
    d->filePath = url.toLocalFile();
    QFile file(d->filePath);
    // The open is only a test that this is a regular file that can be read. It is closed again at
    // once, and VDesktopFile then reads it by its path.
    if (!Vexa::openRegularFile(file)) {
        return;
    }
    file.close();

    const VDesktopFile config(d->filePath);
    const VConfigGroup group = config.desktopGroup();
    const QString name = config.readName();
    const QString genericName = config.readGenericName();
    const QString comment = config.readComment();
    const QString exec = group.readEntry("Exec", QString());
    const QString path = group.readEntry("Path", QString());
    d->terminal = group.readEntry("Terminal", false);
    d->terminalOptions = group.readEntry("TerminalOptions", QString());
    d->suid = group.readEntry("X-Brenvo-SubstituteUID", false);
    d->suidUser = group.readEntry("X-Brenvo-Username", QString());
    if (Vexa::hasDiscreteGpu()) {
        // The first key wins whenever it is present, even when it says false; the X-Brenvo key
        // counts only in its absence. With PrefersNonDefaultGPU=false and
        // X-Brenvo-RunOnDiscreteGpu=true the result is false. applyChanges writes only the first
        // key, which therefore decides from then on.
        d->discreteGpu
            = group.hasKey("PrefersNonDefaultGPU") ? group.readEntry("PrefersNonDefaultGPU", false) : group.readEntry("X-Brenvo-RunOnDiscreteGpu", false);
    }
    // Same precedence as above, but an entry with neither key counts as true.
    d->startupNotify = group.hasKey("StartupNotify") ? group.readEntry("StartupNotify", true) : group.readEntry("X-Brenvo-StartupNotify", true);
    const QStringList mimeTypes = group.readXdgListEntry("MimeType");

    // An entry without a name, or one reached through the desktop scheme, makes the page count as
    // changed before the user has edited anything.
    if (name.isEmpty() || desktopMode) {
        setDirty();
    }

    d->w.nameEdit->setText(name);
    d->w.genNameEdit->setText(genericName);
    d->w.commentEdit->setText(comment);
    const ExecParts parts = splitExec(exec);
    d->w.programEdit->setText(parts.program);
    // The words are joined with quoting, not with bare spaces, so that splitting the field again
    // in joinExec yields the same words. The same goes for the variables below.
    d->w.argumentsEdit->setText(VShell::joinArgs(parts.arguments));
    d->w.envarsEdit->setText(VShell::joinArgs(parts.environment));
    d->w.pathEdit->lineEdit()->setText(path);

    const QMimeDatabase db;
    // The list may hold a number after a type, which belongs to that type. For image/png, 10,
    // text/plain the first pass takes both image/png and 10 and moves i on to 1, and the next pass
    // starts at text/plain with no preference.
    for (int i = 0; i < mimeTypes.size(); ++i) {
        const QMimeType type = db.mimeTypeForName(mimeTypes.at(i));
        QString preference;
        if (i + 1 < mimeTypes.size()) {
            bool numeric = false;
            mimeTypes.at(i + 1).toInt(&numeric);
            if (numeric) {
                preference = mimeTypes.at(++i);
            }
        }
        if (type.isValid()) {
            // type.name() is the database's main name for the type, so an entry that used an alias
            // is listed, and later saved, under the main name.
            addTypeRow(d->w.filetypeList, type.name(), type.comment(), preference);
        } else {
            // Kept as written: the database of this machine may simply not know it yet.
            addTypeRow(d->w.filetypeList, mimeTypes.at(preference.isEmpty() ? i : i - 1), QString(), preference);
        }
    }
    d->w.filetypeList->resizeColumnToContents(0);
}

// Defined here because destroying d needs the complete private class.
VDesktopPropsPlugin::~VDesktopPropsPlugin() = default;

// The page is offered for exactly one item that is a desktop file, resolves to a local path and
// describes an application. The path has to be resolved before VDesktopFile can read the type.
// Both authorizations must be granted as well: either one missing hides the page.
bool VDesktopPropsPlugin::supports(const VFileItemList &items)
{
    if (items.count() != 1) {
        return false;
    }
    const VFileItem &item = items.first();
    if (!item.isDesktopFile()) {
        return false;
    }
    const VFileItem::LocalUrlInfo info = item.isMostLocalUrl();
    if (!info.local) {
        return false;
    }
    return VDesktopFile(info.url.toLocalFile()).hasApplicationType() && VAuthorized::authorize(VAuthorized::RunDesktopFiles)
        && VAuthorized::authorize(VAuthorized::ShellAccess);
}

void VDesktopPropsPlugin::slotBrowseExec()
{
    QPointer<QObject> guard(this);
    const QUrl url = QFileDialog::getOpenFileUrl(d->frame);
    // The file dialog runs its own event loop, in which the page may be deleted, so the guard
    // comes first. An empty address means the user cancelled, and the field keeps its text.
    if (!guard || url.isEmpty()) {
        return;
    }
    if (!url.isLocalFile()) {
        VMessageBox::information(d->frame, i18n("Only executables on local file systems are supported."));
        return;
    }
    // Only the program is replaced; variables and arguments stay. The path is entered without
    // quotes because joinExec treats this field as one word.
    d->w.programEdit->setText(url.toLocalFile());
}

void VDesktopPropsPlugin::slotAddFiletype()
{
    QPointer<VMimeTypeChooserDialog> chooser = new VMimeTypeChooserDialog(i18n("Add File Type for %1", properties->url().fileName(QUrl::FullyDecoded)),
        i18n("Select one or more file types to add:"), QStringList(), QString(), QStringList(),
        VMimeTypeChooserDialog::Comments | VMimeTypeChooserDialog::Patterns, d->frame);
    // Two things can disappear while the chooser runs: the page, watched by this guard, and the
    // chooser itself, which is a child of the frame and is watched by its own pointer. Deleting a
    // null chooser does nothing, so both exits may do it.
    QPointer<QObject> guard(this);
    const int answer = chooser->exec();
    if (!guard) {
        delete chooser.data();
        return;
    }
    if (answer == QDialog::Accepted && chooser) {
        const QMimeDatabase db;
        const QStringList chosen = chooser->chosenMimeTypes();
        for (const QString &name : chosen) {
            const QMimeType type = db.mimeTypeForName(name);
            // A name the database does not know is skipped here, unlike in the constructor, where
            // the entry's own unknown types are kept.
            if (!type.isValid()) {
                continue;
            }
            bool present = false;
            for (int i = 0; i < d->w.filetypeList->topLevelItemCount(); ++i) {
                if (d->w.filetypeList->topLevelItem(i)->text(0) == name) {
                    present = true;
                    break;
                }
            }
            if (!present) {
                addTypeRow(d->w.filetypeList, type.name(), type.comment(), QString());
            }
        }
    }
    delete chooser.data();
    Q_EMIT changed();
}

void VDesktopPropsPlugin::slotDelFiletype()
{
    QTreeWidgetItem *current = d->w.filetypeList->currentItem();
    if (current) {
        // Deleting the item also takes it out of the list, along with the number in its hidden
        // column.
        delete current;
        Q_EMIT changed();
    }
}

// Opens the advanced options as a modal window that works on copies: the form is filled from the
// values in d, and they are stored back only when the window is accepted. Nothing reaches the
// entry until applyChanges runs. The call returns at once, so the rest happens in the connected
// handlers.
void VDesktopPropsPlugin::slotAdvanced()
{
    auto *dialog = new QDialog(d->frame);
    dialog->setObjectName(QStringLiteral("VPropertiesDesktopAdv"));
    dialog->setModal(true);
    // The window and its widgets are deleted once it closes, which leaves d->advanced pointing at
    // dead widgets unless the destroyed handler below drops it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(i18n("Advanced Options for %1", properties->url().fileName(QUrl::FullyDecoded)));
    delete d->advanced;
    d->advanced = new VPropertiesDesktopAdvBase;
    auto *layout = new QVBoxLayout(dialog);
    auto *widget = new QWidget(dialog);
    d->advanced->setupUi(widget);
    layout->addWidget(widget);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    VPropertiesDesktopAdvBase *w = d->advanced;

    const VConfigGroup general(VSharedConfig::openConfig(), QStringLiteral("General"));
    const QString preferredTerminal = general.readPathEntry("TerminalApplication", QStringLiteral("tervo"));
    const bool ownTerminal = preferredTerminal == QLatin1String("tervo");
    // --noclose gets its own check box only when the configured terminal is tervo, and is then cut
    // out of the text. The options -p big --noclose show as -p big with the box ticked. For
    // another terminal the box is hidden and the text is shown whole, so the flag is kept if it is
    // there.
    if (ownTerminal) {
        w->terminalCloseCheck->setChecked(d->terminalOptions.contains(QLatin1String("--noclose")));
        QString options = d->terminalOptions;
        options.remove(QStringLiteral("--noclose"));
        w->terminalEdit->setText(options);
    } else {
        w->terminalCloseCheck->hide();
        w->terminalEdit->setText(d->terminalOptions);
    }
    w->terminalCheck->setChecked(d->terminal);
    // The enabled states are set by hand because unticking a box that is already unticked emits no
    // toggled signal, which would leave the fields enabled in a new form.
    w->terminalCloseCheck->setEnabled(d->terminal);
    w->terminalEdit->setEnabled(d->terminal);
    w->terminalEditLabel->setEnabled(d->terminal);
    w->suidCheck->setChecked(d->suid);
    w->suidEdit->setText(d->suidUser);
    w->suidEdit->setEnabled(d->suid);
    w->suidEditLabel->setEnabled(d->suid);
    if (Vexa::hasDiscreteGpu()) {
        w->discreteGpuCheck->setChecked(d->discreteGpu);
    } else {
        w->discreteGpuGroupBox->hide();
    }
    w->startupInfoCheck->setChecked(d->startupNotify);

    const QStringList users = VUser::allUserNames(1000);
    // At most 1000 names are asked for, so a full 1000 may be a list that was cut short.
    // Completion is offered for up to 999 names and left out otherwise, instead of suggesting an
    // incomplete set.
    if (users.size() < 1000) {
        auto *completion = new VCompletion;
        // The line edit becomes the owner, so the completion is freed together with the form.
        completion->setParent(w->suidEdit);
        completion->setOrder(VCompletion::Sorted);
        completion->setItems(users);
        w->suidEdit->setCompletionObject(completion);
        w->suidEdit->setCompletionMode(VCompletion::CompletionAuto);
    }

    const auto changed = [this] { Q_EMIT VPropertiesDialogPlugin::changed(); };
    // Connected only after the form has been filled, so that loading the stored values does not
    // report a change.
    connect(w->terminalEdit, &QLineEdit::textChanged, this, changed);
    connect(w->suidEdit, &QLineEdit::textChanged, this, changed);
    for (QCheckBox *box : { w->terminalCloseCheck, w->terminalCheck, w->suidCheck, w->discreteGpuCheck, w->startupInfoCheck }) {
        connect(box, &QAbstractButton::toggled, this, changed);
    }

    // accepted is emitted while the widgets still exist, so they can be read here. On Cancel this
    // does not run and the values in d stay as they were.
    connect(dialog, &QDialog::accepted, this, [this, ownTerminal] {
        VPropertiesDesktopAdvBase *w = d->advanced;
        if (!w) {
            return;
        }
        d->terminalOptions = w->terminalEdit->text().trimmed();
        // Put back at the end, after the trimmed text, because the flag was removed from the field
        // for display. The space keeps it apart from the last option.
        if (ownTerminal && w->terminalCloseCheck->isChecked()) {
            d->terminalOptions += QLatin1String(" --noclose");
        }
        d->terminal = w->terminalCheck->isChecked();
        d->suid = w->suidCheck->isChecked();
        d->suidUser = w->suidEdit->text().trimmed();
        if (Vexa::hasDiscreteGpu()) {
            d->discreteGpu = w->discreteGpuCheck->isChecked();
        }
        d->startupNotify = w->startupInfoCheck->isChecked();
    });
    // The form's widgets go with the dialog; the page forgets them then.
    connect(dialog, &QObject::destroyed, this, [this, w] {
        // The comparison makes sure a closing window drops only its own form and not one that has
        // since replaced it. Only the struct is deleted, never the widgets, which are going away
        // with the window.
        if (d->advanced == w) {
            d->advanced = nullptr;
            delete w;
        }
    });
    dialog->show();
}

// Works in a fixed order: check the fields, obtain a path that can be written, pick the object to
// write through, write all keys, save, and refresh the application database if needed. Each early
// return comes before setDirty(false), so the page still counts as changed.
void VDesktopPropsPlugin::applyChanges()
{
    // A field that does not split into words would lose all its words from the command: say so and write nothing.
    const QString environment = d->w.envarsEdit->text();
    const QString arguments = d->w.argumentsEdit->text();
    VShell::Errors error = VShell::NoError;
    QString problem;
    VShell::splitArgs(environment, VShell::NoOptions, &error);
    // One problem is reported at a time, the environment first. The program field needs no such
    // check because joinExec never splits it.
    if (error != VShell::NoError) {
        problem = i18n("The environment variables cannot be read as words (a quotation mark is not closed, or a backslash ends them):\n%1", environment);
    } else {
        VShell::splitArgs(arguments, VShell::NoOptions, &error);
        if (error != VShell::NoError) {
            problem = i18n("The arguments cannot be read as words (a quotation mark is not closed, or a backslash ends them):\n%1", arguments);
        }
    }
    if (!problem.isEmpty()) {
        // The message box runs an event loop in which the page may be deleted; properties is a
        // member and may be used afterwards only if the guard still holds.
        QPointer<QObject> guard(this);
        VMessageBox::error(properties, problem);
        if (guard) {
            properties->abortApplying();
        }
        return;
    }

    QPointer<QObject> guard(this);
    const QString path = BrenvoPrivate::writableEntryPath(properties, guard, true);
    // Without a path to write to, nothing has been touched yet and the page is left as it is.
    if (path.isEmpty()) {
        return;
    }

    // A system entry becomes the user's own copy, written through that one
    // object: a second one on the same file would save over it. After a
    // rename the entry read at construction is already at the new path.
    std::unique_ptr<VDesktopFile> config;
    // A copy is made only when the source is known, differs from the target and still exists. A
    // system entry opened from one directory and saved to the user's own gets copied, which keeps
    // the keys this page does not show. After a rename the old path is gone, so the file at path
    // is opened directly.
    if (!d->filePath.isEmpty() && d->filePath != path && QFileInfo::exists(d->filePath)) {
        config.reset(VDesktopFile(d->filePath).copyTo(path));
    } else {
        config = std::make_unique<VDesktopFile>(path);
    }
    VConfigGroup group = config->desktopGroup();
    // Writes the plain key and the one for the current language. A translated value takes
    // precedence when the entry is read, so changing the plain key alone would leave the old text
    // showing. Translations for other languages are not touched.
    const auto plainAndLocalized = [&group](const char *key, const QString &value) {
        group.writeEntry(key, value, VConfigBase::Persistent);
        group.writeEntry(key, value, VConfigBase::Persistent | VConfigBase::Localized);
    };
    group.writeEntry("Type", QStringLiteral("Application"));
    plainAndLocalized("Comment", d->w.commentEdit->text());
    plainAndLocalized("GenericName", d->w.genNameEdit->text());
    group.writeEntry("Exec", buildExecCommand());
    group.writeEntry("Path", d->w.pathEdit->lineEdit()->text());
    QStringList mimeTypes;
    // Reverses the loop in the constructor: each type is followed directly by its number if it has
    // one, so a row with image/png and 10 becomes two list elements. Any other order would attach
    // the number to the wrong type on the next read.
    for (int i = 0; i < d->w.filetypeList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = d->w.filetypeList->topLevelItem(i);
        mimeTypes.append(item->text(0));
        if (!item->text(2).isEmpty()) {
            mimeTypes.append(item->text(2));
        }
    }
    group.writeXdgListEntry("MimeType", mimeTypes);
    plainAndLocalized("Name", d->w.nameEdit->text());
    group.writeEntry("Terminal", d->terminal);
    group.writeEntry("TerminalOptions", d->terminalOptions);
    group.writeEntry("X-Brenvo-SubstituteUID", d->suid);
    group.writeEntry("X-Brenvo-Username", d->suidUser);
    // Without a second GPU the key is not written, so a choice made on another machine survives
    // editing here.
    if (Vexa::hasDiscreteGpu()) {
        group.writeEntry("PrefersNonDefaultGPU", d->discreteGpu);
    }
    group.writeEntry("StartupNotify", d->startupNotify);
    // The entry has to be on disk before the rebuild below, which would otherwise work from the
    // old contents.
    group.sync();

    // Only an entry that has a path relative to the applications directories needs the rebuild;
    // one stored elsewhere, for example on the desktop, skips it.
    if (!VFilePropsPlugin::applicationsRelativePath(path).isEmpty()) {
        VBuildSycocaProgressDialog::rebuildVSycoca(d->frame);
        // The progress dialog can outlive the page, so the guard is tested again before setDirty
        // touches it.
        if (!guard) {
            return;
        }
    }
    setDirty(false);
}
