/*
 * Keeps an icon name beside the QPushButton icon, so that the name can be read back and edited. A
 * click leads to pickIcon(), whose dialog passes the accepted name through setIcon() and then
 * emits iconChanged(). Calling setIcon() or resetIcon() directly changes the button without that
 * signal.
 */
#include "viconbutton.h"

#include "vi18n.h"

#include <QInputDialog>
#include <QPointer>

VIconButton::VIconButton(QWidget *parent)
    : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &VIconButton::pickIcon);
}

void VIconButton::setIconType(VIconLoader::Group group, VIconLoader::Context context, bool user)
{
    Q_UNUSED(user)
    m_group = group;
    m_context = context;
}

VIconLoader::Group VIconButton::iconGroup() const
{
    return m_group;
}

VIconLoader::Context VIconButton::iconContext() const
{
    return m_context;
}

void VIconButton::setIcon(const QString &iconName)
{
    m_iconName = iconName;
    QPushButton::setIcon(QIcon::fromTheme(iconName));
}

void VIconButton::resetIcon()
{
    m_iconName.clear();
    QPushButton::setIcon(QIcon());
}

QString VIconButton::icon() const
{
    return m_iconName;
}

void VIconButton::setIconSize(int size)
{
    m_size = size;
    QPushButton::setIconSize(QSize(size, size));
}

int VIconButton::iconSize() const
{
    // Until a positive size is set the group decides: the initial Desktop group gives 48.
    return m_size > 0 ? m_size : VIconLoader::global()->currentSize(m_group);
}

void VIconButton::pickIcon()
{
    auto *dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("iconNameDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(i18nc("@title:window", "Select Icon"));
    dialog->setLabelText(i18nc("@label:textbox", "Icon name:"));
    dialog->setTextValue(m_iconName);
    QPointer<VIconButton> self(this);
    connect(dialog, &QInputDialog::textValueSelected, this, [self](const QString &name) {
        // An empty or unchanged name is dropped, so a signal from here means that the name really
        // differs.
        if (self && !name.isEmpty() && name != self->m_iconName) {
            self->setIcon(name);
            Q_EMIT self->iconChanged(name);
        }
    });
    dialog->open();
}
