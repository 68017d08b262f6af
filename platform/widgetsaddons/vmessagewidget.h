/*
    A message shown inside a window, above or below what it concerns.
*/
#ifndef VMESSAGEWIDGET_H
#define VMESSAGEWIDGET_H

#include "vwidgetsaddons_export.h"

#include <QFrame>

#include <memory>

class VMessageWidgetPrivate;

class VWIDGETSADDONS_EXPORT VMessageWidget : public QFrame
{
    Q_OBJECT

public:
    enum MessageType
    {
        Positive = 0,
        Information = 1,
        Warning = 2,
        Error = 3,
    };
    Q_ENUM(MessageType)

    explicit VMessageWidget(QWidget *parent = nullptr);
    explicit VMessageWidget(const QString &text, QWidget *parent = nullptr);
    ~VMessageWidget() override;

    QString text() const;
    MessageType messageType() const;
    bool wordWrap() const;
    bool isCloseButtonVisible() const;
    QIcon icon() const;

    void addAction(QAction *action);
    void removeAction(QAction *action);

public Q_SLOTS:
    void setText(const QString &text);
    void setMessageType(MessageType type);
    void setWordWrap(bool wordWrap);
    void setCloseButtonVisible(bool visible);
    void setIcon(const QIcon &icon);
    /// Shows the widget; there is no animation.
    void animatedShow();
    /// Hides the widget; there is no animation.
    void animatedHide();

Q_SIGNALS:
    void linkActivated(const QString &contents);
    void hideAnimationFinished();
    void showAnimationFinished();

private:
    void applyColours();

    std::unique_ptr<VMessageWidgetPrivate> const d;
};

#endif
