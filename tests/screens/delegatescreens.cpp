/*
    The screens of the file item delegate over the directory model: an icon
    view with information lines, one item hovered halfway through its fade,
    one with a job overlay and long names elided; a details view; and white
    names with a blurred shadow on a dark background.
*/
#include "screenshot.h"

#include "delegateanimationhandler_p.h"
#include "testenvironment.h"
#include "vdirlister.h"
#include "vdirmodel.h"
#include "vfileitemdelegate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QMouseEvent>
#include <QTreeView>

#include <functional>

using VexaScreens::Screen;
using VexaScreens::writeFile;

namespace {
// Gives seven entries at the top level, two folders and five files. Two names are looked up again
// elsewhere and must change together: JobProxy looks for "being copied.iso" and iconScreen() for
// "notes.txt". The sizes matter as well, since the icon view shows them under the names.
QString fixtureFolder()
{
    const QString root = VexaTest::homeDir() + QStringLiteral("/Delegate");
    writeFile(root + QStringLiteral("/Documents/a.txt"), "a\n");
    writeFile(root + QStringLiteral("/Pictures/logo.png"), QByteArray(1024, 'p'));
    writeFile(root + QStringLiteral("/Quarterly report of the northern region for the second half of the year.odt"), QByteArray(48213, 'r'));
    writeFile(root + QStringLiteral("/an_extremely_long_file_name_without_any_spaces_at_all_in_it.tar.gz"), QByteArray(90000, 'z'));
    writeFile(root + QStringLiteral("/notes.txt"), "Some notes.\n");
    writeFile(root + QStringLiteral("/song.ogg"), QByteArray(3 * 1024 * 1024, 'o'));
    writeFile(root + QStringLiteral("/being copied.iso"), QByteArray(700000, 'i'));
    return root;
}

// Tests the condition before the clock, so one that already holds returns at once without running
// any events. After 20 s it gives false; the callers here ignore that and go on with what they
// have.
bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

/// Reports a running job for the one file being copied.
class JobProxy : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Answers one role itself and passes the others on. Asking the index for its display text
    // comes back through this method with another role, so it ends in the base class and does not
    // loop.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == VDirModel::HasJobRole) {
            return index.data(Qt::DisplayRole).toString() == QLatin1String("being copied.iso");
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Blocks until the folder is listed, so the caller gets a filled model. An empty folder would use
// up the whole wait, because a row is required too. The model belongs to the parent.
VDirModel *openModel(QObject *parent, const QString &root)
{
    auto *model = new VDirModel(parent);
    model->openUrl(QUrl::fromLocalFile(root));
    waitUntil([&] { return model->rowCount() > 0 && model->dirLister()->isFinished(); });
    return model;
}

/// Holds the item under the mouse halfway through its fade-in.
void hoverHalfway(QAbstractItemView *view, VFileItemDelegate *delegate, const QModelIndex &index)
{
    auto *handler = delegate->findChild<Vexa::DelegateAnimationHandler *>();
    // On the heap because the handler's clock reads it after this function has returned; it is
    // freed with the view.
    auto *time = new qint64(1000000);
    QObject::connect(view, &QObject::destroyed, [time] { delete time; });
    // From here on the handler's time moves only when this number does, so the fade stands still
    // however long the capture takes.
    handler->setClock([time] { return *time; });
    // visualRect() is in viewport coordinates and needs a laid out view, which is why iconScreen()
    // shows the view before calling this.
    const QPoint centre = view->visualRect(index).center();
    const QPointF global = view->viewport()->mapToGlobal(QPointF(centre));
    // Sent straight to the viewport, so the real mouse plays no part. The old position (-1, -1)
    // lies outside, as if the pointer had just come in.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(centre), global, QPointF(-1, -1));
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QHoverEvent move(QEvent::HoverMove, QPointF(centre), global, QPointF(centre));
    QCoreApplication::sendEvent(view->viewport(), &move);
    // repaint() paints at once, while the clock still says 1000000. With update() the painting
    // would come only after the step to 1000075, and no time would have passed since it.
    view->viewport()->repaint();
    *time += 75;
}

// The delegate, the proxy and the model are children of the view, so deleting the returned view
// frees them all.
QWidget *iconScreen(bool shadow)
{
    const QString root = fixtureFolder();
    auto *view = new QListView;
    view->setObjectName(QStringLiteral("delegateIconView"));
    view->setViewMode(QListView::IconMode);
    view->setIconSize(QSize(48, 48));
    const int em = view->fontMetrics().horizontalAdvance(QStringLiteral("M"));
    // Room for the icon, four lines of text and a margin of 12: with a line spacing of 20 that is
    // 48 + 80 + 12 = 140. The 48 has to match the icon size set above.
    view->setGridSize(QSize(em * 10, 48 + view->fontMetrics().lineSpacing() * 4 + 12));
    view->setWordWrap(true);
    view->setMouseTracking(true);
    view->setResizeMode(QListView::Adjust);
    auto *delegate = new VFileItemDelegate(view);
    delegate->setShowInformation(VFileItemDelegate::InformationList { VFileItemDelegate::Size });
    // Takes the cell size from the view, so it has to follow setGridSize().
    delegate->setMaximumSize(view->gridSize());
    delegate->setJobTransfersVisible(true);
    if (shadow) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, QColor(40, 44, 52));
        palette.setColor(QPalette::Text, Qt::white);
        view->setPalette(palette);
        delegate->setShadowColor(Qt::black);
        delegate->setShadowBlur(3.0);
    }
    view->setItemDelegate(delegate);
    auto *proxy = new JobProxy(view);
    proxy->setSourceModel(openModel(view, root));
    view->setModel(proxy);
    // At 10 em a cell, 62 em hold at most six cells in a row, so the seven entries need a second
    // one.
    view->resize(em * 62, view->fontMetrics().height() * 22);
    view->setWindowTitle(QStringLiteral("Delegate"));
    view->show();
    waitUntil([&] { return view->isVisible(); });
    // Searches by name so as not to depend on how the model orders its rows. If the name is not
    // found, nothing is hovered.
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex index = proxy->index(row, 0);
        if (index.data().toString() == QLatin1String("notes.txt")) {
            hoverHalfway(view, delegate, index);
        }
    }
    return view;
}

