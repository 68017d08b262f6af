/*
 * Keeps a list of page items in step with the tabs of a tab widget, where a page's widget is the
 * link between an item and its tab. Items announce changes through changed(), which rewrites their
 * tab. The current page is not set directly: the tab widget's currentChanged signal is translated
 * into an item, stored and passed on as currentPageChanged().
 */
#include "vpagedialog.h"

#include "vpagewidgetitem.h"

#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

class VPageDialogPrivate
{
public:
    VPageDialog::FaceType faceType = VPageDialog::Auto;
    QTabWidget *tabs = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    QList<VPageWidgetItem *> items;
    // Becomes null by itself if the item is destroyed.
    QPointer<VPageWidgetItem> current;

    void refresh(VPageWidgetItem *item)
    {
        const int index = tabs->indexOf(item->widget());
        // No tab holds the widget, for example because it was destroyed and the item now returns
        // null.
        if (index < 0) {
            return;
        }
        tabs->setTabText(index, item->name());
        tabs->setTabIcon(index, item->icon());
        tabs->setTabEnabled(index, item->isEnabled());
    }
};

VPageDialog::VPageDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , d(std::make_unique<VPageDialogPrivate>())
{
    auto *layout = new QVBoxLayout(this);
    d->tabs = new QTabWidget(this);
    d->tabs->setObjectName(QStringLiteral("pageTabs"));
    layout->addWidget(d->tabs);
    d->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    d->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(d->buttonBox);
    // Connected to the box and not to single buttons, so replacing them in setStandardButtons()
    // keeps accept and reject working.
    connect(d->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(d->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(d->tabs, &QTabWidget::currentChanged, this, [this](int index) {
        VPageWidgetItem *before = d->current;
        VPageWidgetItem *now = nullptr;
        for (VPageWidgetItem *item : std::as_const(d->items)) {
            if (d->tabs->indexOf(item->widget()) == index) {
                now = item;
            }
        }
        // A tab index can change while the page stays the same, as when a tab before it is
        // removed; that is not reported.
        if (now != before) {
            d->current = now;
            Q_EMIT currentPageChanged(now, before);
        }
    });
}

VPageDialog::~VPageDialog()
{
    // The widgets go with the tab widget; the items are ours.
    qDeleteAll(d->items);
}

void VPageDialog::setFaceType(FaceType faceType)
{
    d->faceType = faceType;
}

VPageDialog::FaceType VPageDialog::faceType() const
{
    return d->faceType;
}

VPageWidgetItem *VPageDialog::addPage(QWidget *widget, const QString &name)
{
    auto *item = new VPageWidgetItem(widget, name);
    addPage(item);
    return item;
}

void VPageDialog::addPage(VPageWidgetItem *item)
{
    insertPage(nullptr, item);
}

// A null item, one without a widget or one already present is ignored, and the dialog does not
// take it over.
void VPageDialog::insertPage(VPageWidgetItem *before, VPageWidgetItem *item)
{
    if (!item || !item->widget() || d->items.contains(item)) {
        return;
    }
    const qsizetype position = before ? d->items.indexOf(before) : -1;
    if (position < 0) {
        // The item joins the list before its tab is made: the first tab becomes current at once,
        // and the currentChanged handler must find the item there.
        d->items.append(item);
        d->tabs->addTab(item->widget(), item->icon(), item->name());
    } else {
        d->items.insert(position, item);
        d->tabs->insertTab(d->tabs->indexOf(before->widget()), item->widget(), item->icon(), item->name());
    }
    // The tab was created with icon and name only; this also applies the enabled state.
    d->refresh(item);
    connect(item, &VPageWidgetItem::changed, this, [this, item] { d->refresh(item); });
}

void VPageDialog::removePage(VPageWidgetItem *item)
{
    if (!d->items.removeOne(item)) {
        return;
    }
    // The order matters: listeners still get a live item and widget, deleting the widget takes its
    // tab away, and the item goes last because currentPageChanged() may name it as the page
    // before.
    Q_EMIT pageRemoved(item);
    delete item->widget();
    delete item;
}

QList<VPageWidgetItem *> VPageDialog::pages() const
{
    return d->items;
}

void VPageDialog::setCurrentPage(VPageWidgetItem *item)
{
    if (item && d->items.contains(item)) {
        // The currentChanged handler then updates the stored page and emits the signal.
        d->tabs->setCurrentWidget(item->widget());
    }
}

VPageWidgetItem *VPageDialog::currentPage() const
{
    return d->current;
}

void VPageDialog::setStandardButtons(QDialogButtonBox::StandardButtons buttons)
{
    d->buttonBox->setStandardButtons(buttons);
}

QDialogButtonBox *VPageDialog::buttonBox() const
{
    return d->buttonBox;
}
