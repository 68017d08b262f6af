/*
 * Lays out an icon, a text, a row of action buttons and a close button in one line, on a
 * background tinted by the message type. The setters write straight to the child widgets, and most
 * getters read back from them, so the children hold most of the state. The close button goes
 * through animatedHide(), which only hides the widget: it can be shown again with its content
 * intact. The type affects the colour alone; the icon is set separately.
 */
#include "vmessagewidget.h"

#include "vi18n.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

class VMessageWidgetPrivate
{
public:
    QLabel *iconLabel = nullptr;
    QLabel *textLabel = nullptr;
    QHBoxLayout *actionsLayout = nullptr;
    QToolButton *closeButton = nullptr;
    VMessageWidget::MessageType type = VMessageWidget::Information;
    // Kept beside the label, which holds only a pixmap of one size, so that icon() can return the
    // original.
    QIcon icon;
    // The actions that have a button in the row, each at most once; the widget does not delete
    // them.
    QList<QAction *> actions;
};

VMessageWidget::VMessageWidget(QWidget *parent)
    : VMessageWidget(QString(), parent)
{
}

VMessageWidget::VMessageWidget(const QString &text, QWidget *parent)
    : QFrame(parent)
    , d(std::make_unique<VMessageWidgetPrivate>())
{
    // Without this a child widget does not paint its Window colour, and the tint from
    // applyColours() would not be seen.
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(this);
    d->iconLabel = new QLabel(this);
    d->iconLabel->setObjectName(QStringLiteral("messageIcon"));
    d->iconLabel->hide();
    layout->addWidget(d->iconLabel, 0, Qt::AlignTop);
    d->textLabel = new QLabel(text, this);
    d->textLabel->setObjectName(QStringLiteral("messageText"));
    d->textLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The label does not open links itself, so a clicked link reaches whoever listens to this
    // signal.
    connect(d->textLabel, &QLabel::linkActivated, this, &VMessageWidget::linkActivated);
    layout->addWidget(d->textLabel, 1);
    d->actionsLayout = new QHBoxLayout;
    layout->addLayout(d->actionsLayout);
    d->closeButton = new QToolButton(this);
    d->closeButton->setObjectName(QStringLiteral("closeButton"));
    d->closeButton->setAutoRaise(true);
    d->closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    d->closeButton->setToolTip(i18nc("@action", "Close message"));
    connect(d->closeButton, &QToolButton::clicked, this, &VMessageWidget::animatedHide);
    layout->addWidget(d->closeButton, 0, Qt::AlignTop);
    applyColours();
}

VMessageWidget::~VMessageWidget() = default;

QString VMessageWidget::text() const
{
    return d->textLabel->text();
}

VMessageWidget::MessageType VMessageWidget::messageType() const
{
    return d->type;
}

bool VMessageWidget::wordWrap() const
{
    return d->textLabel->wordWrap();
}

bool VMessageWidget::isCloseButtonVisible() const
{
    // isHidden() tells whether the button itself was hidden; isVisible() would also be false while
    // the message widget is not on screen.
    return !d->closeButton->isHidden();
}

QIcon VMessageWidget::icon() const
{
    return d->icon;
}

void VMessageWidget::addAction(QAction *action)
{
    if (!action || d->actions.contains(action)) {
        return;
    }
    d->actions.append(action);
    auto *button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    d->actionsLayout->addWidget(button);
    // The button would be left empty without its action, so it goes when the action is destroyed.
    connect(action, &QObject::destroyed, button, &QObject::deleteLater);
}

void VMessageWidget::removeAction(QAction *action)
{
    if (!d->actions.removeOne(action)) {
        return;
    }
    const QList<QToolButton *> buttons = findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        // The close button has no default action and so never matches. Deletion is deferred
        // because the call may come from a click on this very button.
        if (button->defaultAction() == action) {
            button->deleteLater();
        }
    }
}

void VMessageWidget::setText(const QString &text)
{
    d->textLabel->setText(text);
}

void VMessageWidget::setMessageType(MessageType type)
{
    d->type = type;
    applyColours();
}

void VMessageWidget::setWordWrap(bool wordWrap)
{
    d->textLabel->setWordWrap(wordWrap);
}

void VMessageWidget::setCloseButtonVisible(bool visible)
{
    d->closeButton->setVisible(visible);
}

void VMessageWidget::setIcon(const QIcon &icon)
{
    d->icon = icon;
    const int size = style()->pixelMetric(QStyle::PM_ToolBarIconSize, nullptr, this);
    d->iconLabel->setPixmap(icon.pixmap(size, size));
    d->iconLabel->setVisible(!icon.isNull());
}

void VMessageWidget::animatedShow()
{
    show();
    // Emitted before the call returns, and also when the widget was already visible, so a caller
    // waiting for the signal is not left hanging.
    Q_EMIT showAnimationFinished();
}

void VMessageWidget::animatedHide()
{
    hide();
    Q_EMIT hideAnimationFinished();
}

void VMessageWidget::applyColours()
{
    // A tint of the message's colour over the window, so that any theme keeps its contrast.
    QColor tint;
    switch (d->type) {
    case Positive:
        tint = QColor(39, 174, 96);
        break;
    case Information:
        tint = QColor(61, 174, 233);
        break;
    case Warning:
        tint = QColor(246, 116, 0);
        break;
    case Error:
        tint = QColor(218, 68, 83);
        break;
    }
    QPalette pal = palette();
    const QColor window = pal.color(QPalette::Window);
    // The mix is made per channel on a scale from 0 to 1: a window red of 1.0 with the Warning red
    // of 246 / 255, about 0.965, gives 0.8 + 0.193 = 0.993.
    const QColor mixed
        = QColor::fromRgbF(window.redF() * 0.8 + tint.redF() * 0.2, window.greenF() * 0.8 + tint.greenF() * 0.2, window.blueF() * 0.8 + tint.blueF() * 0.2);
    pal.setColor(QPalette::Window, mixed);
    setPalette(pal);
}