// Unlike iconScreen() it returns the view without showing it, as no item has to be located for a
// hover.
QWidget *detailsScreen()
{
    const QString root = fixtureFolder();
    auto *view = new QTreeView;
    view->setObjectName(QStringLiteral("delegateDetailsView"));
    view->setRootIsDecorated(false);
    auto *delegate = new VFileItemDelegate(view);
    delegate->setJobTransfersVisible(true);
    view->setItemDelegate(delegate);
    auto *proxy = new JobProxy(view);
    proxy->setSourceModel(openModel(view, root));
    view->setModel(proxy);
    const int em = view->fontMetrics().horizontalAdvance(QStringLiteral("M"));
    // Only possible after setModel(), since the header has no sections without a model. The first
    // column gets 22 of the 66 em, too little for the long names.
    view->header()->resizeSection(0, em * 22);
    view->resize(em * 66, view->fontMetrics().height() * 16);
    view->setWindowTitle(QStringLiteral("Delegate"));
    return view;
}

// iconScreen() takes an argument and so needs a lambda around it, while detailsScreen() fits as it
// is.
QList<Screen> screens()
{
    return {
        Screen { QStringLiteral("views-delegate-icons"),
            QStringLiteral("icon view through the file item delegate: sizes under the names, one item half hovered, a job overlay, long names elided"),
            [] { return iconScreen(false); } },
        Screen { QStringLiteral("views-delegate-details"), QStringLiteral("details view through the file item delegate, with a job overlay"), detailsScreen },
        Screen { QStringLiteral("views-delegate-shadow"), QStringLiteral("white names with a blurred black shadow on a dark background"),
            [] { return iconScreen(true); } },
    };
}
} // namespace

int main(int argc, char **argv)
{
    // Joins two string literals at compile time, so VEXA_BUILD_DIR must be defined as a quoted
    // string. The path is added before run(), so that it is in place when plugins are looked for.
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_BUILD_DIR "/lib/plugins"));
    return VexaScreens::run(argc, argv, screens);
}
