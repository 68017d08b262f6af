/*
    The file item delegate: information texts, layout and size hints,
    right-to-left mirroring, the text shadow painted into an image, and the
    name editor.
*/
#include "vfileitemdelegate.h"
#include "delegateanimationhandler_p.h"
#include "vdirmodel.h"
#include "vfileitemdelegate_p.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>

#include <sys/stat.h>

namespace {
// Checks the delegate on rows of a QStandardItemModel, with helpers for a folder row, a filled-in
// style option and a plain icon. Texts and geometry are asked for directly from the delegate or
// its private class, and painting goes into an image whose pixels are compared. The editor and
// animation tests need a shown view. The animation tests also fetch the handler that is a child of
// the delegate and call its tick themselves, after a first paint has set the starting point. Each
// test builds its own model and delegate, so no setting passes from one to the next.
QStandardItem *folderItem(const QString &name, int childCount)
{
    auto *item = new QStandardItem(name);
    // The mode carries the directory bit along with the MIME type; nothing here creates the path
    // on disk.
    const VFileItem fileItem(QUrl::fromLocalFile(QStringLiteral("/tmp/") + name), QStringLiteral("inode/directory"), S_IFDIR | 0755);
    item->setData(QVariant::fromValue(fileItem), VDirModel::FileItemRole);
    item->setData(childCount, VDirModel::ChildCountRole);
    return item;
}

// Fills in by hand what a view would otherwise supply. The alignment follows the icon: text is
// centred below an icon on top, and left-aligned and vertically centred beside one on the left.
// The widget stays null, so tests that depend on a view set it themselves.
QStyleOptionViewItem itemOption(QStyleOptionViewItem::Position position, const QRect &rect, Qt::LayoutDirection direction = Qt::LeftToRight)
{
    QStyleOptionViewItem option;
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    option.rect = rect;
    option.decorationPosition = position;
    option.decorationSize = QSize(32, 32);
    option.displayAlignment = position == QStyleOptionViewItem::Top ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter;
    option.direction = direction;
    option.font = QApplication::font();
    // The option keeps its metrics apart from its font, so they have to be made anew from the font
    // just set.
    option.fontMetrics = QFontMetrics(option.font);
    option.palette = QApplication::palette();
    return option;
}

// One solid colour, so that a pixel taken from the icon has a known value whatever its position.
QIcon squareIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::darkGreen);
    return QIcon(pixmap);
}
} // namespace

class VFileItemDelegateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A count of -1 stands for a number not known and has to give an empty text, not "-1 items"; 1
    // and 3 cover the singular and the plural.
    void itemSize_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addRow("unknown") << -1 << QString();
        QTest::addRow("one") << 1 << QStringLiteral("1 item");
        QTest::addRow("three") << 3 << QStringLiteral("3 items");
    }

    void itemSize()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QStandardItemModel model;
        model.appendRow(folderItem(QStringLiteral("folder"), count));
        VFileItemDelegate delegate;
        // The private object is constructed here and not taken from the delegate, which is why the
        // information list below is set on it directly and not through the delegate's setter.
        VFileItemDelegatePrivate d(&delegate);
        const QModelIndex index = model.index(0, 0);
        QCOMPARE(d.itemSize(index, d.fileItemOf(index)), text);
        // As an information line under the name, in an icon layout.
        d.informationList = { VFileItemDelegate::Size };
        QCOMPARE(d.information(itemOption(QStyleOptionViewItem::Top, QRect(0, 0, 100, 100)), index, d.fileItemOf(index)), text);
        // Not in a tree or table with the icon on the left.
        QCOMPARE(d.information(itemOption(QStyleOptionViewItem::Left, QRect(0, 0, 100, 100)), index, d.fileItemOf(index)), QString());
    }

    void properties()
    {
        VFileItemDelegate delegate;
        QVERIFY(delegate.showInformation().isEmpty());
        QCOMPARE(delegate.shadowColor(), QColor(Qt::transparent));
        QCOMPARE(delegate.shadowOffset(), QPointF(1, 1));
        QCOMPARE(delegate.shadowBlur(), 2.0);
        QVERIFY(delegate.showToolTipWhenElided());
        QCOMPARE(delegate.wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        // A single value becomes a list of one. NoInformation, in contrast, has to clear the list
        // and not be stored as an entry, since callers test the list for being empty.
        delegate.setShowInformation(VFileItemDelegate::Owner);
        QCOMPARE(delegate.showInformation(), VFileItemDelegate::InformationList { VFileItemDelegate::Owner });
        delegate.setShowInformation(VFileItemDelegate::NoInformation);
        QVERIFY(delegate.showInformation().isEmpty());
        QCOMPARE(delegate.property("shadowBlur").toDouble(), 2.0);
    }

    void iconRectOfOtherColumnsIsNull()
    {
        QStandardItemModel model(1, 2);
        model.setData(model.index(0, 0), squareIcon(), Qt::DecorationRole);
        VFileItemDelegate delegate;
        const QStyleOptionViewItem option = itemOption(QStyleOptionViewItem::Left, QRect(0, 0, 200, 40));
        QVERIFY(delegate.iconRect(option, model.index(0, 1)).isNull());
        // A rectangle of zero size counts as null at any position, for example at (5, 5). This
        // comparison also pins it to the origin, making it equal to a default QRect.
        QCOMPARE(delegate.iconRect(option, model.index(0, 1)), QRect(QPoint(0, 0), QPoint(-1, -1)));
        QCOMPARE(delegate.iconRect(option, model.index(0, 0)).size(), QSize(32, 32));
    }

    void sizeHint()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("short")));
        model.appendRow(new QStandardItem(QStringLiteral("a rather long name that wraps over several lines")));
        model.appendRow(new QStandardItem(QStringLiteral("x")));
        VFileItemDelegate delegate;
        // The empty rectangle gives no width to wrap to, so the delegate has to choose one from
        // the icon size.
        QStyleOptionViewItem option = itemOption(QStyleOptionViewItem::Top, QRect());
        option.features |= QStyleOptionViewItem::WrapText;
        const int lineSpacing = option.fontMetrics.lineSpacing();

        const QSize oneLine = delegate.sizeHint(option, model.index(0, 0));
        const QSize shorter = delegate.sizeHint(option, model.index(2, 0));
        // "short" and "x" differ in width but both take one line, so their heights must agree.
        QCOMPARE(oneLine.height(), shorter.height());
        // With a line spacing of 15, for example, the height must be from 47 to 71: the 32 of the
        // icon, one line of text, and some room for margins.
        QVERIFY(oneLine.height() >= 32 + lineSpacing);
        QVERIFY(oneLine.height() < 32 + 2 * lineSpacing + 10);

        const QSize wrapped = delegate.sizeHint(option, model.index(1, 0));
        QVERIFY2(wrapped.height() >= oneLine.height() + lineSpacing, qPrintable(QStringLiteral("%1 %2").arg(wrapped.height()).arg(oneLine.height())));
        // Wrapped to the icon width plus 10 and the text margins.
        QVERIFY(wrapped.width() <= 32 + 10 + 12 + 1);

        // Elided to the maximum size.
        delegate.setMaximumSize(QSize(60, oneLine.height()));
        // boundedTo takes the smaller value of each dimension, so this holds exactly when the hint
        // exceeds the maximum in neither. Against a maximum of 60 x 47, a hint of 54 x 47 stays as
        // it is and passes, while 54 x 62 would be cut to 54 x 47 and fail.
        QCOMPARE(delegate.sizeHint(option, model.index(1, 0)), QSize(60, oneLine.height()).boundedTo(delegate.sizeHint(option, model.index(1, 0))));
        QVERIFY(delegate.sizeHint(option, model.index(1, 0)).width() <= 60);

        // A model's own size hint wins.
        model.setData(model.index(0, 0), QSize(7, 9), Qt::SizeHintRole);
        // The maximum size is still set from above, but 7 x 9 lies within it, so this does not
        // tell which of the two would win in a conflict.
        QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), QSize(7, 9));
    }

    void newlineStartsASecondLine()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("first\nsecond")));
        model.appendRow(new QStandardItem(QStringLiteral("first second")));
        VFileItemDelegate delegate;
        VFileItemDelegatePrivate d(&delegate);
        // Without wrapping, only the newline breaks the name.
        QStyleOptionViewItem option = itemOption(QStyleOptionViewItem::Left, QRect(0, 0, 400, 200));
        // Goes through the layout steps in order: complete the option, choose the margins for it,
        // then lay out the text with both. Each call works on its own copy, so what is prepared
        // for one index does not reach the next.
        const auto lines = [&](const QModelIndex &index) {
            QStyleOptionViewItem opt(option);
            d.prepareOption(opt, index);
            d.selectMargins(opt);
            QTextLayout label;
            QTextLayout info;
            d.layOutTextBlocks(opt, index, label, info);
            return label.lineCount();
        };
        // QTextLayout breaks a line at the Unicode line separator U+2028 but not at a plain
        // newline, so the display text has to have the one replaced by the other.
        QVERIFY(d.displayText(model.index(0, 0)).contains(QChar(0x2028)));
        QCOMPARE(lines(model.index(0, 0)), 2);
        // The same words with a space stay on one line, which shows that 400 pixels are wide
        // enough and that the second line above comes from the separator alone.
        QCOMPARE(lines(model.index(1, 0)), 1);
        // The size hint grows by the second line (with an icon lower than one line).
        const int lineSpacing = option.fontMetrics.lineSpacing();
        option.rect = QRect();
        // Beside a 32 pixel icon, two lines of 15 would need only 30, and both hints could be
        // equally high. With 8 pixels the text decides the height, so the extra line has to show.
        option.decorationSize = QSize(8, 8);
        QVERIFY(delegate.sizeHint(option, model.index(0, 0)).height() >= delegate.sizeHint(option, model.index(1, 0)).height() + lineSpacing - 1);
    }

    void rightToLeftMirrors_data()
    {
        QTest::addColumn<int>("position");
        QTest::addRow("left") << int(QStyleOptionViewItem::Left);
        QTest::addRow("top") << int(QStyleOptionViewItem::Top);
    }

    void rightToLeftMirrors()
    {
        QFETCH(int, position);
        QStandardItemModel model;
        model.appendRow(new QStandardItem(squareIcon(), QStringLiteral("name")));
        VFileItemDelegate delegate;
        const QRect rect(10, 20, 200, 80);
        const auto pos = QStyleOptionViewItem::Position(position);
        const QRect ltr = delegate.iconRect(itemOption(pos, rect), model.index(0, 0));
        const QRect rtl = delegate.iconRect(itemOption(pos, rect, Qt::RightToLeft), model.index(0, 0));
        QCOMPARE(rtl.size(), ltr.size());
        // QRect::right() is the last pixel inside, so the item spans 10 to 209 and both gaps are
        // counted alike. An icon from 14 to 45 leaves a gap of 4 on the left; mirrored, it has to
        // end at 205.
        QCOMPARE(ltr.left() - rect.left(), rect.right() - rtl.right());
        // Only the horizontal position is mirrored.
        QCOMPARE(rtl.top(), ltr.top());

        // The shape has to follow the icon to the other side; just the outer edges of the two
        // regions are compared.
        const QRegion ltrShape = delegate.shape(itemOption(pos, rect), model.index(0, 0));
        const QRegion rtlShape = delegate.shape(itemOption(pos, rect, Qt::RightToLeft), model.index(0, 0));
        QCOMPARE(ltrShape.boundingRect().left() - rect.left(), rect.right() - rtlShape.boundingRect().right());
    }

    void shadowIsPainted()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("shadowed")));
        VFileItemDelegate delegate;
        QStyleOptionViewItem option = itemOption(QStyleOptionViewItem::Left, QRect(0, 0, 200, 40));
        // White text on black gives pixels with equal red, green and blue, so anything clearly red
        // can come only from the shadow.
        option.palette.setColor(QPalette::Text, Qt::white);
        // The delegate is captured by reference, so the second call paints with the shadow set in
        // between.
        const auto render = [&] {
            QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(0, 0));
            return image;
        };
        const QImage plain = render();
        delegate.setShadowColor(Qt::red);
        // Moved by two pixels, the shadow sticks out from under the glyphs and is not hidden by
        // the white text.
        delegate.setShadowOffset(QPointF(2, 2));
        const QImage shadowed = render();
        QVERIFY(plain != shadowed);
        int reddish = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 200; ++x) {
                const QColor c = shadowed.pixelColor(x, y);
                // Adds 1 for each pixel that is red with hardly any green or blue. A bright text
                // pixel such as (200, 200, 200) fails on its green.
                reddish += c.red() > 40 && c.green() < 20 && c.blue() < 20;
                // The rendering without a shadow is put to a similar test and must have no such
                // pixel, or the count would prove nothing.
                QCOMPARE(plain.pixelColor(x, y).red() > 40 && plain.pixelColor(x, y).green() < 20, false);
            }
        }
        QVERIFY(reddish > 0);
    }

    // Return and Enter commit, and Escape closes without changing the name. For ".." and an empty
    // name, Return is refused: the model keeps the old name and the editor stays open for a
    // correction.
    void editorCommitsAndCancels_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("closes");
        QTest::addRow("return") << int(Qt::Key_Return) << QStringLiteral("renamed.txt") << QStringLiteral("renamed.txt") << true;
        QTest::addRow("enter") << int(Qt::Key_Enter) << QStringLiteral("other") << QStringLiteral("other") << true;
        QTest::addRow("escape") << int(Qt::Key_Escape) << QStringLiteral("renamed.txt") << QStringLiteral("old.txt") << true;
        QTest::addRow("dot dot") << int(Qt::Key_Return) << QStringLiteral("..") << QStringLiteral("old.txt") << false;
        QTest::addRow("empty") << int(Qt::Key_Return) << QString() << QStringLiteral("old.txt") << false;
    }

    void editorCommitsAndCancels()
    {
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(bool, closes);
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("old.txt")));
        QListView view;
        VFileItemDelegate delegate;
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex index = model.index(0, 0);
        view.edit(index);
        // The pointer becomes null by itself once the editor is deleted, which is how the end of
        // the test sees that it is gone.
        QPointer<QTextEdit> editor = view.findChild<QTextEdit *>(QStringLiteral("nameEdit"));
        QVERIFY(editor);
        // createEditor returns a disabled editor, as suffixOfTwoParts checks; once the view has
        // opened it for editing, it must accept input.
        QVERIFY(editor->isEnabled());
        // The name without its suffix is preselected.
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("old"));
        editor->setPlainText(typed);
        // Attached after the text is set, so that it counts only what the key press causes.
        QSignalSpy closed(&delegate, &QAbstractItemDelegate::closeEditor);
        QTest::keyClick(editor, Qt::Key(key));
        QCOMPARE(closed.count(), closes ? 1 : 0);
        QCOMPARE(model.data(index).toString(), expected);
        if (closes) {
            // Closing only schedules the deletion, so the event loop has to run before the pointer
            // becomes null.
            QTRY_VERIFY(editor.isNull());
        } else {
            QCOMPARE(editor->toPlainText(), typed); // no newline inserted
        }
    }

    // The hovered item is drawn from its two cached renderings, blended by
    // the eased progress of a clock the test steps by hand.
    void hoverFadesThroughCachedRenderings()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(squareIcon(), QStringLiteral("hovered")));
        QListView view;
        VFileItemDelegate delegate;
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The style decides whether widgets animate at all; without animation there are no steps
        // in between to look at.
        if (!view.style()->styleHint(QStyle::SH_Widget_Animate, nullptr, &view)) {
            QSKIP("the style does not animate");
        }
        auto *handler = delegate.findChild<Vexa::DelegateAnimationHandler *>();
        QVERIFY(handler);
        qint64 time = 5000;
        // The handler reads the local variable through the reference, so adding to it moves the
        // clock and the test does not depend on real time.
        handler->setClock([&time] { return time; });
        const QModelIndex index = model.index(0, 0);
        QStyleOptionViewItem option = itemOption(QStyleOptionViewItem::Left, QRect(0, 0, 200, 40));
        // Animation states are counted per view, so the option has to name the view it is painted
        // for.
        option.widget = &view;
        option.state |= QStyle::State_MouseOver;
        // The centre of the icon is clear of the text and of the icon's edges, so one pixel is
        // enough to follow the fade.
        const QPoint iconCentre = delegate.iconRect(option, index).center();
        const auto render = [&] {
            QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            delegate.paint(&painter, option, index);
            painter.end();
            return image.pixelColor(iconCentre);
        };
        // The first paint with the mouse over starts the fade at 5000. Its progress is still zero,
        // so the icon shows its plain colour.
        const QColor regular = render();
        QCOMPARE(regular, QColor(Qt::darkGreen));
        time += 75;
        handler->tick();
        // At 5075 the fade is halfway in time. Progress is eased, so the test below asks only for
        // a value strictly between the two ends and not for their exact mean.
        const QColor half = render();
        time += 75;
        handler->tick();
        const QColor hovered = render();
        QVERIFY2(hovered.green() > regular.green(), qPrintable(hovered.name()));
        QVERIFY2(half.green() > regular.green() && half.green() < hovered.green(), qPrintable(half.name()));
        // At 5150 the fade is complete, and the handler must stop ticking and not keep repainting
        // an item that no longer changes.
        QVERIFY(!handler->isTicking());

        // A new icon fades in over the old one.
        QPixmap red(32, 32);
        red.fill(Qt::red);
        model.setData(index, QIcon(red), Qt::DecorationRole);
        // Painted before the clock moves, so the new icon has no weight yet and the pixel must
        // equal the last one of the old icon.
        const QColor fadeStart = render();
        QCOMPARE(fadeStart, hovered);
        QVERIFY(handler->isTicking());
        time += 150;
        handler->tick();
        const QColor fadeEnd = render();
        // The mouse is still over the item, so the fade ends in the hovered look of the red icon
        // and not in pure red; hence limits and not an exact colour.
        QVERIFY2(fadeEnd.red() > 200 && fadeEnd.green() < hovered.green(), qPrintable(fadeEnd.name()));
    }

    void jobOverlaySpins()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(squareIcon(), QStringLiteral("busy")));
        QListView view;
        VFileItemDelegate delegate;
        delegate.setJobTransfersVisible(true);
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (!view.style()->styleHint(QStyle::SH_Widget_Animate, nullptr, &view)) {
            QSKIP("the style does not animate");
        }
        const QModelIndex index = model.index(0, 0);
        QStyleOptionViewItem option = itemOption(QStyleOptionViewItem::Left, QRect(0, 0, 200, 40));
        option.widget = &view;
        const auto render = [&] {
            QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            delegate.paint(&painter, option, index);
            return image;
        };
        const QImage idle = render();
        auto *handler = delegate.findChild<Vexa::DelegateAnimationHandler *>();
        // Painting an item with neither a job nor the mouse over it must leave no animation state
        // behind.
        QCOMPARE(handler->stateCount(&view), 0);
        model.setData(index, true, VDirModel::HasJobRole);
        const QImage busy = render();
        // Whole images are compared, so the overlay is noticed wherever in the item it is drawn.
        QVERIFY(busy != idle);
        QCOMPARE(handler->stateCount(&view), 1);
        QVERIFY(handler->isTicking());
        model.setData(index, false, VDirModel::HasJobRole);
        // The tick is called by hand so that the handler takes note of the finished job at once,
        // with no wait for its timer.
        handler->tick();
        QVERIFY(!handler->isTicking());
    }

    void toolTipOnlyWhenElided_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whenElided");
        QTest::addColumn<bool>("shown");
        const QString longName = QStringLiteral("a name far too long to fit into the narrow item.txt");
        QTest::addRow("elided") << longName << true << true;
        QTest::addRow("elided, switched off") << longName << false << false;
        QTest::addRow("fits") << QStringLiteral("short") << true << false;
    }

    void toolTipOnlyWhenElided()
    {
        QFETCH(QString, name);
        QFETCH(bool, whenElided);
        QFETCH(bool, shown);
        QStandardItemModel model;
        auto *item = new QStandardItem(name);
        // The model offers a tool tip in every row, so the outcome hangs on the elision and the
        // switch alone.
        item->setToolTip(name);
        model.appendRow(item);
        QListView view;
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        VFileItemDelegate delegate;
        delegate.setShowToolTipWhenElided(whenElided);
        // The item is 120 pixels wide and the icon takes 32 of them, leaving at most 88 for the
        // name: enough for "short", far too little for the long one.
        QStyleOptionViewItem option = itemOption(QStyleOptionViewItem::Left, QRect(0, 0, 120, 30));
        option.widget = &view;
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), view.viewport()->mapToGlobal(QPoint(5, 5)));
        // The delegate is not set on the view but asked directly; its return value tells whether
        // it handled the event by showing a tip.
        QCOMPARE(delegate.helpEvent(&event, &view, option, model.index(0, 0)), shown);
    }

    void suffixOfTwoParts()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("backup.tar.gz")));
        QWidget parent;
        VFileItemDelegate delegate;
        const QModelIndex index = model.index(0, 0);
        // Without a view nothing calls the steps of editing in turn, so the test can look at the
        // editor between its creation and its filling.
        auto *editor = qobject_cast<QTextEdit *>(delegate.createEditor(&parent, itemOption(QStyleOptionViewItem::Left, QRect()), index));
        QVERIFY(editor);
        QVERIFY(!editor->isEnabled());
        delegate.setEditorData(editor, index);
        // Both parts, ".tar.gz", count as the suffix, so typing over the selection keeps them;
        // cutting at the last dot alone would select "backup.tar".
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("backup"));
        model.setData(index, QStringLiteral("changed"));
        // A view calls this again when the data of an item being edited changes. The second call
        // must leave the text alone, or a change in the model would wipe out what the user has
        // typed.
        delegate.setEditorData(editor, index);
        QCOMPARE(editor->toPlainText(), QStringLiteral("backup.tar.gz"));
    }
};

// Creates the QApplication first, which the fonts, pixmaps and widgets used above need.
QTEST_MAIN(VFileItemDelegateTest)

#include "vfileitemdelegatetest.moc"
