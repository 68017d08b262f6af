/*
 * Draws, measures and edits the file items of a view. Methods that lay an item out copy the view's
 * option, let prepareOption fill the copy from the model, call selectMargins, and then share the
 * same geometry helpers, so that painting, size hints and the editor agree on where icon and text
 * lie. The chosen margins stay in the private object between calls and belong to the item handled
 * last. In paint, an item with an animation state can be drawn from two cached renderings, plain
 * and hovered, blended by the progress of the animation.
 */
#include "vfileitemdelegate.h"
#include "cachedrendering_p.h"
#include "delegateanimationhandler_p.h"
#include "global.h"
#include "imagefilter_p.h"
#include "vcolorscheme.h"
#include "vdirmodel.h"
#include "vfileitemdelegate_p.h"
#include "vi18n.h"
#include "viconeffect.h"
#include "vstringhandler.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QPaintEngine>
#include <QPainter>
#include <QTextBlock>
#include <QTextEdit>

#include <cmath>

namespace {
// QTextLayout starts a new line at U+2028 but not at a newline character, so the lines within a
// label are joined with this one.
constexpr QChar lineSeparator(0x2028);

// Stands for "no width limit" when nothing else bounds a label: any width
// far beyond a screen lays out the same.
constexpr int unlimitedTextWidth = 32757;

// An option may come without a widget; the application's style serves then.
QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}
} // namespace

// The margins set here are taken once, from the application's style at construction. activeMargins
// points at the vertical set from the start, so that a helper called before selectMargins has a
// set to read.
VFileItemDelegatePrivate::VFileItemDelegatePrivate(VFileItemDelegate *parent)
    : q(parent)
    , animationHandler(new Vexa::DelegateAnimationHandler(parent))
    , activeMargins(&verticalMargins)
{
    const int h = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    const int v = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameVMargin);
    verticalMargins.text = { 6, 6, 2, 2 };
    verticalMargins.icon = { h, h, v, v };
    // The wide margin, four times the style's focus frame margin, changes sides with the reading
    // direction, to stay at the same end of the text.
    if (QApplication::isRightToLeft()) {
        horizontalMargins.text = { 4 * h, h, v, v };
    } else {
        horizontalMargins.text = { h, 4 * h, v, v };
    }
    horizontalMargins.icon = { h, h, v, v };
}

// The inverse of what subtractMargins does to a rectangle: 100x20 with 6 at left and right and 2
// at top and bottom becomes 112x24.
QSize VFileItemDelegatePrivate::addMargins(const QSize &size, const MarginSet &m)
{
    return QSize(size.width() + m.left + m.right, size.height() + m.top + m.bottom);
}

QRect VFileItemDelegatePrivate::subtractMargins(const QRect &rect, const MarginSet &m)
{
    return rect.adjusted(m.left, m.top, -m.right, -m.bottom);
}

// An index without a model, or whose data holds no VFileItem, gives a null item; information,
// prepareOption and itemIcon test isNull() for this.
VFileItem VFileItemDelegatePrivate::fileItemOf(const QModelIndex &index) const
{
    if (!index.model()) {
        return VFileItem();
    }
    const QVariant value = index.data(VDirModel::FileItemRole);
    return value.canConvert<VFileItem>() ? value.value<VFileItem>() : VFileItem();
}

bool VFileItemDelegatePrivate::isIconAboveText(const QStyleOptionViewItem &option) const
{
    return option.decorationPosition == QStyleOptionViewItem::Top || option.decorationPosition == QStyleOptionViewItem::Bottom;
}

// Has to run before textArea, layOutTextBlocks, iconTopLeft and the size hints, which read
// activeMargins. The pointer is shared by the items of the delegate, so it is set anew for each
// item that is laid out.
void VFileItemDelegatePrivate::selectMargins(const QStyleOptionViewItem &option)
{
    activeMargins = isIconAboveText(option) ? &verticalMargins : &horizontalMargins;
}

// A list view shows information in either layout; another view shows it only with the icon above
// or below the text.
bool VFileItemDelegatePrivate::showsInformation(const QStyleOptionViewItem &option) const
{
    return qobject_cast<const QListView *>(option.widget) || isIconAboveText(option);
}

QString VFileItemDelegatePrivate::itemSize(const QModelIndex &index, const VFileItem &item) const
{
    if (item.isFile()) {
        return Vexa::convertSize(item.size());
    }
    // For an item that is not a file, the size is its number of children. A count of -1, or a
    // value that is not an int, gives no text, while 0 still gives a count.
    const QVariant value = index.data(VDirModel::ChildCountRole);
    if (value.typeId() == QMetaType::Int && value.toInt() != -1) {
        const int count = value.toInt();
        return i18ncp("Items in a folder", "1 item", "%1 items", count);
    }
    return QString();
}

QString VFileItemDelegatePrivate::information(const QStyleOptionViewItem &option, const QModelIndex &index, const VFileItem &item) const
{
    QString text;
    // An empty result tells layOutTextBlocks and textSizeHint that the item has no information
    // block.
    if (informationList.isEmpty() || item.isNull() || !showsInformation(option)) {
        return text;
    }
    for (VFileItemDelegate::Information kind : informationList) {
        // Skipped before the separator is added, so it leaves no blank line.
        if (kind == VFileItemDelegate::NoInformation) {
            continue;
        }
        // The separator goes before a kind, and only once there is some text. A folder without a
        // child count, asked for Size and then Owner, gives the owner alone; asked for Owner and
        // then Size, it gives the owner followed by a separator.
        if (!text.isEmpty()) {
            text += lineSeparator;
        }
        switch (kind) {
        case VFileItemDelegate::Size:
            text += itemSize(index, item);
            break;
        case VFileItemDelegate::Permissions:
            text += item.permissionsString();
            break;
        case VFileItemDelegate::OctalPermissions:
            // The leading 0 marks the number as octal: 420 becomes "0644".
            text += QLatin1Char('0') + QString::number(item.permissions(), 8);
            break;
        case VFileItemDelegate::Owner:
            text += item.user();
            break;
        case VFileItemDelegate::OwnerAndGroup:
            text += item.user() + QLatin1Char(':') + item.group();
            break;
        case VFileItemDelegate::CreationTime:
            text += item.timeString(VFileItem::CreationTime);
            break;
        case VFileItemDelegate::ModificationTime:
            text += item.timeString(VFileItem::ModificationTime);
            break;
        case VFileItemDelegate::AccessTime:
            text += item.timeString(VFileItem::AccessTime);
            break;
        case VFileItemDelegate::MimeType:
            text += item.isMimeTypeKnown() ? item.mimetype() : i18nc("@info mimetype", "Unknown");
            break;
        case VFileItemDelegate::FriendlyMimeType:
            text += item.isMimeTypeKnown() ? item.mimeComment() : i18nc("@info mimetype", "Unknown");
            break;
        case VFileItemDelegate::LinkDest:
            text += item.linkDest();
            break;
        case VFileItemDelegate::LocalPathOrUrl:
            // An item without a local path shows its URL.
            text += !item.localPath().isEmpty() ? item.localPath() : item.url().toDisplayString();
            break;
        case VFileItemDelegate::Comment:
            text += item.comment();
            break;
        case VFileItemDelegate::NoInformation:
            break;
        }
    }
    return text;
}

