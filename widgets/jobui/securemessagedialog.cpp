#include "securemessagedialog_p.h"

#include "vguiitem.h"
#include "vi18n.h"
#include "vstandardguiitem.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

namespace Vexa {
SecureMessageDialog::SecureMessageDialog(QWidget *parent, const QString &program)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SecureMessageDialog"));
    setWindowTitle(i18nc("Warning about executing unknown program", "Warning"));

    auto *topLayout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->addWidget(new QLabel(i18nc("program name follows in a line edit below", "This will start the program:"), this));
    m_textEdit = new QPlainTextEdit(this);
    m_textEdit->setObjectName(QStringLiteral("programText"));
    m_textEdit->setReadOnly(true);
    m_textEdit->setPlainText(program);
    column->addWidget(m_textEdit);
    column->addWidget(new QLabel(i18n("If you do not trust this program, click Cancel"), this));
    column->addStretch();
    row->addLayout(column);
    topLayout->addLayout(row);

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    VGuiItem::assign(buttonBox->button(QDialogButtonBox::Ok), VStandardGuiItem::cont());
    QPushButton *cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setDefault(true);
    cancel->setFocus();
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    topLayout->addWidget(buttonBox);

    if (const QScreen *screen = this->screen()) {
        const QSize size = screen->size();
        resize(size.width() / 4, 50);
        setMaximumHeight(size.height() / 3);
        setMaximumWidth(size.width() / 10 * 8);
    }
    setAttribute(Qt::WA_DeleteOnClose);
}

void SecureMessageDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    const QFontMetrics metrics(font());
    const int width = m_textEdit->width() <= 300 ? 300 : m_textEdit->width();
    const QRect bounds(0, 0, width, metrics.lineSpacing() * 5);
    const QRect text = metrics.boundingRect(bounds, 0x1100, m_textEdit->toPlainText());
    m_textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (text.height() < m_textEdit->height()) {
        m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_textEdit->setMaximumHeight(text.height() + 24);
    }
    m_textEdit->setMinimumSize(text.width() + 20, text.height() + 24);
    m_textEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}
} // namespace Vexa
