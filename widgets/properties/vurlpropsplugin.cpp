/*
    The URL page of the properties dialog, for link entries.
*/
#include "vurlpropsplugin_p.h"

#include "filecomparison_p.h"
#include "vconfiggroup.h"
#include "vdesktopfile.h"
#include "vfileitem.h"
#include "vfilepropsplugin_p.h"
#include "vi18n.h"
#include "vpropertiesdialog.h"
#include "vpropertiesdialog_p.h"
#include "vurlrequester.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace BrenvoPrivate;

// Loads the "URL" key of a link entry into an edit and writes it back on apply. The constructor
// keeps both the raw value and the text the edit made of it; applyChanges() compares the edit with
// that text to choose between the raw value and the edited one. supports() tells beforehand
// whether the items suit such a page. Both loading and applying may wait for an answer, and each
// stops if the page was deleted meanwhile.
class BrenvoPrivate::VUrlPropsPluginPrivate
{
public:
    QFrame *frame = nullptr;
    VUrlRequester *urlEdit = nullptr;
    QString urlStr;
    // The edit's text for the URL read: unchanged, the URL is written back as read.
    QString shownText;
    bool fileNameReadOnly = false;
};

VUrlPropsPlugin::VUrlPropsPlugin(VPropertiesDialog *dialog)
    : VPropertiesDialogPlugin(dialog)
    , d(std::make_unique<VUrlPropsPluginPrivate>())
{
    d->frame = new QFrame();
    properties->addPage(d->frame, i18n("U&RL"));
    auto *layout = new QVBoxLayout(d->frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(d->frame);
    label->setObjectName(QStringLiteral("Label_1"));
    label->setText(i18n("URL:"));
    layout->addWidget(label);
    d->urlEdit = new VUrlRequester(d->frame);
    d->urlEdit->setObjectName(QStringLiteral("urlEdit"));
    layout->addWidget(d->urlEdit);

    // The wait below can end with this page deleted, so the guard is tested before a member is
    // touched again.
    QPointer<QObject> guard(this);
    const QUrl url = BrenvoPrivate::mostLocalUrlOf(properties->url(), properties, guard);
    if (!guard) {
        return;
    }
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        QFile file(path);
        // Opened only as a check; VDesktopFile then reads the file by its path.
        if (!Vexa::openRegularFile(file)) {
            return;
        }
        file.close();
        const VDesktopFile config(path);
        d->urlStr = config.desktopGroup().readPathEntry("URL", QString());
        if (!d->urlStr.isEmpty()) {
            // As written: a value without a scheme is no web address.
            d->urlEdit->setUrl(QUrl(d->urlStr, QUrl::TolerantMode));
        }
        d->shownText = d->urlEdit->text();
    }
    // Connected after the edit is filled, so that loading the value does not count as an edit.
    connect(d->urlEdit, &VUrlRequester::textChanged, this, &VPropertiesDialogPlugin::changed);
    layout->addStretch(1);
}

VUrlPropsPlugin::~VUrlPropsPlugin() = default;

void VUrlPropsPlugin::setFileNameReadOnly(bool ro)
{
    d->fileNameReadOnly = ro;
}

bool VUrlPropsPlugin::supports(const VFileItemList &items)
{
    // The entry is parsed last, once the item is known to be a single desktop file with a local
    // path.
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
    return VDesktopFile(info.url.toLocalFile()).hasLinkType();
}

void VUrlPropsPlugin::applyChanges()
{
    QPointer<QObject> guard(this);
    const QString path = BrenvoPrivate::writableEntryPath(properties, guard, false);
    // Empty also when the page is gone, so nothing of it may be used here. Otherwise the page
    // stays dirty and can be applied again.
    if (path.isEmpty()) {
        return;
    }

    VDesktopFile config(path);
    VConfigGroup group = config.desktopGroup();
    group.writeEntry("Type", QStringLiteral("Link"));
    // Rewritten after any rename: what the user did not edit stays exactly as it was.
    group.writePathEntry("URL", d->urlEdit->text() == d->shownText ? d->urlStr : d->urlEdit->url().toString());
    // An entry without a "Name" does not gain one, and a read-only file name leaves the existing
    // one alone.
    if (!d->fileNameReadOnly && group.hasKey("Name")) {
        const QString name = VFilePropsPlugin::entryNameFromFileName(properties->url().fileName(QUrl::FullyDecoded));
        group.writeEntry("Name", name);
        // The localized entry is written too, or it would keep the old name beside the new plain
        // one.
        group.writeEntry("Name", name, VConfigBase::Persistent | VConfigBase::Localized);
    }
    group.sync();
    setDirty(false);
}