QString VFileItemDelegatePrivate::displayText(const QModelIndex &index) const
{
    // The type of the value decides how it is written. A type not listed here gives an empty text,
    // and prepareOption then does not set HasDisplay.
    const QVariant value = index.data(Qt::DisplayRole);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        return QLocale().toString(value.toInt());
    case QMetaType::Double:
        // Six decimals are written even when they are zeros, so 1.5 gets five of them.
        return QLocale().toString(value.toDouble(), 'f', 6);
    case QMetaType::QString:
        // In column 1 the model's string is not used: itemSize supplies the size or the number of
        // children instead.
        if (index.column() == 1) {
            return itemSize(index, fileItemOf(index));
        }
        // Newlines become line separators for QTextLayout. preProcessWrap adds the break
        // opportunities that breaksInLongWordsOnly later weighs against the width of the line.
        return VStringHandler::preProcessWrap(value.toString().replace(QLatin1Char('\n'), lineSeparator));
    default:
        return QString();
    }
}

QIcon VFileItemDelegatePrivate::decorationIcon(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::DecorationRole);
    switch (value.typeId()) {
    case QMetaType::QIcon:
        return value.value<QIcon>();
    case QMetaType::QPixmap: {
        QIcon icon;
        icon.addPixmap(value.value<QPixmap>());
        return icon;
    }
    // A plain colour is shown as a swatch that fills the decoration size.
    case QMetaType::QColor: {
        QPixmap pixmap(option.decorationSize);
        pixmap.fill(value.value<QColor>());
        return QIcon(pixmap);
    }
    default:
        return QIcon();
    }
}

// Fills the view's option with what the model says about the item. Measuring and drawing rely on
// the font, text, icon and index set here, so an option has to pass through before it is laid out.
// The view's font, alignment and background stay where the model gives none.
void VFileItemDelegatePrivate::prepareOption(QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant font = index.data(Qt::FontRole);
    if (font.isValid()) {
        // The model's font wins only in the attributes it sets; the rest comes from the view's
        // font. The metrics have to follow each change of font, since elision and line spacing are
        // computed from them.
        option.font = font.value<QFont>().resolve(option.font);
        option.fontMetrics = QFontMetrics(option.font);
    }
    const VFileItem item = fileItemOf(index);
    if (!item.isNull() && item.isLink()) {
        // Links are shown in italics, on top of whatever font was chosen above.
        option.font.setItalic(true);
        option.fontMetrics = QFontMetrics(option.font);
    }
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    if (alignment.isValid()) {
        option.displayAlignment = Qt::Alignment(alignment.toInt());
    }
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid()) {
        option.backgroundBrush = brushFromValue(background, option);
    }
    option.text = displayText(index);
    if (!option.text.isEmpty()) {
        option.features |= QStyleOptionViewItem::HasDisplay;
    }
    option.icon = decorationIcon(option, index);
    if (!option.icon.isNull()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
    }
    // Asks the style to highlight the icon together with the text of a selected item.
    option.showDecorationSelected = true;
    // iconTopLeft reads the column from here.
    option.index = index;
}

QBrush VFileItemDelegatePrivate::brushFromValue(const QVariant &value, const QStyleOptionViewItem &option) const
{
    // VStatefulBrush gets its type id at run time, so it cannot be a case of the switch. The brush
    // it yields depends on the palette of the option.
    if (value.userType() == qMetaTypeId<VStatefulBrush>()) {
        return value.value<VStatefulBrush>().brush(option.palette);
    }
    switch (value.typeId()) {
    case QMetaType::QBrush:
        return value.value<QBrush>();
    case QMetaType::QColor:
        return QBrush(value.value<QColor>());
    // An unlisted type gives a brush without a pattern, whose colour is black; as a foreground it
    // makes layOutItemText use black text.
    default:
        return QBrush();
    }
}

QBrush VFileItemDelegatePrivate::textBrush(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Disabled is tested before inactive, so a disabled item in an inactive window is drawn
    // disabled.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : !(option.state & QStyle::State_Active)                               ? QPalette::Inactive
                                                                               : QPalette::Active;
    // Selection comes before the model's foreground, since the text then has to be readable on the
    // highlight colour.
    if (option.state & QStyle::State_Selected) {
        return option.palette.brush(group, QPalette::HighlightedText);
    }
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.isValid()) {
        return brushFromValue(foreground, option);
    }
    return option.palette.brush(group, QPalette::Text);
}

QTextOption VFileItemDelegatePrivate::textOption(const QStyleOptionViewItem &option) const
{
    QTextOption textOption;
    textOption.setTextDirection(option.direction);
    // visualAlignment swaps left and right for a right-to-left item, unless the alignment is
    // marked as absolute.
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    // wrapMode counts only when the view asks for wrapped text.
    textOption.setWrapMode((option.features & QStyleOptionViewItem::WrapText) ? wrapMode : QTextOption::NoWrap);
    return textOption;
}

// The break opportunities the display text has after dots, slashes and the
// like are for words too wide for a line: in a word that fits they would win
// over the white space before it ("Grüße aus Köln." over "txt").
static QString breaksInLongWordsOnly(const QString &text, const QTextLayout &layout, int maxWidth)
{
    const QChar zeroWidthSpace(0x200B);
    const QTextOption::WrapMode mode = layout.textOption().wrapMode();
    // Without automatic wrapping the break opportunities have no effect, and the text can stay as
    // it is.
    if (mode == QTextOption::NoWrap || mode == QTextOption::ManualWrap || !text.contains(zeroWidthSpace)) {
        return text;
    }
    const QFontMetricsF metrics(layout.font());
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        // A word runs to the next space. isSpace() is true for a line separator but not for a zero
        // width space, so a separator ends the word while break opportunities stay inside it.
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace()) {
            ++end;
        }
        QString word = text.mid(start, end - start);
        if (word.contains(zeroWidthSpace)) {
            // The word is measured without its break opportunities and loses them if it fits. At a
            // maxWidth of 100, a word 80 wide can no longer be split and moves to the next line
            // whole, while one 140 wide keeps them.
            const QString plain = QString(word).remove(zeroWidthSpace);
            if (metrics.horizontalAdvance(plain) <= maxWidth) {
                word = plain;
            }
        }
        result += word;
        // The space or line separator is copied as found. At the end of the text there is none,
        // and start then passes the end and stops the loop.
        if (end < text.size()) {
            result += text.at(end);
        }
        start = end + 1;
    }
    return result;
}

