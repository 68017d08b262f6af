/*
 * Shows matches in a list window that leaves the focus with the text widget. setItems() fills it,
 * popup() sizes and opens it, and handleKey() moves through it; a pick hides the list before
 * textActivated() is emitted.
 */
#include "vcompletionbox.h"

#include <QScreen>

VCompletionBox::VCompletionBox(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("completionBox"));
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        hide();
        Q_EMIT textActivated(item->text());
    });
}

VCompletionBox::~VCompletionBox() = default;

void VCompletionBox::setItems(const QStringList &items)
{
    // Painting is held back so that the emptied list is not drawn before it is refilled.
    setUpdatesEnabled(false);
    clear();
    addItems(items);
    setUpdatesEnabled(true);
}

QStringList VCompletionBox::items() const
{
    QStringList result;
    for (int row = 0; row < count(); ++row) {
        result.append(item(row)->text());
    }
    return result;
}

void VCompletionBox::popup()
{
    QWidget *owner = parentWidget();
    if (count() == 0 || !owner) {
        hide();
        return;
    }
    const int rows = std::min(count(), 10);
    // Uniform item sizes let row 0 stand for the others. With 25 items of 20 pixels and a frame of
    // 1, the height is 20 * 10 + 2 = 202, and the rest scrolls.
    const int height = sizeHintForRow(0) * rows + 2 * frameWidth();
    resize(owner->width(), height);
    move(owner->mapToGlobal(QPoint(0, owner->height())));
    show();
    raise();
}

bool VCompletionBox::handleKey(int key)
{
    if (!isVisible()) {
        return false;
    }
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const int step = key == Qt::Key_Down ? 1 : -1;
        // Without a current row currentRow() is -1, so Down starts at row 0. The clamp stops at
        // both ends instead of wrapping.
        const int row = std::clamp(currentRow() + step, 0, count() - 1);
        setCurrentRow(row);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QListWidgetItem *current = currentItem(); current && current->isSelected()) {
            hide();
            Q_EMIT textActivated(current->text());
            return true;
        }
        // Nothing was picked, so false leaves Return to the text widget.
        hide();
        return false;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        return false;
    }
}