// Breaks text into lines for a width of maxWidth and stacks them from the top, each one below the
// font's leading. Returns the width of the widest line, rounded up, and the total height. That
// width can exceed maxWidth when wrapping is off or a word has no place to break, which the
// overload with constraints tests for.
QSize VFileItemDelegatePrivate::layOutText(QTextLayout &layout, const QString &text, int maxWidth) const
{
    QFontMetrics metrics(layout.font());
    const int leading = metrics.leading();
    int height = 0;
    qreal widest = 0;
    layout.setText(breaksInLongWordsOnly(text, layout, maxWidth));
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(maxWidth);
        height += leading;
        line.setPosition(QPointF(0, height));
        height += int(line.height());
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSize(int(std::ceil(widest)), height);
}

QSize VFileItemDelegatePrivate::layOutText(QTextLayout &layout, const QStyleOptionViewItem &option, const QString &text, const QSize &constraints) const
{
    QSize size = layOutText(layout, text, constraints.width());
    if (size.width() > constraints.width() || size.height() > constraints.height()) {
        // elideLayout reads the lines just laid out, so the first pass has to come before it. Its
        // result then replaces the text of the layout, and the size returned is that of the
        // shortened text.
        const QString elided = elideLayout(layout, option, constraints);
        size = layOutText(layout, elided, constraints.width());
    }
    return size;
}

QString VFileItemDelegatePrivate::elideLayout(QTextLayout &layout, const QStyleOptionViewItem &option, const QSize &size) const
{
    const QString text = layout.text();
    // Text that can form only one line is cut to the width; the height plays no part.
    if (!(option.features & QStyleOptionViewItem::WrapText) && !text.contains(lineSeparator)) {
        return option.fontMetrics.elidedText(text, option.textElideMode, size.width());
    }
    QFontMetrics metrics(layout.font());
    const int leading = metrics.leading();
    QString elided;
    qreal y = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int start = line.textStart();
        const int length = line.textLength();
        y += leading;
        const QString lineText = text.mid(start, length);
        if (y + line.height() + metrics.lineSpacing() > size.height()) {
            // The last line that fits.
            if (line.naturalTextWidth() < size.width() && lineText.endsWith(lineSeparator)) {
                // A line that ends at a separator is kept without it, so that nothing starts below
                // the last line.
                elided += lineText.chopped(1);
            } else {
                // The whole rest of the text is elided to one width, so the ellipsis stands for
                // the following lines too. A rest that fits comes back unchanged.
                elided += option.fontMetrics.elidedText(text.mid(start), option.textElideMode, size.width());
            }
            break;
        }
        if (line.naturalTextWidth() > size.width()) {
            elided += option.fontMetrics.elidedText(lineText, option.textElideMode, size.width());
            // The cut can take away the separator at the end of the line, and without it the next
            // line would run on in this one.
            if (!elided.endsWith(lineSeparator)) {
                elided += lineSeparator;
            }
        } else {
            elided += lineText;
        }
        y += line.height();
    }
    return elided;
}

// Starts from the item's own corner, takes the icon box off the side it stands on, then moves the
// area into the view and mirrors it for right to left. With an item 200 wide and an icon box 36
// wide on the left, the text area runs from 37 to 199. The text margins are still part of the
// result.
QRect VFileItemDelegatePrivate::textArea(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only column 0 reserves room for an icon.
    const QSize iconSize = index.column() == 0 ? addMargins(option.decorationSize, activeMargins->icon) : QSize(0, 0);
    const QRect itemRect = subtractMargins(option.rect, activeMargins->item);
    QRect area(QPoint(0, 0), itemRect.size());
    switch (option.decorationPosition) {
    case QStyleOptionViewItem::Top:
        area.setTop(iconSize.height() + 1);
        break;
    case QStyleOptionViewItem::Bottom:
        area.setBottom(itemRect.height() - iconSize.height() - 1);
        break;
    case QStyleOptionViewItem::Left:
        area.setLeft(iconSize.width() + 1);
        break;
    case QStyleOptionViewItem::Right:
        area.setRight(itemRect.width() - iconSize.width() - 1);
        break;
    }
    area.translate(itemRect.topLeft());
    return QStyle::visualRect(option.direction, option.rect, area);
}

// Lays out the name, with the information under it when there is room, and positions both layouts
// in view coordinates. Returns the rectangle close around the two. infoLayout is left without text
// when no information is shown, which paintText tests.
QRect VFileItemDelegatePrivate::layOutTextBlocks(
    const QStyleOptionViewItem &option, const QModelIndex &index, QTextLayout &labelLayout, QTextLayout &infoLayout) const
{
    const QString info = information(option, index, fileItemOf(index));
    labelLayout.setFont(option.font);
    labelLayout.setTextOption(textOption(option));

    const QRect textRect = subtractMargins(textArea(option, index), activeMargins->text);
    QSize labelLimit = textRect.size();
    QSize infoLimit = textRect.size();
    const int lineSpacing = option.fontMetrics.lineSpacing();
    bool showInfo = false;
    // Two lines are the least that can hold a name and information. One line is set aside before
    // the name is laid out, and the name's real height then decides what the information gets: of
    // a height of 60 with lines of 15, the name may use 45, and if it uses 30 the information gets
    // the other 30.
    if (!info.isEmpty() && textRect.height() >= 2 * lineSpacing) {
        infoLayout.setFont(labelLayout.font());
        infoLayout.setTextOption(labelLayout.textOption());
        labelLimit.rheight() -= lineSpacing;
        showInfo = true;
    }

    const QSize labelSize = layOutText(labelLayout, option, option.text, labelLimit);
    infoLimit.rheight() -= labelSize.height();
    const QSize infoSize = showInfo ? layOutText(infoLayout, option, info, infoLimit) : QSize(0, 0);

    const QSize size(std::max(labelSize.width(), infoSize.width()), labelSize.height() + infoSize.height());
    const QRect bounding = QStyle::alignedRect(option.direction, option.displayAlignment, size, textRect);
    // The lines were made as wide as textRect and are aligned within that width, so the layouts
    // start at its left edge, not at that of bounding. Using bounding there would shift centred
    // text twice. Only the vertical place comes from bounding.
    labelLayout.setPosition(QPointF(textRect.left(), bounding.top()));
    infoLayout.setPosition(QPointF(textRect.left(), bounding.top() + labelSize.height()));
    return bounding;
}

QPoint VFileItemDelegatePrivate::iconTopLeft(const QStyleOptionViewItem &option) const
{
    if (option.index.column() > 0) {
        return QPoint(0, 0);
    }
    const QRect itemRect = subtractMargins(option.rect, activeMargins->item);
    Qt::Alignment alignment;
    switch (option.decorationPosition) {
    case QStyleOptionViewItem::Left:
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
        break;
    case QStyleOptionViewItem::Right:
        alignment = Qt::AlignRight | Qt::AlignVCenter;
        break;
    case QStyleOptionViewItem::Top:
        alignment = Qt::AlignHCenter | Qt::AlignTop;
        break;
    case QStyleOptionViewItem::Bottom:
        alignment = Qt::AlignHCenter | Qt::AlignBottom;
        break;
    }
    // The icon is centred in a box of the full decoration size, so that icons of different shapes
    // line up. Without margins, one of 64x40 in a box of 64x64 starts 12 below the top.
    const QRect nominal = QStyle::alignedRect(option.direction, alignment, addMargins(option.decorationSize, activeMargins->icon), itemRect);
    QRect actual(QPoint(0, 0), option.icon.actualSize(option.decorationSize, QIcon::Normal, QIcon::Off));
    actual.moveCenter(nominal.center());
    return actual.topLeft();
}

QSize VFileItemDelegatePrivate::textSizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The width allowed decides where the text breaks. It is the maximum size less the margins if
    // one is set, otherwise 10 more than the decoration for wrapped text above or below the icon
    // (48 gives 58), otherwise practically unlimited.
    int maxWidth;
    if (maximumSize.width() >= 1 && maximumSize.height() >= 1) {
        maxWidth = maximumSize.width() - activeMargins->item.left - activeMargins->item.right - activeMargins->text.left - activeMargins->text.right;
    } else if (isIconAboveText(option) && (option.features & QStyleOptionViewItem::WrapText)) {
        maxWidth = option.decorationSize.width() + 10;
    } else {
        maxWidth = unlimitedTextWidth;
    }
    QString label = option.text;
    const QString info = information(option, index, fileItemOf(index));
    if (!info.isEmpty()) {
        // Name and information are measured as one text, so the separator is needed to keep them
        // on different lines. Nothing is elided here; sizeHint cuts the total to maximumSize.
        label += lineSeparator + info;
    }
    QTextLayout layout;
    layout.setFont(option.font);
    layout.setTextOption(textOption(option));
    QSize size = layOutText(layout, label, maxWidth);
    if (!info.isEmpty()) {
        // With information the text claims the full width allowed, whatever its widest line.
        size.setWidth(maxWidth);
    }
    return addMargins(size, activeMargins->text);
}

QSize VFileItemDelegatePrivate::iconSizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != 0) {
        return QSize(0, 0);
    }
    QSize size = option.icon.actualSize(option.decorationSize, QIcon::Normal, QIcon::Off);
    if (!isIconAboveText(option)) {
        // Beside the text an icon claims the full decoration width, as textArea does, so that the
        // names of several rows start at the same place.
        size.setWidth(option.decorationSize.width());
    } else if (size.width() < option.decorationSize.width()) {
        // Above or below the text a narrow icon is given 10 more, up to the decoration width: at
        // 48, an icon 20 wide counts as 30 and one 45 wide as 48.
        size.setWidth(std::min(size.width() + 10, option.decorationSize.width()));
    }
    // Not less than the decoration's height, because iconTopLeft centres the icon in a box that
    // tall.
    size.setHeight(std::max(size.height(), option.decorationSize.height()));
    return addMargins(size, activeMargins->icon);
}

// Draws both layouts where layOutTextBlocks positioned them. boundingRect matters only for the
// shadow, where it sizes and places the pixmap.
void VFileItemDelegatePrivate::paintText(
    QPainter *painter, QTextLayout &labelLayout, const QColor &labelColor, QTextLayout &infoLayout, const QColor &infoColor, const QRect &boundingRect) const
{
    // A fully transparent shadow colour means no shadow. Otherwise the text is drawn once into a
    // pixmap, the shadow is made from that, and the pixmap itself is then laid over the shadow.
    if (shadowColor.alpha() > 0) {
        QPixmap pixmap(boundingRect.size());
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends this painter before the pixmap is read.
            QPainter p(&pixmap);
            // The layouts hold view coordinates; the shift brings the corner of boundingRect to
            // the corner of the pixmap.
            p.translate(-boundingRect.topLeft());
            p.setPen(labelColor);
            labelLayout.draw(&p, QPoint());
            if (!infoLayout.text().isEmpty()) {
                p.setPen(infoColor);
                infoLayout.draw(&p, QPoint());
            }
        }
        // The image is larger by the blur on each side, so that the shadow is not cut off at the
        // edge. A blur of 2.5 gives a margin of 3, and text of 100x30 an image of 106x36. The
        // margin is subtracted again when the image is placed.
        const int margin = int(std::ceil(shadowBlur));
        QImage image(boundingRect.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.drawImage(QPoint(margin, margin), pixmap.toImage());
        }
        Vexa::ImageFilter::shadowBlur(image, float(std::lround(shadowBlur)), shadowColor);
        painter->drawImage(boundingRect.topLeft() - QPoint(margin, margin) + shadowOffset.toPoint(), image);
        painter->drawPixmap(boundingRect.topLeft(), pixmap);
        return;
    }
    painter->save();
    painter->setPen(labelColor);
    labelLayout.draw(painter, QPoint());
    if (!infoLayout.text().isEmpty()) {
        painter->setPen(infoColor);
        infoLayout.draw(painter, QPoint());
    }
    painter->restore();
}

void VFileItemDelegatePrivate::paintFocusFrame(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect) const
{
    if (!(option.state & QStyle::State_HasFocus)) {
        return;
    }
    QStyleOptionFocusRect focusOption;
    focusOption.direction = option.direction;
    focusOption.fontMetrics = option.fontMetrics;
    focusOption.palette = option.palette;
    focusOption.rect = rect;
    // Some styles leave the frame out unless the focus came from the keyboard;
    // State_KeyboardFocusChange makes them draw it in either case.
    focusOption.state = option.state | QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    focusOption.backgroundColor = option.palette.color((option.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Base);
    // Without antialiasing the frame keeps sharp lines. The hint is switched on afterwards, not
    // restored, so callers are expected to paint with antialiasing on, as paint and
    // paintIntoNewCache do.
    painter->setRenderHint(QPainter::Antialiasing, false);
    styleOf(option)->drawPrimitive(QStyle::PE_FrameFocusRect, &focusOption, painter, option.widget);
    painter->setRenderHint(QPainter::Antialiasing, true);
}

// Draws a faint arrow towards the lower right of the icon, with four dots turning round it. The
// sizes follow the icon: at 64x64 the centre lies 48 right of iconPos and 38 below it, and the
// dots have a radius of 2 and stand 9 from the centre.
void VFileItemDelegatePrivate::paintJobOverlay(QPainter *painter, qreal angle, const QPoint &iconPos, const QStyleOptionViewItem &option) const
{
    painter->save();
    const QSize s = option.icon.actualSize(option.decorationSize);
    QPixmap arrow = jobIcon.pixmap(QSize(qRound(s.width() * 0.3), qRound(s.height() * 0.3)));
    // Without a theme icon the pixmap is null and cannot be painted on; the dots are still drawn.
    if (!arrow.isNull()) {
        QPainter p(&arrow);
        // DestinationIn multiplies the arrow's alpha by 110 / 255, about 43 percent. Only the
        // alpha of the fill colour counts, not its white.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(arrow.rect(), QColor(255, 255, 255, 110));
    }
    painter->translate(iconPos.x() + int(0.75 * s.width()), iconPos.y() + int(0.60 * s.height()));
    // The size in logical pixels, so that the arrow stays centred on a high-density screen.
    const QSize arrowSize = arrow.deviceIndependentSize().toSize();
    painter->drawPixmap(-arrowSize.width() / 2, -arrowSize.height() / 2, arrow);
    // Rotating after the arrow is drawn keeps the arrow upright; only the dots turn.
    painter->rotate(angle);
    painter->setPen(QColor(20, 20, 20, 80));
    painter->setBrush(QColor(250, 250, 250, 90));
    const int radius = int(0.04 * s.width());
    const int spacing = int(4.5 * radius);
    painter->drawEllipse(QPoint(-spacing, 0), radius, radius);
    painter->drawEllipse(QPoint(spacing, 0), radius, radius);
    painter->drawEllipse(QPoint(0, -spacing), radius, radius);
    painter->drawEllipse(QPoint(0, spacing), radius, radius);
    painter->restore();
}

// Mixes two renderings so that an amount of 0 gives from and 1 gives to. Each is weakened by its
// share and the two are then added, so a pixel that is opaque in both stays opaque: at 0.5 the
// alphas are 127 and 128, which add up to 255.
QPixmap VFileItemDelegatePrivate::crossFade(const QPixmap &from, const QPixmap &to, qreal amount)
{
    const int value = int(255 * amount);
    // At either end no painting is needed, and a null rendering gives way to the other one. An
    // amount below 1 / 255 counts as 0.
    if (value == 0 || to.isNull()) {
        return from;
    }
    if (value == 255 || from.isNull()) {
        return to;
    }
    const QColor color(0, 0, 0, value);
    // target is first scaled by the amount, then source by what remains of it, and target is added
    // to source, which ends up holding the result. target has to be scaled before drawSource reads
    // it, and the painter has to leave it before that as well.
    const auto blend = [&](QPaintDevice *target, QPaintDevice *source, const QRect &rect, auto drawSource) {
        QPainter p(target);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(rect, color);
        p.end();
        p.begin(source);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.fillRect(rect, color);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        drawSource(p);
        p.end();
    };
    // Copies, since blend paints into both and the caller's pixmaps may be cached renderings.
    QPixmap under = from;
    QPixmap over = to;
    const QPaintEngine *engine = under.paintEngine();
    // The pixmap's paint engine has to support these composition modes; if it does not, the same
    // blend is done on images.
    if (engine && engine->hasFeature(QPaintEngine::PorterDuff) && engine->hasFeature(QPaintEngine::BlendModes)) {
        blend(&over, &under, under.rect(), [&](QPainter &p) { p.drawPixmap(0, 0, over); });
        return under;
    }
    // Plus adds colour channels as they are stored, which gives the right sum only when they are
    // premultiplied by alpha.
    QImage underImage = from.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage overImage = to.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    blend(&overImage, &underImage, underImage.rect(), [&](QPainter &p) { p.drawImage(0, 0, overImage); });
    return QPixmap::fromImage(underImage);
}

// Works on a copy, so that the caller still has the plain icon.
QPixmap VFileItemDelegatePrivate::hoverIcon(const QPixmap &pixmap)
{
    QPixmap active = pixmap;
    VIconEffect::toActive(active);
    return active;
}

VFileItemDelegate::VFileItemDelegate(QObject *parent)
    : QAbstractItemDelegate(parent)
    , d(std::make_unique<VFileItemDelegatePrivate>(this))
{
}

VFileItemDelegate::~VFileItemDelegate() = default;

// NoInformation is stored as an empty list, which information() takes as nothing to show.
void VFileItemDelegate::setShowInformation(Information information)
{
    d->informationList.clear();
    if (information != NoInformation) {
        d->informationList.append(information);
    }
}

// The order of the list is the order of the lines. A NoInformation inside it is passed over by
// information().
void VFileItemDelegate::setShowInformation(const InformationList &list)
{
    d->informationList = list;
}

VFileItemDelegate::InformationList VFileItemDelegate::showInformation() const
{
    return d->informationList;
}

// Stores the colour without telling a view to repaint. A rendering cached earlier keeps the old
// shadow until paint drops it.
void VFileItemDelegate::setShadowColor(const QColor &color)
{
    d->shadowColor = color;
}

QColor VFileItemDelegate::shadowColor() const
{
    return d->shadowColor;
}

void VFileItemDelegate::setShadowOffset(const QPointF &offset)
{
    d->shadowOffset = offset;
}

QPointF VFileItemDelegate::shadowOffset() const
{
    return d->shadowOffset;
}

// The radius, rounded up, is also how far the shadow image reaches beyond the text.
void VFileItemDelegate::setShadowBlur(qreal radius)
{
    d->shadowBlur = radius;
}

qreal VFileItemDelegate::shadowBlur() const
{
    return d->shadowBlur;
}

// Counts only if both sides are at least 1; otherwise there is no limit. It bounds sizeHint, sets
// the width in textSizeHint and can widen the editor.
void VFileItemDelegate::setMaximumSize(const QSize &size)
{
    d->maximumSize = size;
}

QSize VFileItemDelegate::maximumSize() const
{
    return d->maximumSize;
}

void VFileItemDelegate::setShowToolTipWhenElided(bool showToolTip)
{
    d->showToolTipWhenElided = showToolTip;
}

bool VFileItemDelegate::showToolTipWhenElided() const
{
    return d->showToolTipWhenElided;
}

// Has no effect on items for which the view does not set WrapText.
void VFileItemDelegate::setWrapMode(QTextOption::WrapMode wrapMode)
{
    d->wrapMode = wrapMode;
}

QTextOption::WrapMode VFileItemDelegate::wrapMode() const
{
    return d->wrapMode;
}

// The icon is looked up here and not while painting, so paintJobOverlay relies on this having been
// called.
void VFileItemDelegate::setJobTransfersVisible(bool visible)
{
    d->jobIcon = QIcon::fromTheme(QStringLiteral("go-down"));
    d->jobTransfersVisible = visible;
}

bool VFileItemDelegate::jobTransfersVisible() const
{
    return d->jobTransfersVisible;
}

namespace {
// True for sizes that stand for no maximum, such as the -1x-1 of a default QSize.
bool isEmptySize(const QSize &size)
{
    return size.width() < 1 || size.height() < 1;
}
} // namespace

QSize VFileItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A size from the model is final: neither margins nor maximumSize are applied to it.
    const QVariant value = index.data(Qt::SizeHintRole);
    if (value.isValid()) {
        return value.toSize();
    }
    QStyleOptionViewItem opt(option);
    d->prepareOption(opt, index);
    d->selectMargins(opt);
    const QSize textSize = d->textSizeHint(opt, index);
    const QSize iconSize = d->iconSizeHint(opt, index);
    QSize size;
    // The two parts add up in one direction and the larger one counts in the other, with one pixel
    // between them. Side by side, an icon box of 36x36 and text of 120x20 give 157x36.
    if (d->isIconAboveText(opt)) {
        size = QSize(std::max(textSize.width(), iconSize.width()), iconSize.height() + textSize.height() + 1);
    } else {
        size = QSize(iconSize.width() + textSize.width() + 1, std::max(textSize.height(), iconSize.height()));
    }
    size = VFileItemDelegatePrivate::addMargins(size, d->activeMargins->item);
    if (!isEmptySize(d->maximumSize)) {
        // Bounding comes after the margins, so that maximumSize holds for the whole item.
        size = size.boundedTo(d->maximumSize);
    }
    return size;
}

QRect VFileItemDelegate::iconRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() > 0) {
        return QRect();
    }
    QStyleOptionViewItem opt(option);
    d->prepareOption(opt, index);
    d->selectMargins(opt);
    // iconTopLeft centres by the actual size of the icon, so the same size has to be used here for
    // the rectangle to cover the drawn icon and not its nominal box.
    return QRect(d->iconTopLeft(opt), opt.icon.actualSize(opt.decorationSize, QIcon::Normal, QIcon::Off));
}

QRegion VFileItemDelegate::shape(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QStyleOptionViewItem opt(option);
    d->prepareOption(opt, index);
    d->selectMargins(opt);
    QTextLayout labelLayout;
    QTextLayout infoLayout;
    QRect textRect = d->layOutTextBlocks(opt, index, labelLayout, infoLayout);
    // iconRect prepares its own copy, so it gets the option as the view passed it.
    QRect icon = iconRect(option, index);
    // Right to left, an icon "on the left" is drawn on the right: join the
    // sides that face each other on screen.
    QStyleOptionViewItem::Position position = opt.decorationPosition;
    if (opt.direction == Qt::RightToLeft) {
        if (position == QStyleOptionViewItem::Left) {
            position = QStyleOptionViewItem::Right;
        } else if (position == QStyleOptionViewItem::Right) {
            position = QStyleOptionViewItem::Left;
        }
    }
    switch (position) {
    case QStyleOptionViewItem::Left:
        // Only the edge facing the text moves. This closes the gap between the two, so that the
        // region is in one piece.
        icon.setRight(textRect.left());
        break;
    case QStyleOptionViewItem::Right:
        icon.setLeft(textRect.right());
        break;
    case QStyleOptionViewItem::Top:
        // The narrower of the two is stretched to meet the other, so that the bridge between them
        // is no wider than it has to be.
        if (icon.width() < textRect.width()) {
            icon.setBottom(textRect.top());
        } else {
            textRect.setTop(icon.bottom());
        }
        break;
    case QStyleOptionViewItem::Bottom:
        if (icon.width() < textRect.width()) {
            icon.setTop(textRect.bottom());
        } else {
            textRect.setBottom(icon.top());
        }
        break;
    }
    return QRegion(icon) | QRegion(textRect);
}

namespace {
// The option an item is drawn with: the delegate's margins, the colours of a
// disabled view, and hover shown on the name column only.
QStyleOptionViewItem paintOption(VFileItemDelegatePrivate &d, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QStyleOptionViewItem opt(option);
    d.prepareOption(opt, index);
    d.selectMargins(opt);
    if (!(option.state & QStyle::State_Enabled)) {
        // Colours asked for without a group, such as the base colour in layOutItemText, then come
        // from the disabled group.
        opt.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    if (index.column() > 0) {
        opt.state &= ~QStyle::State_MouseOver;
    } else {
        // Lets the style draw the name as a panel of its own, closed at both ends.
        opt.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    }
    return opt;
}

// The icon in the mode and state the view gives the item, faded for a hidden file.
QPixmap itemIcon(QPainter *painter, const QStyleOptionViewItem &opt, const QStyleOptionViewItem &option, const VFileItem &item)
{
    // The selected look needs State_Active as well; in an inactive window the icon stays normal.
    const QIcon::Mode iconMode = !(option.state & QStyle::State_Enabled)                   ? QIcon::Disabled
        : (option.state & QStyle::State_Selected) && (option.state & QStyle::State_Active) ? QIcon::Selected
                                                                                           : QIcon::Normal;
    const QIcon::State iconState = (option.state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
    // The pixmap is requested at the pixel density of the device, so that it need not be scaled up
    // when drawn.
    QPixmap icon = opt.icon.pixmap(opt.decorationSize, painter->device() ? painter->device()->devicePixelRatioF() : 1.0, iconMode, iconState);
    if (!item.isNull() && item.isHidden()) {
        VIconEffect::semiTransparent(icon);
    }
    return icon;
}

// Draws the blend of the renderings cached for the item's animation, when
// they were made for its state and size; false when they were not.
bool paintCachedRendering(QPainter *painter, Vexa::AnimationState *state, const QStyleOptionViewItem &opt, const QStyleOptionViewItem &option, qreal progress)
{
    Vexa::CachedRendering *cache = state->cachedRendering();
    // paint has taken hover out of opt.state, because the cache holds both looks and progress
    // chooses between them. Sizes are compared in logical pixels, since the renderings are made at
    // the density of the device.
    if (!cache || !cache->isValidFor(opt.state) || cache->regular.deviceIndependentSize().toSize() != option.rect.size()) {
        return false;
    }
    QPixmap pixmap = VFileItemDelegatePrivate::crossFade(cache->regular, cache->hover, progress);
    Vexa::CachedRendering *fadeFrom = state->fadeFromRendering();
    // While a fade runs, the renderings of the former state are first mixed at the same hover
    // progress and then faded into the current ones, so that hover and fade can run together.
    if (fadeFrom && state->easedFadeProgress() != 1.0) {
        pixmap = VFileItemDelegatePrivate::crossFade(
            VFileItemDelegatePrivate::crossFade(fadeFrom->regular, fadeFrom->hover, progress), pixmap, state->easedFadeProgress());
    }
    painter->drawPixmap(option.rect.topLeft(), pixmap);
    return true;
}

// Gives up the cached renderings that no longer fit the item; those of an
// older state are faded from when the style animates.
void dropCachedRendering(
    const VFileItemDelegatePrivate &d, Vexa::AnimationState *state, const QStyleOptionViewItem &opt, const QModelIndex &index, bool styleAnimates)
{
    if (!state->cachedRendering()) {
        d.animationHandler->notifyNewIcon(index);
        return;
    }
    // The rendering now belongs to this function, which deletes it at the end unless it is passed
    // on as the one to fade from.
    Vexa::CachedRendering *dropped = state->takeCachedRendering();
    if (!dropped->isValidFor(opt.state)) {
        // A rendering becomes the start of a fade only while no fade is running. During one it is
        // deleted, and the running fade keeps its start.
        if (styleAnimates && state->easedFadeProgress() == 1.0) {
            state->setFadeFromRendering(dropped);
            // It has been handed to state, and deleting a null pointer does nothing.
            dropped = nullptr;
        }
        d.animationHandler->notifyNewIcon(index);
    }
    // A valid rendering of another size is simply dropped.
    delete dropped;
}

// The name and information of an item laid out, in their colours, with the
// focus frame around them.
struct ItemText
{
    // Both layouts carry their position in view coordinates, so the same text can be drawn into
    // the plain and the hovered rendering without a new layout.
    QTextLayout label;
    QTextLayout info;
    QColor labelColor;
    QColor infoColor;
    // Close around both texts; it sizes the pixmap for the shadow.
    QRect bounding;
    // bounding, grown by the focus frame margins of the style.
    QRect focusRect;
};

void layOutItemText(const VFileItemDelegatePrivate &d, ItemText &text, QStyle *style, const QStyleOptionViewItem &opt, const QStyleOptionViewItem &option,
    const QModelIndex &index, const VFileItem &item)
{
    const QColor labelColor = d.textBrush(opt, index).color();
    text.infoColor = labelColor;
    text.labelColor = labelColor;
    // On a selected item both texts keep the full colour, since they stand on the highlight and
    // not on the base colour.
    if (!(option.state & QStyle::State_Selected)) {
        const QColor base = opt.palette.color(QPalette::Base);
        // Seven parts text colour to three parts base. Black on white gives (0 * 70 + 255 * 30) /
        // 100 = 76 in each colour channel, a dark grey.
        text.infoColor = QColor((labelColor.red() * 70 + base.red() * 30) / 100, (labelColor.green() * 70 + base.green() * 30) / 100,
            (labelColor.blue() * 70 + base.blue() * 30) / 100, (labelColor.alpha() * 70 + base.alpha() * 30) / 100);
        if (!item.isNull() && item.isHidden()) {
            // The name of a hidden file is as faint as its information.
            text.labelColor = text.infoColor;
        }
    }

    // The layouts are made here once; the rectangle returned is what the focus frame is built on.
    text.bounding = d.layOutTextBlocks(opt, index, text.label, text.info);
    const int focusH = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget);
    const int focusV = style->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, option.widget);
    text.focusRect = text.bounding.adjusted(-focusH, -focusV, focusH, focusV);
}

// Draws the item's panel, icon, texts and focus frame.
void paintItem(
    const VFileItemDelegatePrivate &d, QStyle *style, QPainter *p, const QStyleOptionViewItem &o, const QPoint &iconPos, const QPixmap &pixmap, ItemText &text)
{
    // The panel goes first, because its background or highlight would cover what was drawn before
    // it.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, p, o.widget);
    p->drawPixmap(iconPos, pixmap);
    d.paintText(p, text.label, text.labelColor, text.info, text.infoColor, text.bounding);
    d.paintFocusFrame(p, o, text.focusRect);
}

// Renders the item plain and hovered into a new cache of its animation, and
// draws the blend the animation has reached.
void paintIntoNewCache(const VFileItemDelegatePrivate &d, QStyle *style, QPainter *painter, Vexa::AnimationState *state, const QStyleOptionViewItem &opt,
    const QStyleOptionViewItem &option, const QModelIndex &index, const QPoint &iconPos, const QPixmap &icon, ItemText &text, qreal progress)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Made with opt.state, the value that paintCachedRendering checks at the next painting. state
    // takes the cache over in setCachedRendering.
    auto *cache = new Vexa::CachedRendering(opt.state, option.rect.size(), index, ratio);
    {
        // The inner blocks end their painters before crossFade reads the renderings.
        QPainter p(&cache->regular);
        // Icon and texts are placed in view coordinates; the shift puts the corner of the item at
        // the origin of the rendering.
        p.translate(-option.rect.topLeft());
        p.setRenderHint(QPainter::Antialiasing);
        paintItem(d, style, &p, opt, iconPos, icon, text);
    }
    {
        // The panel changes through State_MouseOver and the icon through hoverIcon. Positions and
        // texts are shared, so nothing jumps while the two renderings are blended.
        QStyleOptionViewItem hoverOption(opt);
        hoverOption.state |= QStyle::State_MouseOver;
        QPainter p(&cache->hover);
        p.translate(-option.rect.topLeft());
        p.setRenderHint(QPainter::Antialiasing);
        paintItem(d, style, &p, hoverOption, iconPos, VFileItemDelegatePrivate::hoverIcon(icon), text);
    }
    state->setCachedRendering(cache);
    QPixmap pixmap = VFileItemDelegatePrivate::crossFade(cache->regular, cache->hover, progress);
    Vexa::CachedRendering *fadeFrom = state->fadeFromRendering();
    // At the start of a fade this frame shows the former state alone, since crossFade returns its
    // first argument for an amount of 0. The animation is then restarted to bring in the new
    // rendering.
    if (fadeFrom && state->easedFadeProgress() == 0.0) {
        pixmap = VFileItemDelegatePrivate::crossFade(VFileItemDelegatePrivate::crossFade(fadeFrom->regular, fadeFrom->hover, progress), pixmap, 0);
        d.animationHandler->restartAnimation(state);
    }
    painter->drawPixmap(option.rect.topLeft(), pixmap);
    painter->setRenderHint(QPainter::Antialiasing);
}
} // namespace

// Goes one of three ways: a cached rendering that fits is drawn at once, an item whose hover or
// fade is not complete is rendered into a new cache, and the rest is painted directly. The job
// overlay comes last in each of them.
void VFileItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid()) {
        return;
    }
    QStyleOptionViewItem opt = paintOption(*d, option, index);

    QStyle *style = styleOf(option);
    const QAbstractItemView *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const bool styleAnimates = style->styleHint(QStyle::SH_Widget_Animate, nullptr, option.widget);
    // Only column 0 is animated, and only if the style wants it. A null state sends the item
    // straight to direct painting.
    Vexa::AnimationState *state = styleAnimates && index.column() == 0 ? d->animationHandler->animationState(option, index, view) : nullptr;

    // Without an animation, hover is all or nothing.
    qreal progress = (opt.state & QStyle::State_MouseOver) && index.column() == 0 ? 1.0 : 0.0;
    const QPoint iconPos = d->iconTopLeft(opt);
    const VFileItem item = d->fileItemOf(index);
    QPixmap icon = itemIcon(painter, opt, option, item);

    const bool showJob = d->jobTransfersVisible && index.column() == 0 && index.data(VDirModel::HasJobRole).toBool();
    // The overlay turns with jobAngle, so it goes onto the view's painter and not into a cached
    // rendering. It needs a state, so a style without animation shows none.
    const auto drawJobOverlay = [&]() {
        if (showJob && state) {
            d->paintJobOverlay(painter, state->jobAngle(), iconPos, opt);
        }
    };

    // From here hover is expressed by progress alone and leaves opt.state before the cache is
    // looked up. An item with a job animation skips the lookup and keeps its hover flag.
    if (state && !state->hasJobAnimation()) {
        progress = state->easedHoverProgress();
        opt.state &= ~QStyle::State_MouseOver;
        // Comes before the texts are laid out, so that drawing from the cache costs no text
        // layout.
        if (paintCachedRendering(painter, state, opt, option, progress)) {
            drawJobOverlay();
            return;
        }
        dropCachedRendering(*d, state, opt, index, styleAnimates);
    }

    ItemText text;
    layOutItemText(*d, text, style, opt, option, index, item);

    // With a state, only an item whose hover and fade have both reached 1 gets past this point.
    if (state && (state->easedHoverProgress() < 1.0 || state->easedFadeProgress() < 1.0)) {
        paintIntoNewCache(*d, style, painter, state, opt, option, index, iconPos, icon, text, progress);
        drawJobOverlay();
        return;
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Full hover that came from the animation: the flag cleared above is put back for the style,
    // and the icon gets its hover look.
    if (progress > 0 && !(opt.state & QStyle::State_MouseOver)) {
        opt.state |= QStyle::State_MouseOver;
        icon = VFileItemDelegatePrivate::hoverIcon(icon);
    }
    paintItem(*d, style, painter, opt, iconPos, icon, text);
    drawJobOverlay();
    painter->restore();
}

QWidget *VFileItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    // Prepared for the alignment used below, so that the name does not jump sideways when editing
    // starts.
    d->prepareOption(opt, index);
    auto *edit = new QTextEdit(parent);
    edit->setObjectName(QStringLiteral("nameEdit"));
    // A file name is plain text, so formatting must not come in with pasted text.
    edit->setAcceptRichText(false);
    // The editor is hardly larger than the text, and scroll bars would cover part of it.
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setAlignment(opt.displayAlignment);
    // Enabled by the first setEditorData, so that later updates of the model
    // do not overwrite what the user typed.
    edit->setEnabled(false);
    return edit;
}

void VFileItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QTextEdit *>(editor);
    // An enabled editor has already been filled and may hold typed text.
    if (!edit || edit->isEnabled()) {
        return;
    }
    edit->setEnabled(true);
    const QString text = index.data(Qt::EditRole).toString();
    edit->insertPlainText(text);
    // Everything is selected first, then the selection is narrowed if the name has a known suffix,
    // so that typing replaces the name and keeps the extension. photo.tar.gz has 12 characters and
    // its suffix tar.gz has 6, so 12 - 6 - 1 = 5 are selected, photo, with the dot left out.
    edit->selectAll();
    const QString suffix = QMimeDatabase().suffixForFileName(text);
    if (!suffix.isEmpty()) {
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, int(text.length() - suffix.length() - 1));
        edit->setTextCursor(cursor);
    }
}

void VFileItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QTextEdit *>(editor)) {
        model->setData(index, edit->toPlainText(), Qt::EditRole);
    }
}

void VFileItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QTextEdit *>(editor);
    if (!edit) {
        return;
    }
    QStyleOptionViewItem opt(option);
    d->prepareOption(opt, index);
    d->selectMargins(opt);
    // The text margins are not taken off, so the editor has a little more room than the painted
    // text.
    QRect r = d->textArea(opt, index);
    if (!isEmptySize(d->maximumSize)) {
        if (!d->isIconAboveText(option)) {
            // Grows the editor to the width that maximumSize leaves beside the icon, and does not
            // shrink it. With a maximum of 300, a decoration of 32 and an area of 100, 268 - 100 =
            // 168 is added, all on one side.
            const int diff = std::max(r.width(), d->maximumSize.width() - opt.decorationSize.width()) - r.width();
            if (diff > 0) {
                if (opt.decorationPosition == QStyleOptionViewItem::Left) {
                    r.adjust(0, 0, diff, 0);
                } else {
                    r.adjust(-diff, 0, 0, 0);
                }
            }
        } else {
            // Above or below an icon the extra width is split, so that the editor stays centred: a
            // maximum of 150 over an area of 100 adds 25 on each side. A difference of 1 would
            // halve to 0 and is left out.
            const int diff = std::max(r.width(), d->maximumSize.width()) - r.width();
            if (diff > 1) {
                r.adjust(-diff / 2, 0, diff / 2, 0);
            }
        }
    }
    // The frame goes outside the area, so that the text keeps the room computed above.
    const int frame = edit->frameWidth();
    edit->setGeometry(r.adjusted(-frame, -frame, frame, frame));
}

// Decides when an edit ends and whether it is saved. Returning true keeps the event from the
// editor. Where the text is saved, commitData is emitted before closeEditor, since the view gives
// up the editor on closeEditor.
bool VFileItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QTextEdit *>(object);
    if (!editor) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        switch (keyEvent->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Tab saves and closes like a loss of focus; with NoHint the view does not go on to
            // edit the next item.
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, NoHint);
            return true;
        case Qt::Key_Enter:
        case Qt::Key_Return: {
            const QString text = editor->toPlainText();
            // The editor stays open with its text as typed.
            if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..")) {
                return true; // no newline, and no such name
            }
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, SubmitModelCache);
            return true;
        }
        case Qt::Key_Escape:
            // Closes without commitData, so the typed text does not reach the model.
            Q_EMIT closeEditor(editor, RevertModelCache);
            return true;
        default:
            return false;
        }
    }
    case QEvent::FocusOut: {
        // The editor also loses the focus to a popup of its own, such as its context menu, and
        // ending the edit then would take the popup's parent away. Focus lost to something else
        // saves the name.
        const QWidget *popup = QApplication::activePopupWidget();
        if (popup && popup->parent() == editor) {
            return false;
        }
        Q_EMIT commitData(editor);
        Q_EMIT closeEditor(editor, NoHint);
        return true;
    }
    default:
        return false;
    }
}

bool VFileItemDelegate::editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &)
{
    // Item events are left to the view.
    return false;
}

bool VFileItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QVariant toolTip = index.data(Qt::ToolTipRole);
    if (!toolTip.isValid()) {
        return false;
    }
    // A tooltip that differs from the displayed text is handed to the base class in any case; one
    // that repeats it is worth showing only when the text on screen is cut, and only if
    // showToolTipWhenElided is set.
    if (index.data(Qt::DisplayRole) != toolTip) {
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    }
    if (!d->showToolTipWhenElided) {
        return false;
    }
    QStyleOptionViewItem opt(option);
    d->prepareOption(opt, index);
    d->selectMargins(opt);
    QTextLayout labelLayout;
    QTextLayout infoLayout;
    // elideLayout reads the lines of labelLayout, so the item has to be laid out first, as it is
    // for painting.
    const QRect textRect = d->layOutTextBlocks(opt, index, labelLayout, infoLayout);
    const QString elided = d->elideLayout(labelLayout, opt, textRect.size());
    if (elided != d->displayText(index)) {
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    }
    return false;
}
